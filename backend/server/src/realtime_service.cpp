#include "realtime_service.hpp"

#include "realtime_session.hpp"

#include <boost/beast/http/write.hpp>

#include <iostream>

namespace plinthwick::backend {
namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;
namespace websocket = boost::beast::websocket;

void refuse(asio::ip::tcp::socket& socket, const RawRequest& request, http::status status, const std::string& message) {
  http::response<http::string_body> response{status, request.version()};
  response.set(http::field::content_type, "application/json");
  response.body() = wire_text(Json{{"message", message}});
  response.prepare_payload();
  boost::beast::error_code ignored;
  http::write(socket, response, ignored);
}

}  // namespace

void RealtimeService::serve(asio::ip::tcp::socket accepted, RawRequest request) {
  std::string target(request.target());
  auto question = target.find('?');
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
    refuse(accepted, request, http::status::not_found, "No WebSocket endpoint at " + path);
    return;
  }
  if (vsn != "1.0.0" && vsn != "2.0.0") {
    refuse(accepted, request, http::status::bad_request, "Unsupported protocol version " + vsn);
    return;
  }
  auto caller = verify_token(apikey, config_.jwt_secret);
  if (!caller) {
    refuse(accepted, request, http::status::unauthorized, "Invalid API key: " + caller.error().reason);
    return;
  }
  // The socket came from the acceptor's context; this connection runs its own.
  auto io = std::make_shared<asio::io_context>();
  auto protocol = accepted.local_endpoint().protocol();
  asio::ip::tcp::socket socket(*io, protocol, accepted.release());
  websocket::stream<asio::ip::tcp::socket> stream(std::move(socket));
  stream.read_message_max(1 << 20);
  boost::beast::error_code error;
  stream.accept(request, error);
  if (error) return;
  auto session = std::make_shared<RealtimeSession>(io, std::move(stream), config_, pool_, hub_,
                                                   vsn == "2.0.0" ? WireVersion::v2 : WireVersion::v1, *caller);
  session->start();
  session.reset();
  try {
    io->run();
  } catch (const std::exception& error) {  // ends this socket only
    std::cerr << "plinthwick-backend: realtime connection failed: " << error.what() << std::endl;
  }
}

}  // namespace plinthwick::backend
