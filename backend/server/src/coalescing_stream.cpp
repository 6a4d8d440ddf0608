/*
 * Queues outgoing pieces for one socket and writes them in batches, with one write under way at a
 * time. Both take overloads append to pending; flush moves the whole queue to in_flight and starts
 * the write, and its completion handler flushes whatever gathered meanwhile. The first write error
 * is kept in failed: from then on new pieces are dropped, no write starts, and waiters are resumed
 * with that error.
 */
#include "coalescing_stream.hpp"

#include <boost/asio/write.hpp>

namespace plinthwick::backend {

// Only queues the frame; nothing is sent until flush is called. A 300-byte text payload gets the
// four head bytes 0x81, 126, 1, 44, as 300 is 1 * 256 + 44.
void CoalescingStream::take_frame(std::shared_ptr<const void> owner, std::string_view payload, bool binary) {
    // RFC 6455 5.2: FIN and the opcode, then the length in 7, 16 or 64 bits;
    // a server's frames carry no mask.
    std::array<char, 10> head{};
    std::uint64_t size = payload.size();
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
        // Most significant byte first: the shift falls from 56 to 0.
        for (int i = 0; i < 8; ++i) head[2 + i] = static_cast<char>(size >> (56 - 8 * i));
        used = 10;
    }
    state_->take(head, used, std::move(owner), payload);
}

// Looks only at the write under way, so flush must come first for queued pieces to be waited for.
// There is one slot: a second call before the first has run replaces it.
void CoalescingStream::after_flush(std::move_only_function<void()> then) {
    if (!state_->flushing) return then();
    state_->after_flush = std::move(then);
}

void CoalescingStream::State::take(const std::array<char, 10>& head, std::size_t head_size,
                                   std::shared_ptr<const void> owner, std::string_view payload) {
    if (failed) return;
    pending_bytes += head_size + payload.size();
    pending.push_back({head, head_size, std::move(owner), payload, {}});
}

void CoalescingStream::State::take(const std::array<char, 10>& head, std::size_t head_size, std::nullptr_t,
                                   std::string bytes) {
    if (failed) return;
    pending_bytes += head_size + bytes.size();
    // The payload view stays empty here, since a view into bytes could dangle when the piece moves
    // as the vector grows; flush makes it once the pieces stay put.
    pending.push_back({head, head_size, nullptr, {}, std::move(bytes), true});
}

void CoalescingStream::State::flush(const std::shared_ptr<State>& state) {
    if (state->flushing || state->pending.empty() || state->failed) return;
    state->flushing = true;
    state->in_flight.swap(state->pending);
    state->pending.clear();
    // Bytes in flight no longer count towards the backlog limit.
    state->pending_bytes = 0;
    std::vector<boost::asio::const_buffer> buffers;
    buffers.reserve(2 * state->in_flight.size());
    for (const Piece& piece : state->in_flight) {
        if (piece.head_size) buffers.emplace_back(piece.head.data(), piece.head_size);
        std::string_view payload = piece.owns_bytes ? std::string_view(piece.bytes) : piece.payload;
        if (!payload.empty()) buffers.emplace_back(payload.data(), payload.size());
    }
    // The buffers point into in_flight, which nobody touches until this handler clears it; the
    // captured state keeps it alive. The error is stored before the nested flush so that a failed
    // socket gets no further write, and after_flush runs only if that flush started none.
    boost::asio::async_write(state->stream, buffers, [state](boost::beast::error_code error, std::size_t) {
        state->in_flight.clear();
        state->flushing = false;
        if (error) state->failed = error;
        flush(state);
        if (!state->flushing && state->after_flush) std::exchange(state->after_flush, {})();
        state->release_waiters();
    });
    // Waiters held back resume once their bytes are the ones on their way.
    state->release_waiters();
}

void CoalescingStream::State::release_waiters() {
    // A failure counts as room, so waiters are not left hanging on a dead socket.
    if (waiters.empty() || !has_room()) return;
    // Run later, never inside the write that made the room.
    for (auto& waiter : std::exchange(waiters, {}))
        boost::asio::post(stream.get_executor(),
                          [waiter = std::move(waiter), error = failed]() mutable { waiter(error); });
}

}  // namespace plinthwick::backend
