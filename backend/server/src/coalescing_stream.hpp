#pragma once

#include <boost/asio/async_result.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_range.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/teardown.hpp>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plinthwick::backend {

// A socket whose writes are gathered: bytes taken while an earlier write is
// still on its way leave together with the next one, in one system call.
// Its owner may also hand it whole WebSocket frames of its own (`take_frame`)
// beside those the WebSocket layer writes through it (control frames): each
// write is taken whole, so frames never interleave. A realtime socket with
// many frames queued sends them in a few large writes instead of one call
// each. Writes complete as soon as their bytes are taken, unless more than
// `backlog_limit` bytes wait already: a slow client still holds its writers
// back. Used from the socket's executor only.
class CoalescingStream {
public:
    using executor_type = boost::beast::tcp_stream::executor_type;
    using Waiter = std::move_only_function<void(boost::beast::error_code)>;
    // Small: frames waiting here are each socket's own copy, those queued
    // before it are shared between sockets.
    static constexpr std::size_t backlog_limit = 16 * 1024;

    explicit CoalescingStream(boost::beast::tcp_stream stream) : state_(std::make_shared<State>(std::move(stream))) {}

    executor_type get_executor() { return state_->stream.get_executor(); }
    boost::beast::tcp_stream& next_layer() { return state_->stream; }

    template <class Buffers, class Token>
    auto async_read_some(const Buffers& buffers, Token&& token) {
        return state_->stream.async_read_some(buffers, std::forward<Token>(token));
    }

    template <class Buffers, class Token>
    auto async_write_some(const Buffers& buffers, Token&& token) {
        return boost::asio::async_initiate<Token, void(boost::beast::error_code, std::size_t)>(
            [state = state_](auto handler, const Buffers& data) {
                std::size_t size = 0;
                for (auto piece : boost::beast::buffers_range_ref(data)) {
                    state->take(std::string_view(static_cast<const char*>(piece.data()), piece.size()));
                    size += piece.size();
                }
                State::flush(state);
                Waiter done = [handler = std::move(handler), size](boost::beast::error_code error) mutable {
                    handler(error, error ? 0 : size);
                };
                if (state->has_room()) {
                    boost::asio::post(state->stream.get_executor(),
                                      [done = std::move(done), error = state->failed]() mutable { done(error); });
                } else {
                    state->waiters.push_back(std::move(done));
                }
            },
            token, buffers);
    }

    // One unmasked, unfragmented WebSocket frame with this payload (a
    // server's frame); call `flush` once the frames at hand are taken.
    void take_frame(std::string_view payload, bool binary);
    void flush() { State::flush(state_); }
    // Whether more may be taken now; if not, `waiter` runs once there is
    // room again, or the writing failed (its error).
    bool has_room() const { return state_->has_room(); }
    void when_room(Waiter waiter) { state_->waiters.push_back(std::move(waiter)); }
    // Runs `then` once every byte taken has been written (or the writing failed).
    void after_flush(std::move_only_function<void()> then);

private:
    struct State {
        explicit State(boost::beast::tcp_stream s) : stream(std::move(s)) {}

        void take(std::string_view bytes) {
            if (!failed) pending.append(bytes);
        }
        bool has_room() const { return failed || pending.size() <= backlog_limit; }
        static void flush(const std::shared_ptr<State>& state);
        void release_waiters();

        boost::beast::tcp_stream stream;
        std::string pending;    // taken, not yet handed to the socket
        std::string in_flight;  // being written now
        bool flushing = false;
        boost::beast::error_code failed;
        std::vector<Waiter> waiters;
        std::move_only_function<void()> after_flush;
    };

    std::shared_ptr<State> state_;
};

// Closing a WebSocket over this stream: the bytes still waiting (the close
// frame among them) go out before the socket is shut.
template <class Handler>
void async_teardown(boost::beast::role_type role, CoalescingStream& stream, Handler&& handler) {
    stream.after_flush([role, &stream, handler = std::forward<Handler>(handler)]() mutable {
        boost::beast::websocket::async_teardown(role, stream.next_layer().socket(), std::move(handler));
    });
}

inline void teardown(boost::beast::role_type role, CoalescingStream& stream, boost::beast::error_code& error) {
    boost::beast::websocket::teardown(role, stream.next_layer().socket(), error);
}

}  // namespace plinthwick::backend
