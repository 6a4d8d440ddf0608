#pragma once

#include <gst/gst.h>

#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <string>

#include "calls/track_feed.hpp"
#include "common/json.hpp"

namespace plinthwick::calls {

// Counted use of the machine's audio devices, one count per direction.
// Recording checks for an input device when its first user arrives. Playout
// is one mix of every received audio track, played on the output while
// anyone holds a playout lease; without an output device received audio is
// simply not heard.
class AudioDevices {
public:
    class Lease {
    public:
        Lease(std::shared_ptr<AudioDevices> devices, bool playout) : devices_(std::move(devices)), playout_(playout) {}
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

        const std::shared_ptr<AudioDevices>& devices() const { return devices_; }

    private:
        std::shared_ptr<AudioDevices> devices_;
        bool playout_;
    };

    // One received track's place in the mix; dropping it takes the track out.
    class PlayoutInput {
    public:
        PlayoutInput(std::shared_ptr<AudioDevices> devices, std::shared_ptr<TrackFeed> feed, GstElement* branch,
                     int subscription);
        ~PlayoutInput();
        PlayoutInput(const PlayoutInput&) = delete;
        PlayoutInput& operator=(const PlayoutInput&) = delete;

    private:
        std::shared_ptr<AudioDevices> devices_;
        std::shared_ptr<TrackFeed> feed_;
        GstElement* branch_;  // in the playout pipeline
        int subscription_;
    };

    // `output`: the element that plays the mix ("pulsesink"; tests use a
    // fake sink).
    explicit AudioDevices(std::string output = "pulsesink");
    ~AudioDevices();
    AudioDevices(const AudioDevices&) = delete;
    AudioDevices& operator=(const AudioDevices&) = delete;

    std::expected<std::unique_ptr<Lease>, std::string> acquire(const std::shared_ptr<AudioDevices>& self, bool playout);

    // Mixes a received audio track into the playout.
    std::expected<std::unique_ptr<PlayoutInput>, std::string> play(const std::shared_ptr<AudioDevices>& self,
                                                                   std::shared_ptr<TrackFeed> feed);

    unsigned recording_users() const;
    unsigned playout_users() const;
    // Buffers of the mix the output has taken.
    std::uint64_t buffers_played() const { return buffers_played_; }
    // The diagnostics' audio device object.
    Json diagnostics() const;

private:
    void release(bool playout);
    std::expected<void, std::string> build_playout();
    void remove_input(GstElement* branch);

    mutable std::mutex mutex_;
    unsigned recording_users_ = 0;
    unsigned playout_users_ = 0;
    std::string output_;
    GstElement* playout_ = nullptr;  // mixer to output, built on first use
    GstElement* mixer_ = nullptr;    // owned by `playout_`
    std::atomic<std::uint64_t> buffers_played_{0};
};

using AudioLease = AudioDevices::Lease;

}  // namespace plinthwick::calls
