/*
 * Makes blocking HTTP and HTTPS requests and returns the status and body, or an error with a short
 * code. post_json and get_json both go through exchange, which parses the URL, resolves the host,
 * connects, adds TLS when the scheme asks for it, and lets send_and_read do the transfer. Each
 * call builds its own io_context and connection and shares nothing with other calls. An HTTP error
 * status is an ordinary reply here, so callers must check it themselves.
 */
#include "http_client.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <charconv>
#include <optional>

namespace plinthwick::backend {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

// The port stays text because the resolver takes it that way. The target is the path with its
// query, as it goes into the request line.
struct Address {
    bool tls = false;
    std::string host;
    std::string port;
    std::string target;
};

// Returns nullopt for what it does not accept: another scheme, an upper-case scheme, user
// information before an '@', an empty host or a bad port.
std::optional<Address> parse_address(const std::string& url) {
    Address address;
    std::string rest;
    if (url.starts_with("https://")) {
        address.tls = true;
        rest = url.substr(8);
    } else if (url.starts_with("http://")) {
        rest = url.substr(7);
    } else {
        return std::nullopt;
    }
    // Without a slash, find gives npos: substr then takes the whole rest as authority, and the
    // target becomes "/", since a request line needs a path.
    std::size_t slash = rest.find('/');
    std::string authority = rest.substr(0, slash);
    address.target = slash == std::string::npos ? "/" : rest.substr(slash);
    if (authority.empty() || authority.find('@') != std::string::npos) return std::nullopt;
    std::size_t colon = authority.rfind(':');
    if (colon != std::string::npos && authority.find(']') == std::string::npos) {
        address.host = authority.substr(0, colon);
        address.port = authority.substr(colon + 1);
        int number = 0;
        // The whole text must be a number from 1 to 65535. "80a" fails because parsing stops
        // before the end, an empty port because there are no digits, and "70000" by the range
        // check.
        auto [end, error] = std::from_chars(address.port.data(), address.port.data() + address.port.size(), number);
        if (error != std::errc() || end != address.port.data() + address.port.size() || number <= 0 || number > 65535)
            return std::nullopt;
    } else {
        address.host = authority;
        address.port = address.tls ? "443" : "80";
    }
    // Catches an authority such as ":8080", which is not empty but has no host before the colon.
    if (address.host.empty()) return std::nullopt;
    return address;
}

http::request<http::string_body> build_request(http::verb verb, const Address& address,
                                               const std::vector<std::pair<std::string, std::string>>& headers,
                                               const std::string& body) {
    // 11 is Beast's notation for HTTP/1.1.
    http::request<http::string_body> request{verb, address.target, 11};
    request.set(http::field::host, address.host);
    if (verb == http::verb::post) request.set(http::field::content_type, "application/json");
    request.set(http::field::accept, "application/json");
    // set replaces a field of the same name, so the caller's headers override the defaults above,
    // and of two equal names the last one wins.
    for (const auto& [name, value] : headers) request.set(name, value);
    request.body() = body;
    // Must follow the body assignment, because it derives the Content-Length from the body.
    request.prepare_payload();
    return request;
}

// The stage serves as the error code and opens the message: "connect" gives "connect failed: ...".
// Beast's timeout error instead gets a code of its own, with the stage in the message.
HttpClientError failure(const beast::error_code& error, const char* stage) {
    if (error == beast::error::timeout) return {"timeout", std::string("no answer in time (") + stage + ")"};
    return {stage, std::string(stage) + " failed: " + error.message()};
}

// A template so that the plain and the TLS stream share one transfer path. The stream must already
// be connected and, for TLS, have completed its handshake.
template <class Stream>
std::expected<HttpReply, HttpClientError> send_and_read(Stream& stream,
                                                        const http::request<http::string_body>& request) {
    beast::error_code error;
    http::write(stream, request, error);
    if (error) return std::unexpected(failure(error, "transfer"));
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // Caps the reply body at 8 MiB (8388608 bytes). A larger one makes the read fail and is
    // reported as a "transfer" error, not cut short.
    parser.body_limit(8 * 1024 * 1024);
    http::read(stream, buffer, parser, error);
    if (error) return std::unexpected(failure(error, "transfer"));
    return HttpReply{static_cast<int>(parser.get().result_int()), parser.get().body()};
}

std::expected<HttpReply, HttpClientError> exchange(http::verb verb, const std::string& url,
                                                   const std::vector<std::pair<std::string, std::string>>& headers,
                                                   const std::string& body, std::chrono::seconds timeout) {
    auto address = parse_address(url);
    if (!address) return std::unexpected(HttpClientError{"bad_url", "the address is not an http(s) URL: " + url});
    asio::io_context io;
    asio::ip::tcp::resolver resolver(io);
    beast::error_code error;
    auto endpoints = resolver.resolve(address->host, address->port, error);
    // A failed name lookup is reported under the same "connect" code as a refused connection.
    if (error) return std::unexpected(failure(error, "connect"));
    auto request = build_request(verb, *address, headers, body);

    if (!address->tls) {
        beast::tcp_stream stream(io);
        stream.expires_after(timeout);
        stream.connect(endpoints, error);
        if (error) return std::unexpected(failure(error, "connect"));
        auto reply = send_and_read(stream, request);
        // The reply already holds the outcome, so an error while closing is ignored.
        stream.socket().shutdown(asio::ip::tcp::socket::shutdown_both, error);
        return reply;
    }

    asio::ssl::context tls(asio::ssl::context::tls_client);
    // Loads the system's default certificate authorities; with verify_peer, the handshake fails
    // unless the server's certificate chains to one of them.
    tls.set_default_verify_paths();
    tls.set_verify_mode(asio::ssl::verify_peer);
    beast::ssl_stream<beast::tcp_stream> stream(io, tls);
    // Sends the host name in the handshake (SNI), which a server with several sites needs to pick
    // its certificate. It must be set before the handshake starts.
    if (!SSL_set_tlsext_host_name(stream.native_handle(), address->host.c_str()))
        return std::unexpected(HttpClientError{"tls", "the server name could not be set"});
    // Peer verification alone would accept a valid certificate issued for some other host; this
    // callback also requires it to match the host in the URL.
    stream.set_verify_callback(asio::ssl::host_name_verification(address->host));
    beast::get_lowest_layer(stream).expires_after(timeout);
    beast::get_lowest_layer(stream).connect(endpoints, error);
    if (error) return std::unexpected(failure(error, "connect"));
    stream.handshake(asio::ssl::stream_base::client, error);
    if (error) return std::unexpected(failure(error, "tls"));
    auto reply = send_and_read(stream, request);
    // Many servers close without the TLS closing message, which shows up as an error here. It is
    // ignored because the reply has been read in full or has already failed.
    stream.shutdown(error);
    return reply;
}

}  // namespace

std::expected<HttpReply, HttpClientError> post_json(const std::string& url,
                                                    const std::vector<std::pair<std::string, std::string>>& headers,
                                                    const std::string& body, std::chrono::seconds timeout) {
    return exchange(http::verb::post, url, headers, body, timeout);
}

std::expected<HttpReply, HttpClientError> get_json(const std::string& url,
                                                   const std::vector<std::pair<std::string, std::string>>& headers,
                                                   std::chrono::seconds timeout) {
    return exchange(http::verb::get, url, headers, "", timeout);
}

}  // namespace plinthwick::backend
