/*
 * Turns an HTTP upgrade request into a running realtime session, or answers it with a JSON error.
 * The path, the protocol version and the token are checked in that order while the connection
 * still speaks plain HTTP, so a refusal carries an ordinary status code. Only after the WebSocket
 * handshake is a session built, which takes over the socket, the registry entry and the caller.
 */
#include "realtime_service.hpp"

#include "realtime_session.hpp"

#include <boost/beast/http/write.hpp>

namespace plinthwick::backend {
namespace {

namespace http = boost::beast::http;
namespace websocket = boost::beast::websocket;

void refuse(boost::beast::tcp_stream stream, const RawRequest& request, http::status status,
            const std::string& message) {
    // The write goes on after this call returns, so its handler holds both the stream and the
    // response; freeing either earlier would leave the write with dangling references.
    auto connection = std::make_shared<boost::beast::tcp_stream>(std::move(stream));
    auto response = std::make_shared<http::response<http::string_body>>(status, request.version());
    response->set(http::field::content_type, "application/json");
    response->keep_alive(false);
    response->body() = wire_text(Json{{"message", message}});
    response->prepare_payload();
    connection->expires_after(std::chrono::seconds(5));
    http::async_write(*connection, *response, [connection, response](boost::beast::error_code, std::size_t) {
        boost::beast::error_code ignored;
        connection->socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send, ignored);
        connection->close();
    });
}

}  // namespace

void RealtimeService::serve(boost::beast::tcp_stream stream, RawRequest request,
                            std::unique_ptr<ConnectionRegistry::Entry> entry) {
    std::string target(request.target());
    auto question = target.find('?');
    // Without a question mark `find` gives npos, and substr(0, npos) is the whole target.
    std::string path = target.substr(0, question);
    std::string apikey;
    std::string vsn = "1.0.0";
    if (question != std::string::npos) {
        for (const auto& [key, value] : parse_query(target.substr(question + 1))) {
            if (key == "apikey") apikey = value;
            if (key == "vsn") vsn = value;
        }
    }
    if (path != "/realtime/v1/websocket") {
        return refuse(std::move(stream), request, http::status::not_found, "No WebSocket endpoint at " + path);
    }
    if (vsn != "1.0.0" && vsn != "2.0.0") {
        return refuse(std::move(stream), request, http::status::bad_request, "Unsupported protocol version " + vsn);
    }
    auto caller = verify_token(apikey, config_.jwt_secret);
    if (!caller) {
        return refuse(std::move(stream), request, http::status::unauthorized,
                      "Invalid API key: " + caller.error().reason);
    }
    auto socket = std::make_shared<WebSocket>(std::move(stream));
    socket->set_option(websocket::stream_base::timeout::suggested(boost::beast::role_type::server));
    // 1 << 20 is 1,048,576 bytes; a longer message fails the read, and that ends the session.
    socket->read_message_max(1 << 20);
    // The handshake may use the request until its handler runs, so the handler keeps it alive.
    auto accepted_request = std::make_shared<RawRequest>(std::move(request));
    auto version = vsn == "2.0.0" ? WireVersion::v2 : WireVersion::v1;
    socket->async_accept(*accepted_request, [this, socket, accepted_request, entry = std::move(entry), version,
                                             caller = *caller](boost::beast::error_code error) mutable {
        if (error) return;
        // No pointer to the session is kept here: the handlers that `start` sets up hold it.
        std::make_shared<RealtimeSession>(std::move(*socket), std::move(entry), workers_, config_, pool_, hub_, version,
                                          std::move(caller))
            ->start();
    });
}

}  // namespace plinthwick::backend
