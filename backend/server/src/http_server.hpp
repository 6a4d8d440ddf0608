#pragma once

#include "http_types.hpp"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/http.hpp>

#include <expected>
#include <functional>
#include <string>

namespace plinthwick::backend {

// Blocking HTTP/1.1 server: one thread per connection (keep-alive), which
// keeps request handling (blocking libpq calls) simple and lets each
// connection progress on its own.
using RawRequest = boost::beast::http::request<boost::beast::http::string_body>;
// Takes over a connection whose request asks for a WebSocket upgrade (it
// runs on that connection's thread until the socket closes).
using UpgradeHandler = std::function<void(boost::asio::ip::tcp::socket socket, RawRequest request)>;

std::expected<void, std::string> serve_http(const std::string& host, int port, const HttpHandler& handler,
                                            const UpgradeHandler& upgrade);

}  // namespace plinthwick::backend
