#include "coalescing_stream.hpp"

#include <array>

namespace plinthwick::backend {

void CoalescingStream::take_frame(std::string_view payload, bool binary) {
    // RFC 6455 5.2: FIN and the opcode, then the length in 7, 16 or 64 bits;
    // a server's frames carry no mask.
    std::array<char, 10> head{};
    std::size_t size = payload.size();
    std::size_t used = 2;
    head[0] = static_cast<char>(0x80 | (binary ? 0x2 : 0x1));
    if (size < 126) {
        head[1] = static_cast<char>(size);
    } else if (size <= 0xffff) {
        head[1] = 126;
        head[2] = static_cast<char>(size >> 8);
        head[3] = static_cast<char>(size);
        used = 4;
    } else {
        head[1] = 127;
        for (int i = 0; i < 8; ++i) head[2 + i] = static_cast<char>(static_cast<std::uint64_t>(size) >> (56 - 8 * i));
        used = 10;
    }
    state_->take(std::string_view(head.data(), used));
    state_->take(payload);
}

void CoalescingStream::after_flush(std::move_only_function<void()> then) {
    if (!state_->flushing) return then();
    state_->after_flush = std::move(then);
}

void CoalescingStream::State::flush(const std::shared_ptr<State>& state) {
    if (state->flushing || state->pending.empty() || state->failed) return;
    state->flushing = true;
    state->in_flight.swap(state->pending);
    state->pending.clear();
    boost::asio::async_write(state->stream, boost::asio::buffer(state->in_flight),
                             [state](boost::beast::error_code error, std::size_t) {
                                 // A burst's buffer is not kept: 500 idle sockets would hold 500 of them.
                                 if (state->in_flight.capacity() > 2 * backlog_limit)
                                     std::string().swap(state->in_flight);
                                 else
                                     state->in_flight.clear();
                                 state->flushing = false;
                                 if (error) state->failed = error;
                                 flush(state);
                                 if (!state->flushing && state->after_flush)
                                     std::exchange(state->after_flush, {})();
                                 state->release_waiters();
                             });
    // Waiters held back resume once their bytes are the ones on their way.
    state->release_waiters();
}

void CoalescingStream::State::release_waiters() {
    if (waiters.empty() || !has_room()) return;
    // Run later, never inside the write that made the room.
    for (auto& waiter : std::exchange(waiters, {}))
        boost::asio::post(stream.get_executor(), [waiter = std::move(waiter), error = failed]() mutable { waiter(error); });
}

}  // namespace plinthwick::backend
