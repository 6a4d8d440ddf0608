#pragma once

#include <expected>
#include <string>

namespace plinthwick::backend {

struct Mail {
    std::string to;
    std::string subject;
    std::string kind;  // confirmation, recovery, invite, email_change
    std::string link;
    std::string text;
};

// Mail leaves through a folder: one file per message, named so that a
// listing sorts them by time. A mail client (or a test) opens the link.
std::expected<std::string, std::string> deliver_to_outbox(const std::string& outbox_dir, const Mail& mail);

}  // namespace plinthwick::backend
