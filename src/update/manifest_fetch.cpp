/*
 * Downloads the release manifest into memory and returns it only after the address, size, HTTP
 * status and encoding have passed, in that order; any failure comes back as a message.
 */
#include "update/manifest_fetch.hpp"

#include "common/utf8_text.hpp"
#include "env/http_fetch.hpp"
#include "update/release_source.hpp"

namespace plinthwick::update {

std::expected<std::string, std::string> fetch_release_manifest(const std::string& url) {
    if (url != manifest_url()) return std::unexpected(std::string{"URL manifest non consentito"});
    std::string body;
    bool too_large = false;
    env::HttpGetOptions options{
        .time_limit = std::chrono::seconds{20}, .follow_redirects = false, .headers = {"Cache-Control: no-cache"}};
    // Reading stops at the first byte past the limit.
    auto status = env::http_get_status(url, options, [&](std::string_view chunk) {
        // Tested before appending, so the body never outgrows the limit; exactly 262,144 bytes
        // still pass.
        if (body.size() + chunk.size() > manifest_byte_limit) {
            too_large = true;
            return false;
        }
        body.append(chunk);
        return true;
    });
    // Checked before the status, so a stopped download is reported as too large whatever the fetch
    // returns.
    if (too_large) return std::unexpected(std::string{"Manifest troppo grande"});
    if (!status) return std::unexpected(status.error());
    // Redirects are not followed, so a 302 ends here as an error.
    if (*status < 200 || *status > 299) {
        return std::unexpected("Manifest non disponibile (" + std::to_string(*status) + ")");
    }
    if (!unicode::is_valid_utf8(body)) return std::unexpected(std::string{"Il manifest non è un testo UTF-8 valido"});
    return body;
}

}  // namespace plinthwick::update
