#include "mail_outbox.hpp"

#include "crypto.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

namespace plinthwick::backend {

namespace {

// A header value that is plain printable ASCII stays as it is; anything else
// (accents, or a line break that would start a header of its own) goes as an
// RFC 2047 encoded word.
std::string header_value(const std::string& text) {
    bool plain = std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
    return plain ? text : "=?UTF-8?B?" + base64_encode(text) + "?=";
}

}  // namespace

std::expected<std::string, std::string> deliver_to_outbox(const std::string& outbox_dir, const Mail& mail) {
    std::error_code error;
    std::filesystem::create_directories(outbox_dir, error);
    if (error) return std::unexpected("cannot create the outbox " + outbox_dir + ": " + error.message());
    auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    std::string name = std::to_string(micros) + "-" + mail.kind + "-" + random_hex(4) + ".eml";
    std::string path = outbox_dir + "/" + name;
    std::string temporary = path + ".tmp";
    {
        std::ofstream file(temporary);
        if (!file) return std::unexpected("cannot write " + temporary);
        file << "To: " << mail.to << "\r\n"
             << "Subject: " << header_value(mail.subject) << "\r\n"
             << "X-Plinthwick-Kind: " << mail.kind << "\r\n"
             << "X-Plinthwick-Link: " << mail.link << "\r\n"
             << "Content-Type: text/plain; charset=utf-8\r\n\r\n"
             << mail.text << "\r\n\r\n"
             << mail.link << "\r\n";
    }
    std::filesystem::rename(temporary, path, error);
    if (error) return std::unexpected("cannot deliver " + path + ": " + error.message());
    return path;
}

}  // namespace plinthwick::backend
