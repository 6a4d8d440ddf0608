#pragma once

#include "http_types.hpp"

#include <expected>
#include <string>

namespace plinthwick::backend {

// Blocking HTTP/1.1 server: one thread per connection (keep-alive), which
// keeps request handling (blocking libpq calls) simple and lets each
// connection progress on its own.
std::expected<void, std::string> serve_http(const std::string& host, int port, const HttpHandler& handler);

}  // namespace plinthwick::backend
