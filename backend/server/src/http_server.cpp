#include "http_server.hpp"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include <iostream>
#include <thread>

namespace plinthwick::backend {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
using tcp = boost::asio::ip::tcp;

constexpr std::size_t body_limit = 16 * 1024 * 1024;

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decode(const std::string& text, bool plus_is_space) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+' && plus_is_space) {
      out.push_back(' ');
    } else if (c == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

HttpRequest to_request(const http::request<http::string_body>& raw, const std::string& client) {
  HttpRequest request;
  request.method = std::string(raw.method_string());
  std::string target(raw.target());
  auto question = target.find('?');
  request.path = percent_decode(target.substr(0, question), false);
  if (question != std::string::npos) request.query = target.substr(question + 1);
  for (const auto& field : raw) {
    std::string name(field.name_string());
    for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto [it, inserted] = request.headers.emplace(name, std::string(field.value()));
    if (!inserted) it->second += ", " + std::string(field.value());
  }
  request.body = raw.body();
  request.client_address = client;
  return request;
}

// A request that could not be read is answered once, then the connection
// closes: what follows the broken part cannot be framed.
void refuse_unreadable(tcp::socket& socket, const beast::error_code& reason) {
  int status = reason == http::error::body_limit ? 413 : reason == http::error::header_limit ? 431 : 400;
  auto record = HttpResponse::json(status, {{"code", "bad_request"}, {"error", "bad_request"},
                                            {"message", "The request could not be read: " + reason.message()},
                                            {"statusCode", std::to_string(status)}});
  http::response<http::string_body> response{static_cast<http::status>(status), 11};
  for (const auto& [name, value] : record.headers) response.set(name, value);
  response.set(http::field::connection, "close");
  response.body() = std::move(record.body);
  response.prepare_payload();
  beast::error_code ignored;
  http::write(socket, response, ignored);
}

void serve_requests(tcp::socket& socket, const HttpHandler& handler, const UpgradeHandler& upgrade);

// The boundary of one connection: a failure ends this connection only.
void serve_connection(tcp::socket socket, const HttpHandler& handler, const UpgradeHandler& upgrade) {
  try {
    serve_requests(socket, handler, upgrade);
  } catch (const std::exception& error) {
    std::cerr << "plinthwick-backend: connection failed: " << error.what() << std::endl;
  }
}

void serve_requests(tcp::socket& socket, const HttpHandler& handler, const UpgradeHandler& upgrade) {
  beast::error_code error;
  std::string client = socket.remote_endpoint(error).address().to_string();
  beast::flat_buffer buffer;
  while (true) {
    http::request_parser<http::string_body> parser;
    parser.body_limit(body_limit);
    http::read(socket, buffer, parser, error);
    if (error) {
      if (error != http::error::end_of_stream) refuse_unreadable(socket, error);
      break;
    }
    auto& raw = parser.get();
    if (beast::websocket::is_upgrade(raw)) {
      // Bytes read past the request would be lost: a client sends nothing
      // before the handshake answer, so the buffer is empty here.
      upgrade(std::move(socket), parser.release());
      return;
    }
    HttpResponse answer = handler(to_request(raw, client));
    http::response<http::string_body> response{static_cast<http::status>(answer.status), raw.version()};
    for (const auto& [name, value] : answer.headers) response.set(name, value);
    bool head = raw.method() == http::verb::head;
    response.body() = head ? std::string() : std::move(answer.body);
    response.keep_alive(raw.keep_alive());
    if (head) {
      response.content_length(answer.body.size());
      http::response_serializer<http::string_body> serializer(response);
      http::write_header(socket, serializer, error);
    } else {
      response.prepare_payload();
      http::write(socket, response, error);
    }
    if (error || !raw.keep_alive()) break;
  }
  socket.shutdown(tcp::socket::shutdown_send, error);
}

}  // namespace

std::vector<std::pair<std::string, std::string>> parse_query(const std::string& query) {
  std::vector<std::pair<std::string, std::string>> out;
  std::size_t start = 0;
  while (start <= query.size()) {
    auto end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    std::string part = query.substr(start, end - start);
    if (!part.empty()) {
      auto equals = part.find('=');
      if (equals == std::string::npos) {
        out.emplace_back(percent_decode(part, true), "");
      } else {
        out.emplace_back(percent_decode(part.substr(0, equals), true), percent_decode(part.substr(equals + 1), true));
      }
    }
    start = end + 1;
  }
  return out;
}

std::string form_decode(const std::string& text) { return percent_decode(text, true); }

bool is_utf8(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xe ? 3 : (lead >> 3) == 0x1e ? 4 : 0;
    if (length == 0 || at + length > text.size()) return false;
    char32_t code = length == 1 ? lead : lead & (0x7f >> length);
    for (std::size_t i = 1; i < length; ++i) {
      auto next = static_cast<unsigned char>(text[at + i]);
      if ((next >> 6) != 0x2) return false;
      code = (code << 6) | (next & 0x3f);
    }
    static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return false;
    at += length;
  }
  return true;
}

std::string url_encode(const std::string& text) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(digits[c >> 4]);
      out.push_back(digits[c & 15]);
    }
  }
  return out;
}

std::expected<void, std::string> serve_http(const std::string& host, int port, const HttpHandler& handler,
                                            const UpgradeHandler& upgrade) {
  boost::asio::io_context context;
  beast::error_code error;
  auto address = boost::asio::ip::make_address(host, error);
  if (error) return std::unexpected("bad listen address " + host);
  tcp::acceptor acceptor(context);
  tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
  acceptor.open(endpoint.protocol(), error);
  if (!error) acceptor.set_option(boost::asio::socket_base::reuse_address(true), error);
  if (!error) acceptor.bind(endpoint, error);
  if (!error) acceptor.listen(boost::asio::socket_base::max_listen_connections, error);
  if (error) return std::unexpected("cannot listen on " + host + ":" + std::to_string(port) + ": " + error.message());
  std::cerr << "plinthwick-backend listening on " << host << ":" << port << std::endl;
  while (true) {
    tcp::socket socket(context);
    acceptor.accept(socket, error);
    if (error) continue;
    socket.set_option(tcp::no_delay(true), error);
    std::thread(serve_connection, std::move(socket), std::cref(handler), std::cref(upgrade)).detach();
  }
}

}  // namespace plinthwick::backend
