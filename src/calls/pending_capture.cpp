/*
 * Announces a starting capture to the engine under a fresh id and a shared cancel flag, and
 * withdraws it if it is dropped before finishing.
 */
#include "calls/pending_capture.hpp"

#include "calls/engine.hpp"
#include "calls/uuid.hpp"

namespace plinthwick::calls {

PendingCapture::PendingCapture(std::shared_ptr<Engine> engine)
    : engine_(std::move(engine)), id_(random_uuid()), cancel_(std::make_shared<std::atomic<bool>>(false)) {
    engine_->add_pending_capture(id_, cancel_);
}

PendingCapture::~PendingCapture() {
    // Once finished, the flag must stay untouched, because it also stops the capture's running
    // thread.
    if (finished_) return;
    *cancel_ = true;
    engine_->remove_pending_capture(id_);
}

std::expected<void, std::string> PendingCapture::check() const {
    if (*cancel_) return std::unexpected("AbortError");
    return {};
}

std::expected<Json, std::string> PendingCapture::finish(const Producer& producer) {
    auto result = engine_->finish_pending_capture(id_, [&]() -> std::expected<Json, std::string> {
        // Tested again here because a reset may come after the last check().
        if (*cancel_) return std::unexpected("AbortError");
        return producer();
    });
    finished_ = true;
    return result;
}

}  // namespace plinthwick::calls
