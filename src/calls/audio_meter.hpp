#pragma once

#include <gst/gst.h>

#include <atomic>
#include <chrono>
#include <expected>
#include <memory>
#include <string>

#include "calls/track_feed.hpp"

namespace plinthwick::calls {

// 0 ... 100 from a level in dBFS: -60 dB and quieter give 0, full scale 100,
// linear in decibels between.
float level_from_db(double db);

// How loud an audio track is, measured by GStreamer's `level` on the track's
// own samples every 100 ms.
class AudioMeter {
public:
    static std::expected<std::unique_ptr<AudioMeter>, std::string> start(std::shared_ptr<TrackFeed> feed);
    ~AudioMeter();
    AudioMeter(const AudioMeter&) = delete;
    AudioMeter& operator=(const AudioMeter&) = delete;

    // The last measured level; 0 when no samples came for 500 ms.
    float level() const;
    // No samples for more than 5 s since the meter started or since the last.
    bool stalled() const;

    struct State;

private:
    AudioMeter(std::shared_ptr<TrackFeed> feed, GstElement* pipeline, std::shared_ptr<State> state, int subscription);

    std::shared_ptr<TrackFeed> feed_;
    GstElement* pipeline_;
    std::shared_ptr<State> state_;
    int subscription_;
};

}  // namespace plinthwick::calls
