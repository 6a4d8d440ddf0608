/*
 * Serves HTTP: reads each request under size and time limits, has it answered on the connection's
 * lane or by a worker, and writes the answer. HttpServer accepts on the first lane and deals
 * sockets out to the lanes in turn; an HttpConnection does its socket work on its own lane, and a
 * worker's answer is posted back there. Pending callbacks hold the connection by shared pointer,
 * so it ends, with its registry entry, once none is left. On a signal the registry tells
 * connections to stop and a separate thread waits for them before stopping the lanes. Text helpers
 * for queries, UTF-8 and JSON follow.
 */
#include "http_server.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include <algorithm>
#include <array>
#include <iostream>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

namespace plinthwick::backend {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = asio::steady_timer::clock_type;

// In bytes, for the head of one request; going past it leads to the 431 answer in unreadable.
constexpr std::size_t header_limit = 32 * 1024;

// A negative result marks a character that is no hex digit; percent_decode tests the sign before
// it uses the value.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A '%' without two hex digits after it is kept as written rather than refused: "50%" and "%zz"
// come out unchanged, while "%41" gives 4 * 16 + 1 = 65, an 'A'. The result may hold any byte,
// zero and non-UTF-8 ones included.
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

HttpRequest to_request(const RawRequest& raw, const std::string& client) {
    HttpRequest request;
    request.method = std::string(raw.method_string());
    std::string target(raw.target());
    auto question = target.find('?');
    // The target is split at the first '?' before decoding, so an encoded one stays in the path:
    // "/a%3Fb?x=1" gives path "/a?b" and query "x=1". The query stays encoded for parse_query,
    // which must see the raw '&' and '='.
    request.path = percent_decode(target.substr(0, question), false);
    if (question != std::string::npos) request.query = target.substr(question + 1);
    for (const auto& field : raw) {
        std::string name(field.name_string());
        for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // A header sent more than once becomes one value joined in order of arrival: "a" and then
        // "b" give "a, b".
        auto [it, inserted] = request.headers.emplace(name, std::string(field.value()));
        if (!inserted) it->second += ", " + std::string(field.value());
    }
    request.body = raw.body();
    request.client_address = client;
    return request;
}

// The code goes out under both "code" and "error", and the status is repeated in the body as a
// string: a 413 carries "statusCode": "413".
HttpResponse refusal(int status, const std::string& code, const std::string& message) {
    return HttpResponse::json(
        status, {{"code", code}, {"error", code}, {"message", message}, {"statusCode", std::to_string(status)}});
}

// One client connection: reads a request (under time-outs and size limits),
// answers it on its lane or hands it to a worker, writes the answer, and
// waits for the next one.
class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
public:
    HttpConnection(tcp::socket socket, std::unique_ptr<ConnectionRegistry::Entry> entry, const ServerLimits& limits,
                   IoLane& lane, const RequestHandlers& handlers, const BodyLimit& body_limit,
                   const UpgradeHandler& upgrade, asio::thread_pool& workers)
        : stream_(std::move(socket)),
          deadline_(stream_.get_executor()),
          entry_(std::move(entry)),
          limits_(limits),
          lane_(lane),
          handlers_(handlers),
          body_limit_(body_limit),
          upgrade_(upgrade),
          workers_(workers) {}

    // Needs the object to be owned by a shared_ptr already, since weak_from_this is empty inside a
    // constructor; accept_next therefore posts this call to the lane after make_shared.
    void start() {
        beast::error_code ignored;
        client_ = stream_.socket().remote_endpoint(ignored).address().to_string();
        // The registry keeps the stop function until the entry is removed, and the connection owns
        // the entry. A shared pointer here would close that circle and the connection would never
        // be destroyed.
        std::weak_ptr<HttpConnection> weak = weak_from_this();
        entry_->on_stop([weak] {
            if (auto self = weak.lock()) {
                // The registry may call from another lane's thread, so the stop itself is posted
                // to this connection's lane, where the flags and the socket are used without a
                // lock.
                asio::post(self->stream_.get_executor(), [self] { self->stop(); });
            }
        });
        read_request();
    }

private:
    void read_request() {
        // A parser handles one message, so each request gets a new one. buffer_ is kept: it may
        // already hold the start of the next request when the client sent several in a row.
        parser_.emplace();
        parser_->header_limit(header_limit);
        // The body limit is set per route once the target is known; until then
        // nothing may be refused for it (boost::none would count as exceeded).
        parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
        reading_ = true;
        // The first request must show up within request_timeout; after an answer, the wait for the
        // next header runs on idle_timeout instead.
        set_deadline(answered_ ? limits_.idle_timeout : limits_.request_timeout);
        http::async_read_header(
            stream_, buffer_, *parser_,
            [self = shared_from_this()](beast::error_code error, std::size_t) { self->on_header(error); });
    }

    void on_header(beast::error_code error) {
        if (error) return unreadable(error);
        auto& raw = parser_->get();
        // An upgrade ends this object's part: stream, request and registry entry move to the
        // handler, and the connection goes on counting against the cap for as long as that entry
        // lives.
        if (beast::websocket::is_upgrade(raw)) {
            reading_ = false;
            clear_deadline();
            deadline_.cancel();
            // Bytes read past the request would be lost: a client sends nothing
            // before the handshake answer, so the buffer is empty here.
            upgrade_(std::move(stream_), parser_->release(), std::move(entry_));
            return;
        }
        std::string target(raw.target());
        std::size_t limit = body_limit_(target.substr(0, target.find('?')));
        // The parser checks a declared length only while reading the header.
        if (auto length = parser_->content_length(); length && *length > limit)
            return unreadable(http::error::body_limit);
        // Catches a body without a declared length (chunked): the parser counts the bytes as they
        // come and fails with body_limit, which on_body passes to unreadable.
        parser_->body_limit(limit);
        if (parser_->is_done()) return on_body({});  // no body to wait for
        set_deadline(limits_.request_timeout);
        http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](beast::error_code error, std::size_t) { self->on_body(error); });
    }

    void on_body(beast::error_code error) {
        if (error) return unreadable(error);
        reading_ = false;
        clear_deadline();
        // Copies what the handlers need. The parser keeps its message until the next read_request,
        // because respond still asks it for the method and keep-alive.
        request_ = to_request(parser_->get(), client_);
        if (handlers_.on_lane(request_)) {
            // The completion callback holds the connection while the coroutine runs, which matters
            // because answer_on_lane works on this object's members. Its exception pointer goes
            // unread, since a handler's exception has become a 500 by then.
            asio::co_spawn(lane_.context(), answer_on_lane(),
                           [self = shared_from_this()](std::exception_ptr, HttpResponse answer) {
                               self->respond(std::move(answer));
                           });
            return;
        }
        // The worker only reads request_, and nothing changes it meanwhile because no read is
        // pending. Sending goes back to the lane, as the stream must not be used from two threads
        // at once.
        asio::post(workers_, [self = shared_from_this()] {
            HttpResponse answer = self->answer();
            asio::post(self->stream_.get_executor(),
                       [self, answer = std::move(answer)]() mutable { self->respond(std::move(answer)); });
        });
    }

    void respond(HttpResponse answer) {
        write(std::move(answer), parser_->get().keep_alive(), parser_->get().method() == http::verb::head);
    }

    HttpResponse answer() {
        try {
            return handlers_.handler(request_);
        } catch (const std::exception& error) {
            return failed(error.what());
        }
    }

    Task<HttpResponse> answer_on_lane() {
        try {
            co_return co_await handlers_.lane_handler(request_, lane_.database());
        } catch (const std::exception& error) {
            co_return failed(error.what());
        } catch (...) {
            co_return failed("unknown failure");
        }
    }

    static HttpResponse failed(const char* reason) {
        // The reason goes to the log alone; the client gets a fixed text, so database or library
        // messages do not leak into answers.
        std::cerr << "plinthwick-backend: request failed: " << reason << std::endl;
        return refusal(500, "internal_error", "The server failed to answer this request");
    }

    // A request that could not be read: end of stream and time-outs between
    // requests close quietly; anything else is answered once, then the
    // connection closes, since what follows the broken part cannot be framed.
    void unreadable(beast::error_code error) {
        reading_ = false;
        clear_deadline();
        // Tells a silent connection from a broken request: a time-out before the first byte closes
        // without a word, one after half a header gets a 408. It must be read before write, whose
        // set_deadline resets timed_out_.
        bool started = parser_->got_some();
        if (error == http::error::end_of_stream || stopped_ ||
            (!started && (timed_out_ || error == asio::error::connection_reset))) {
            return close();
        }
        if (timed_out_)
            return write(refusal(408, "request_timeout", "The request did not arrive in time"), false, false);
        if (error == http::error::body_limit)
            return write(refusal(413, "payload_too_large", "The request body is too large for this endpoint"), false,
                         false);
        if (error == http::error::header_limit)
            return write(refusal(431, "headers_too_large", "The request headers are too large"), false, false);
        write(refusal(400, "bad_request", "The request could not be read: " + error.message()), false, false);
    }

    // Head and body leave in one write, straight from where they are held.
    void write(HttpResponse answer, bool keep_alive, bool head) {
        answered_ = true;
        // A stop that came while the request was being answered turns keep-alive off here, so the
        // client is told and on_written closes.
        keep_alive_ = keep_alive && !stopped_;
        // The length is taken before the body is moved or dropped, so a HEAD answer announces the
        // size of the body it does not send.
        head_ = response_head(answer, answer.body.size(), keep_alive_);
        body_ = head ? std::string() : std::move(answer.body);
        set_deadline(limits_.request_timeout);
        // These buffers only point at head_ and body_; both members must stay untouched until
        // on_written runs.
        std::array<asio::const_buffer, 2> buffers{asio::buffer(head_), asio::buffer(body_)};
        asio::async_write(stream_, buffers, [self = shared_from_this()](beast::error_code error, std::size_t) {
            self->on_written(error);
        });
    }

    void on_written(beast::error_code error) {
        head_.clear();
        body_.clear();
        // clear() alone keeps the memory, and an idle connection would hold on to the size of its
        // last large answer.
        body_.shrink_to_fit();
        if (error || !keep_alive_) return close();
        read_request();
    }

    // A deadline of our own rather than the stream's: the stream's closes the
    // socket, and a slow request still gets its 408 answer. Moving the
    // deadline is a store: the timer is set again only when it would fire
    // too late, or once it fired early, so a request costs no timer work.
    void set_deadline(std::chrono::seconds after) {
        timed_out_ = false;
        deadline_at_ = Clock::now() + after;
        // With the default limits: the timer is set for second 60 of an idle wait. A request at
        // second 10 moves the deadline to 40, which is earlier, so the timer is set again. At
        // second 50 the deadline becomes 80; the timer fires at 60, finds it is early and is set
        // for 80.
        if (!deadline_watched_ || deadline_at_ < deadline_.expiry()) watch_deadline();
    }

    // While a request is answered nothing times out.
    void clear_deadline() { deadline_at_ = Clock::time_point::max(); }

    void watch_deadline() {
        // One wait at most is current. The aborted one returns before it touches
        // deadline_watched_, so it cannot clear the flag of the wait that replaced it.
        deadline_watched_ = true;
        deadline_.expires_at(deadline_at_);  // a wait still pending ends as aborted
        // Held weakly, so that a pending timer does not keep a finished connection, and its place
        // under the cap, alive.
        deadline_.async_wait([weak = weak_from_this()](beast::error_code error) {
            auto self = weak.lock();
            if (error || !self) return;  // set again, or the connection closed
            self->deadline_watched_ = false;
            // Nothing to watch while a request is answered; with the flag cleared above, the next
            // set_deadline starts the timer again.
            if (self->deadline_at_ == Clock::time_point::max()) return;
            if (Clock::now() < self->deadline_at_) return self->watch_deadline();
            self->deadline_passed();
        });
    }

    // A request that does not arrive, or an answer the client does not take.
    void deadline_passed() {
        if (reading_) timed_out_ = true;
        beast::error_code ignored;
        // Cancelling ends the pending read or write with an error but leaves the socket open. A
        // read lands in unreadable, which can still send the 408; a write lands in on_written,
        // which closes.
        stream_.socket().cancel(ignored);
    }

    void stop() {
        stopped_ = true;
        // The pending read then fails and reaches unreadable, where stopped_ makes it close
        // without an answer.
        if (reading_) close();  // waiting for a request; one being answered finishes first
    }

    void close() {
        deadline_.cancel();
        beast::error_code ignored;
        // Sends the end of the stream after the bytes already written; the error of a client that
        // has left is ignored.
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.close();
    }

    beast::tcp_stream stream_;
    asio::steady_timer deadline_;
    // The deadline that counts; deadline_ may be set for an earlier moment. max() means there is
    // none.
    Clock::time_point deadline_at_ = Clock::time_point::max();
    bool deadline_watched_ = false;
    // Holds the connection's place in the registry; destroying it frees the place and may wake
    // wait_empty.
    std::unique_ptr<ConnectionRegistry::Entry> entry_;
    // This and the references below, except for the lane and the workers, name HttpServer members
    // declared before its lanes, so they still exist when the lanes are destroyed with callbacks
    // that hold connections.
    const ServerLimits& limits_;
    IoLane& lane_;
    const RequestHandlers& handlers_;
    const BodyLimit& body_limit_;
    const UpgradeHandler& upgrade_;
    asio::thread_pool& workers_;
    std::string client_;
    HttpRequest request_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::string head_;
    std::string body_;
    // True while a request is awaited or read. It decides whether a stop closes at once and
    // whether a passed deadline counts as a request time-out.
    bool reading_ = false;
    bool answered_ = false;
    bool keep_alive_ = false;
    bool stopped_ = false;
    bool timed_out_ = false;
};

// A connection over the cap is answered at once and closed.
void refuse_busy(tcp::socket socket) {
    // No HttpConnection or registry entry exists here, so the final callback alone keeps the
    // stream and the response alive. The request is not read, and the stream's own timer limits a
    // client that does not take the answer to 5 seconds.
    auto stream = std::make_shared<beast::tcp_stream>(std::move(socket));
    auto answer = refusal(503, "server_busy", "The server has too many connections; try again shortly");
    auto response = std::make_shared<http::response<http::string_body>>(http::status::service_unavailable, 11);
    for (const auto& [name, value] : answer.headers) response->set(name, value);
    response->set(http::field::retry_after, "1");
    response->keep_alive(false);
    response->body() = answer.body;
    response->prepare_payload();
    stream->expires_after(std::chrono::seconds(5));
    http::async_write(*stream, *response, [stream, response](beast::error_code, std::size_t) {
        beast::error_code ignored;
        stream->socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream->close();
    });
}

}  // namespace

std::string response_head(const HttpResponse& answer, std::size_t content_length, bool keep_alive) {
    auto status = static_cast<http::status>(answer.status);
    std::string head = "HTTP/1.1 " + std::to_string(answer.status) + " " + std::string(http::obsolete_reason(status));
    head += "\r\n";
    auto same_name = [](beast::string_view a, beast::string_view b) { return beast::iequals(a, b); };
    auto breaks_line = [](std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; };
    const auto& headers = answer.headers;
    for (auto at = headers.begin(); at != headers.end(); ++at) {
        const auto& [name, value] = *at;
        // Length and connection headers set by a handler are dropped because the server writes its
        // own below; a second, differing length would leave the client unsure where the body ends.
        if (breaks_line(name) || breaks_line(value) || same_name(name, "content-length") ||
            same_name(name, "connection"))
            continue;
        // Looks for a later header of the same name, whatever its case: of "Content-Type: a" and
        // "content-type: b" only the second is written.
        bool replaced =
            std::any_of(std::next(at), headers.end(), [&](const auto& later) { return same_name(later.first, name); });
        if (!replaced) head += name + ": " + value + "\r\n";
    }
    if (!keep_alive) head += "Connection: close\r\n";
    return head + "Content-Length: " + std::to_string(content_length) + "\r\n\r\n";
}

std::unique_ptr<ConnectionRegistry::Entry> ConnectionRegistry::add() {
    std::lock_guard lock(mutex_);
    if (stopping_ || static_cast<int>(stops_.size()) >= capacity_) return nullptr;
    long id = ++next_id_;
    // The place is taken before there is a way to stop it. If the server stops in between,
    // stop_all skips the empty function and set_stop calls the real one as soon as it is
    // registered.
    stops_.emplace(id, nullptr);
    return std::make_unique<Entry>(*this, id);
}

void ConnectionRegistry::remove(long id) {
    std::lock_guard lock(mutex_);
    stops_.erase(id);
    if (stops_.empty()) emptied_.notify_all();
}

void ConnectionRegistry::set_stop(long id, std::function<void()> stop) {
    std::unique_lock lock(mutex_);
    auto found = stops_.find(id);
    if (found == stops_.end()) return;
    if (!stopping_) {
        found->second = std::move(stop);
        return;
    }
    // Released first because the call may drop the last reference to a connection, whose entry
    // then calls remove and locks this same mutex.
    lock.unlock();
    stop();  // registered after the stop began
}

void ConnectionRegistry::stop_all() {
    // Copied under the lock and called without it, for the same reason as in set_stop; the calls
    // may also remove entries from the map being walked.
    std::vector<std::function<void()>> stops;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        for (const auto& [id, stop] : stops_) {
            if (stop) stops.push_back(stop);
        }
    }
    for (const auto& stop : stops) stop();
}

bool ConnectionRegistry::wait_empty(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    // The condition is tested before waiting, so an empty registry returns at once; false means
    // the deadline passed with entries left.
    return emptied_.wait_until(lock, deadline, [&] { return stops_.empty(); });
}

bool ConnectionRegistry::stopping() const {
    std::lock_guard lock(mutex_);
    return stopping_;
}

// Accepting and signal handling live on the first lane. The acceptor and the signal set use the
// member lanes_, which is initialized before them; the parameter has been moved from by then.
HttpServer::HttpServer(ServerLimits limits, IoLanes lanes, boost::asio::thread_pool& workers, RequestHandlers handlers,
                       BodyLimit body_limit, UpgradeHandler upgrade)
    : limits_(limits),
      handlers_(std::move(handlers)),
      body_limit_(std::move(body_limit)),
      upgrade_(std::move(upgrade)),
      registry_(limits.max_connections),
      lanes_(std::move(lanes)),
      workers_(workers),
      acceptor_(lanes_.first().context()),
      signals_(lanes_.first().context(), SIGTERM, SIGINT) {}

std::expected<void, std::string> HttpServer::listen(const std::string& host, int port) {
    beast::error_code error;
    // Takes a numeric IPv4 or IPv6 address; a host name is not looked up and gives the error
    // below.
    auto address = asio::ip::make_address(host, error);
    if (error) return std::unexpected("bad listen address " + host);
    tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
    acceptor_.open(endpoint.protocol(), error);
    // Lets a restarted server bind while old connections on the port are still in TIME_WAIT. Each
    // step runs only if those before it succeeded, so the message names the first failure.
    if (!error) acceptor_.set_option(asio::socket_base::reuse_address(true), error);
    if (!error) acceptor_.bind(endpoint, error);
    if (!error) acceptor_.listen(asio::socket_base::max_listen_connections, error);
    if (error) return std::unexpected("cannot listen on " + host + ":" + std::to_string(port) + ": " + error.message());
    std::cerr << "plinthwick-backend listening on " << host << ":" << port << std::endl;
    return {};
}

void HttpServer::accept_next() {
    // The lane is chosen before a client arrives, because the accepted socket is bound to that
    // lane's context from the start.
    IoLane& lane = lanes_.next();
    acceptor_.async_accept(lane.context(), [this, &lane](beast::error_code error, tcp::socket socket) {
        // Ends the chain of accepts once run has closed the listener.
        if (error == asio::error::operation_aborted || !acceptor_.is_open()) return;
        if (error) {
            // Out of descriptors, most likely: let connections end before trying again.
            std::cerr << "plinthwick-backend: accept failed: " << error.message() << std::endl;
            // Without the pause a lasting error would make this loop spin on the first lane. The
            // callback holds the timer, which would otherwise be destroyed, and its wait
            // cancelled, on return.
            auto pause = std::make_shared<asio::steady_timer>(acceptor_.get_executor(), std::chrono::milliseconds(100));
            pause->async_wait([this, pause](beast::error_code) { accept_next(); });
            return;
        }
        beast::error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        auto entry = registry_.add();
        if (!entry) {
            refuse_busy(std::move(socket));
        } else {
            auto connection = std::make_shared<HttpConnection>(std::move(socket), std::move(entry), limits_, lane,
                                                               handlers_, body_limit_, upgrade_, workers_);
            // This callback runs on the first lane, while the connection belongs to the chosen
            // one.
            asio::post(lane.context(), [connection] { connection->start(); });
        }
        accept_next();
    });
}

void HttpServer::run(const std::function<void()>& cut_work) {
    // Waits once, so a second signal does not start another stop. Capturing cut_work by reference
    // works because run does not return before stopper_ is joined.
    signals_.async_wait([this, &cut_work](beast::error_code error, int signal) {
        if (error) return;
        std::cerr << "plinthwick-backend: stopping (signal " << signal << ")" << std::endl;
        beast::error_code ignored;
        acceptor_.close(ignored);
        registry_.stop_all();
        // The wait runs beside the I/O threads, which go on finishing answers.
        stopper_ = std::thread([this, &cut_work] {
            if (!registry_.wait_empty(std::chrono::steady_clock::now() + limits_.stop_grace)) {
                std::cerr << "plinthwick-backend: cutting the work still running after the grace time" << std::endl;
                lanes_.cancel_running();
                cut_work();
                registry_.wait_empty(std::chrono::steady_clock::now() + std::chrono::seconds(2));
            }
            // Makes lanes_.run() below return, whether or not every connection ended; callbacks
            // still queued are not run.
            lanes_.stop();
        });
    });
    accept_next();
    lanes_.run();
    if (stopper_.joinable()) stopper_.join();
}

// "a=1&b&&c=x%26y=z" gives (a, 1), (b, empty) and (c, "x&y=z"): empty parts are skipped and only
// the first '=' divides. Decoding comes after splitting, so an encoded '&' stays inside its value.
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
                out.emplace_back(percent_decode(part.substr(0, equals), true),
                                 percent_decode(part.substr(equals + 1), true));
            }
        }
        start = end + 1;
    }
    return out;
}

std::string form_decode(const std::string& text) {
    return percent_decode(text, true);
}

// Checks the bit patterns and also the decoded number, since well-formed patterns can still spell
// overlong forms, surrogates or values past U+10FFFF.
bool is_utf8(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        auto lead = static_cast<unsigned char>(text[at]);
        std::size_t length = lead < 0x80           ? 1
                             : (lead >> 5) == 0x6  ? 2
                             : (lead >> 4) == 0xe  ? 3
                             : (lead >> 3) == 0x1e ? 4
                                                   : 0;
        if (length == 0 || at + length > text.size()) return false;
        // Keeps the payload bits of the lead byte: a mask of 0x1f for two bytes, 0x0f for three,
        // 0x07 for four. E2 82 AC gives 2, then 0x82, then 0x20AC, the euro sign.
        char32_t code = length == 1 ? lead : lead & (0x7f >> length);
        for (std::size_t i = 1; i < length; ++i) {
            auto next = static_cast<unsigned char>(text[at + i]);
            if ((next >> 6) != 0x2) return false;
            code = (code << 6) | (next & 0x3f);
        }
        // Indexed by length, the least code that needs that many bytes. C0 80 decodes to 0, below
        // 0x80, and is refused as overlong.
        static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < smallest[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return false;
        at += length;
    }
    return true;
}

namespace {

// One flat pass without recursion, run before the parser. It counts brackets outside strings and
// does not check that they match; such text passes here and is discarded by the parser.
bool nesting_within(std::string_view text, int limit) {
    int depth = 0;
    bool in_string = false;
    for (std::size_t at = 0; at < text.size(); ++at) {
        char c = text[at];
        if (in_string) {
            // Skips the escaped character, so that the quote in \" does not end the string and
            // expose brackets inside it to the count.
            if (c == '\\')
                ++at;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

}  // namespace

Json parse_wire_json(std::string_view text) {
    if (!nesting_within(text, wire_json_max_depth)) return Json(Json::value_t::discarded);
    // With exceptions off, malformed text yields a discarded value, the same result as too deep
    // nesting; callers have one case to test for.
    return Json::parse(text, nullptr, false);
}

// A space becomes "%20" and '/' becomes "%2F". '+' is encoded too, so form_decode gives back the
// original text.
std::string url_encode(const std::string& text) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned, so that bytes from 0x80 up index digits within 0 to 15 and are valid arguments for
    // isalnum.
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

}  // namespace plinthwick::backend
