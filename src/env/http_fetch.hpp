#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

namespace plinthwick::env {

// Receives the body as it arrives; false stops the transfer.
using BodyChunk = std::function<bool(std::string_view chunk)>;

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
