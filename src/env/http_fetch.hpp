#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace plinthwick::env {

// Receives the body as it arrives; false stops the transfer.
using BodyChunk = std::function<bool(std::string_view chunk)>;

// How one GET behaves beyond its URL and time limit.
struct HttpGetOptions {
    std::chrono::seconds time_limit{60};
    // Off: a redirect answer is the answer (its status is returned).
    bool follow_redirects = true;
    // Extra request headers, "Name: value".
    std::vector<std::string> headers;
};

// An HTTP(S) GET that streams the body of any status to `on_chunk` and
// answers the status; connection, TLS and time-out failures give the
// client's error text, and a reader that stopped gives "Download interrotto.".
std::expected<long, std::string> http_get_status(const std::string& url, const HttpGetOptions& options,
                                                 const BodyChunk& on_chunk);

// An HTTP(S) GET that streams the body to `on_chunk`, following up to five
// redirects within http and https. Connection, TLS and time-out failures and
// a status of 400 and above give the client's error text; another status
// outside 200-299 gives "Download non riuscito (<status>)".
std::expected<void, std::string> http_get(const std::string& url, std::chrono::seconds time_limit,
                                          const BodyChunk& on_chunk);

// The whole body, refused beyond `max_bytes` (for small files such as a
// checksum list).
std::expected<std::string, std::string> http_get_text(const std::string& url, std::chrono::seconds time_limit,
                                                      std::size_t max_bytes);

}  // namespace plinthwick::env
