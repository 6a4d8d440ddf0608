#pragma once

#include <gst/gst.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "calls/track_feed.hpp"

namespace plinthwick::calls {

// The newest still image of a video track, as JPEG, for the page to fetch.
// Frames are converted and encoded by a small GStreamer pipeline of their
// own (never on the command runtime), at most one per 66 ms, fitted within
// 3840 x 2160; and only while someone keeps asking for the image.
class VideoPreview {
public:
    static std::expected<std::unique_ptr<VideoPreview>, std::string> start(std::shared_ptr<TrackFeed> feed);
    ~VideoPreview();
    VideoPreview(const VideoPreview&) = delete;
    VideoPreview& operator=(const VideoPreview&) = delete;

    // The newest image (empty before the first), and a note that someone
    // is looking.
    std::vector<std::uint8_t> image();

    struct State;

private:
    VideoPreview(std::shared_ptr<TrackFeed> feed, GstElement* pipeline, std::shared_ptr<State> state, int subscription);

    std::shared_ptr<TrackFeed> feed_;
    GstElement* pipeline_;
    std::shared_ptr<State> state_;
    int subscription_;
};

}  // namespace plinthwick::calls
