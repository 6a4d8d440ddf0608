/*
 * Downloads a pinned Node.js release, checks it and unpacks it as the private runtime. Control
 * runs one way: look for an existing runtime, fetch the checksum list, pick the archive's line,
 * stream the archive into a temporary folder while hashing it, compare, then extract. Only the
 * extraction step touches the runtime folder. Failures travel up as text in std::expected, and the
 * temporary folder goes when its guard leaves scope.
 */
#include "env/private_node.hpp"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>

#include "env/child_process.hpp"
#include "env/http_fetch.hpp"
#include "env/node_config.hpp"
#include "env/sha256.hpp"

namespace plinthwick::env {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view tool = "node";
// Passed to the checksum request and to the archive request separately, not shared between them.
constexpr auto download_limit = std::chrono::seconds(300);
constexpr std::size_t checksum_list_limit = 1 << 20;

std::string_view node_arch() {
#if defined(__aarch64__)
    return "arm64";
#else
    return "x64";
#endif
}

std::string release_url(const NodeDownload& download, std::string_view file) {
    return download.distribution_url + "/dist/" + std::string{private_node_version} + "/" + std::string{file};
}

// The hash on the line "<hex>  <file>" of a SHASUMS256.txt.
std::optional<std::string> published_checksum(std::string_view list, std::string_view file) {
    while (!list.empty()) {
        auto end = list.find('\n');
        std::string_view line = list.substr(0, end);
        // The list is shortened before the line is judged, so a skipped line cannot be read again;
        // a last line without a newline leaves the list empty and ends the loop.
        list = end == std::string_view::npos ? std::string_view{} : list.substr(end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        auto gap = line.find_first_of(" \t");
        // With a 64-character hash and two spaces, gap is 64 and name_start is 66; a '*' before
        // the name is skipped as well. A line without a gap yields npos for both and is passed
        // over.
        auto name_start = line.find_first_not_of(" \t*", gap);
        if (gap != 64 || name_start == std::string_view::npos) continue;
        if (line.substr(name_start) == file) {
            std::string hash{line.substr(0, gap)};
            // The caller compares strings exactly and Sha256 writes lower case, so an upper-case
            // list must be folded first.
            for (char& c : hash) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return hash;
        }
    }
    return std::nullopt;
}

// A folder only this user can enter, so nobody can swap the archive between
// its check and its extraction.
std::expected<fs::path, std::string> make_private_folder(const fs::path& root) {
    std::error_code error;
    fs::create_directories(root, error);
    if (error) return std::unexpected(error.message());
    // mkdtemp overwrites the six X characters in place, so the string must be writable and holds
    // the real folder name afterwards.
    std::string pattern = (root / "plinthwick-node-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return std::unexpected(std::string{std::strerror(errno)});
    return fs::path{pattern};
}

// Owns the folder on disk and removes it on success and on an early return alike. A copy would
// remove the same folder again, so keep one guard per folder.
struct TemporaryFolder {
    fs::path path;
    ~TemporaryFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

// Streams the archive to `file`; its SHA-256 in hexadecimal.
std::expected<std::string, std::string> download_archive(const std::string& url, const fs::path& file) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) return std::unexpected(std::string{std::strerror(errno)});
    Sha256 digest;
    auto fetched = http_get(url, download_limit, [&](std::string_view chunk) {
        digest.update(chunk);
        out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        // False reports that the chunk could not be stored, for instance on a full disk.
        return static_cast<bool>(out);
    });
    if (!fetched) return std::unexpected(fetched.error());
    // Closing flushes what is still buffered, so the stream is tested once more after it. The
    // digest covers the bytes received and would not reveal a failed write.
    out.close();
    if (!out) return std::unexpected(std::string{"Scrittura dell\u2019archivio di Node.js non riuscita."});
    return digest.hex_digest();
}

// A tar that cannot be started is an error here; one that ran and failed comes back as a non-zero
// code for unpack to judge.
std::expected<int, std::string> run_tar(const fs::path& archive, const fs::path& target) {
    SpawnOptions options;
    // The archive wraps its content in one top folder; stripping it puts the program at
    // <target>/bin/node.
    options.argv = {"tar", "-xzf", archive.string(), "-C", target.string(), "--strip-components=1"};
    options.new_process_group = false;
    auto child = spawn(options);
    if (!child) return std::unexpected(child.error());
    return child->wait();
}

std::expected<void, std::string> unpack(const InstallLog& log, const fs::path& archive, const fs::path& target) {
    std::error_code error;
    // The folder is emptied before extraction so that files of an earlier runtime do not mix with
    // the new ones.
    fs::remove_all(target, error);
    fs::create_directories(target, error);
    if (error) return std::unexpected(error.message());
    log.line(tool, "Estrazione di Node.js\u2026");
    auto code = run_tar(archive, target);
    if (!code) return std::unexpected(code.error());
    if (*code != 0) return std::unexpected(std::string{"Estrazione di Node.js non riuscita."});
    if (!fs::is_regular_file(target / "bin" / "node", error) && !fs::is_regular_file(target / "node", error)) {
        return std::unexpected(std::string{"Node.js scaricato ma il binario non \u00e8 stato trovato."});
    }
    return {};
}

}  // namespace

std::string private_node_archive_name() {
    return "node-" + std::string{private_node_version} + "-linux-" + std::string{node_arch()};
}

std::expected<void, std::string> install_private_node(const InstallLog& log, const Places& places,
                                                      const NodeDownload& download) {
    if (find_plinthwick_node(places)) {
        log.line(tool, "Node di Plinthwick \u00e8 gi\u00e0 disponibile.");
        return {};
    }
    log.line(tool, "Download di Node.js " + std::string{private_node_version} + "\u2026");
    std::string archive_file = private_node_archive_name() + ".tar.gz";
    auto list = http_get_text(release_url(download, "SHASUMS256.txt"), download_limit, checksum_list_limit);
    if (!list) return std::unexpected(list.error());
    // Looked up before the archive is requested, so an unlisted archive costs no large download.
    auto expected_hash = published_checksum(*list, archive_file);
    if (!expected_hash) {
        return std::unexpected("Checksum di " + archive_file + " non pubblicato: Node.js non \u00e8 stato installato.");
    }

    auto folder = make_private_folder(download.temp_root);
    if (!folder) return std::unexpected(folder.error());
    TemporaryFolder temporary{*folder};
    fs::path archive = temporary.path / "plinthwick-node.tar.gz";
    auto hash = download_archive(release_url(download, archive_file), archive);
    if (!hash) return std::unexpected(hash.error());
    if (*hash != *expected_hash) {
        return std::unexpected(std::string{
            "Il file scaricato non corrisponde al checksum pubblicato: Node.js non \u00e8 stato installato."});
    }
    log.line(tool, "Checksum SHA-256 verificato.");

    if (auto unpacked = unpack(log, archive, places.private_runtime_dir()); !unpacked) return unpacked;
    log.line(tool, "Node di Plinthwick \u00e8 pronto.");
    return {};
}

}  // namespace plinthwick::env
