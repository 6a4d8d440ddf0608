#pragma once

#include <gst/gst.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace plinthwick::calls {

// Fans the raw samples of one track out to whatever consumes it (peer
// senders, previews, meters). A disabled track goes on feeding its consumers
// with black frames or silence, as a muted WebRTC track does.
class TrackFeed {
public:
    using Consumer = std::function<void(GstSample*)>;

    explicit TrackFeed(std::string kind) : kind_(std::move(kind)) {}

    const std::string& kind() const { return kind_; }

    int subscribe(Consumer consumer);
    // Returns once the consumer is no longer running and will not run again.
    void unsubscribe(int id);

    void publish(GstSample* sample);

    void set_enabled(bool enabled) { enabled_ = enabled; }
    bool enabled() const { return enabled_; }
    std::uint64_t samples_published() const { return published_; }

private:
    std::string kind_;
    std::atomic<bool> enabled_{true};
    std::atomic<std::uint64_t> published_{0};
    std::mutex mutex_;
    std::map<int, Consumer> consumers_;
    int next_id_ = 1;
};

}  // namespace plinthwick::calls
