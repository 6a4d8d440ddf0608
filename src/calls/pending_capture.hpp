#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "calls/media_track.hpp"
#include "common/json.hpp"

namespace plinthwick::calls {

class Engine;

// A capture command that is still starting. A reset of the engine cancels it,
// so that a capture which finishes after the reset registers nothing; its
// cancel flag doubles as the stop flag of the capture's thread.
class PendingCapture {
public:
    using Producer = std::function<std::expected<Json, std::string>()>;

    explicit PendingCapture(std::shared_ptr<Engine> engine);
    ~PendingCapture();
    PendingCapture(const PendingCapture&) = delete;
    PendingCapture& operator=(const PendingCapture&) = delete;

    const std::string& id() const { return id_; }
    const StopFlag& cancel_flag() const { return cancel_; }

    // "AbortError" once cancelled.
    std::expected<void, std::string> check() const;

    // Runs the producer (which registers the capture's track) under the
    // engine's pending-capture lock, unless the capture was cancelled.
    std::expected<Json, std::string> finish(const Producer& producer);

private:
    std::shared_ptr<Engine> engine_;
    std::string id_;
    StopFlag cancel_;
    bool finished_ = false;
};

}  // namespace plinthwick::calls
