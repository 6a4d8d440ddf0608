#pragma once

#include <boost/asio/async_result.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/buffers_range.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/teardown.hpp>

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plinthwick::backend {

// A socket whose writes are gathered: what is taken while an earlier write
// is still on its way leaves with the next one, in one system call. Its
// owner may also hand it whole WebSocket frames of its own (`take_frame`)
// beside those the WebSocket layer writes through it (the handshake and
// control frames): each write is taken whole, so frames never interleave.
// A realtime socket with many frames queued sends them in a few writes
// instead of one call each, and a frame shared by many sockets is not
// copied for each. Writes complete as soon as they are taken, unless more
// than `backlog_limit` bytes wait already: a slow client still holds its
// writers back. Used from the socket's executor only.
class CoalescingStream {
public:
    using executor_type = boost::beast::tcp_stream::executor_type;
    using Waiter = std::move_only_function<void(boost::beast::error_code)>;
    static constexpr std::size_t backlog_limit = 64 * 1024;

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
                std::string bytes;
                for (auto piece : boost::beast::buffers_range_ref(data))
                    bytes.append(static_cast<const char*>(piece.data()), piece.size());
                std::size_t size = bytes.size();
                state->take({}, 0, nullptr, std::move(bytes));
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

    // One unmasked, unfragmented WebSocket frame (a server's) with this
    // payload, which `owner` keeps alive until it is written; call `flush`
    // once the frames at hand are taken.
    void take_frame(std::shared_ptr<const void> owner, std::string_view payload, bool binary);
    void flush() { State::flush(state_); }
    // Whether more may be taken now; if not, `waiter` runs once there is
    // room again, or the writing failed (its error).
    bool has_room() const { return state_->has_room(); }
    void when_room(Waiter waiter) { state_->waiters.push_back(std::move(waiter)); }
    // Runs `then` once every byte taken has been written (or the writing failed).
    void after_flush(std::move_only_function<void()> then);

private:
    // A frame's head and payload: the owner's bytes, or its own (`bytes`).
    struct Piece {
        std::array<char, 10> head{};
        std::size_t head_size = 0;
        std::shared_ptr<const void> owner;
        std::string_view payload;
        std::string bytes;
        bool owns_bytes = false;
    };

    struct State {
        explicit State(boost::beast::tcp_stream s) : stream(std::move(s)) {}

        void take(const std::array<char, 10>& head, std::size_t head_size, std::shared_ptr<const void> owner,
                  std::string_view payload);
        void take(const std::array<char, 10>& head, std::size_t head_size, std::nullptr_t, std::string bytes);
        bool has_room() const { return failed || pending_bytes <= backlog_limit; }
        static void flush(const std::shared_ptr<State>& state);
        void release_waiters();

        boost::beast::tcp_stream stream;
        std::vector<Piece> pending;  // taken, not yet handed to the socket
        std::size_t pending_bytes = 0;
        std::vector<Piece> in_flight;  // being written now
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
