#pragma once
// Pieces the call benchmarks share: process CPU, SDP steps, the previews the
// page polls, and plain GStreamer pipelines doing one participant's media
// work without the engine.
#include <gst/gst.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "test_support.hpp"

namespace plinthwick::calls::bench {

using Clock = std::chrono::steady_clock;

constexpr int kVideoWidth = 1280;
constexpr int kVideoHeight = 720;

inline double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](timeval t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Process CPU seconds per wall second while `run_for` runs.
inline double cpu_per_second(const std::function<void()>& run_for) {
    auto cpu = cpu_seconds();
    auto wall = Clock::now();
    run_for();
    return (cpu_seconds() - cpu) / std::chrono::duration<double>(Clock::now() - wall).count();
}

inline double milliseconds_since(Clock::time_point started) {
    return std::chrono::duration<double, std::milli>(Clock::now() - started).count();
}

// One SDP step of a peer; a failure ends the benchmark.
inline Json sdp(NativeCalls& calls, const std::string& id, const std::string& operation, Json remote = nullptr,
                bool gather = true) {
    auto result = testing::peer_sdp(calls, {{"id", id}, {"operation", operation}, {"sdp", remote}, {"gather", gather}});
    if (!result) {
        std::fprintf(stderr, "%s %s: %s\n", id.c_str(), operation.c_str(), result.error().message.c_str());
        std::exit(1);
    }
    return std::get<Json>(*result);
}

// A 1280x720 test camera and a test microphone, registered in the engine: their ids.
inline std::vector<std::string> open_camera_and_microphone(NativeCalls& calls) {
    std::vector<std::string> ids;
    for (auto kind : {SourceKind::TestVideo, SourceKind::TestAudio}) {
        SourceSpec spec{kind};
        spec.width = kVideoWidth;
        spec.height = kVideoHeight;
        auto opened = calls.engine()->open_local_track(spec);
        if (!opened) {
            std::fprintf(stderr, "test source: %s\n", opened.error().c_str());
            std::exit(1);
        }
        ids.push_back((*opened)["id"]);
    }
    return ids;
}

// What the page does while a call shows: a still image of every video track
// about ten times a second.
inline void preview_videos(NativeCalls& calls, const std::atomic<bool>& stop) {
    while (!stop) {
        for (const auto& id : calls.engine()->track_ids()) {
            auto feed = calls.engine()->track(id);
            if (feed && (*feed)->kind() == "video") (void)calls.native_media_frame({{"id", id}});
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// One participant's media work in one pipeline: the camera previewed,
// encoded and packetised once, and for each of `receivers` other people
// their video depacketised, decoded and previewed, their audio decoded and
// played on a sink that keeps time, as the engine's playout does. The
// packets sent stand in for those received (the same sizes and rates). The
// encoder is set as the engine's senders set theirs.
inline std::string plain_participant(int receivers) {
    const std::string preview =
        "videorate ! video/x-raw,framerate=15/1 ! videoconvert ! jpegenc quality=85 ! fakesink sync=false";
    auto video_in = [&](int i) {
        auto name = "received" + std::to_string(i);
        return "rtpjitterbuffer ! rtpvp8depay ! vp8dec ! tee name=" + name + " ! queue ! fakesink sync=false " + name +
               ". ! queue ! " + preview;
    };
    const std::string audio_in =
        "rtpjitterbuffer ! rtpopusdepay ! opusdec ! audioconvert ! audioresample ! fakesink sync=true";
    auto fan_out = [&](const std::string& tee, const std::function<std::string(int)>& branch) {
        if (receivers == 1) return " ! " + branch(0);
        std::string text = " ! tee name=" + tee;
        for (int i = 0; i < receivers; ++i) text += " " + tee + ". ! queue ! " + branch(i);
        return text;
    };
    return "videotestsrc is-live=true pattern=smpte ! video/x-raw,format=I420,width=" + std::to_string(kVideoWidth) +
           ",height=" + std::to_string(kVideoHeight) + ",framerate=30/1 ! tee name=sent sent. ! queue ! " + preview +
           " sent. ! queue ! vp8enc deadline=1 cpu-used=8 end-usage=cbr target-bitrate=1200000 "
           "keyframe-max-dist=120 ! rtpvp8pay pt=96 mtu=1200" +
           fan_out("rtp", video_in) +
           " audiotestsrc is-live=true wave=sine samplesperbuffer=480 "
           "! audio/x-raw,format=S16LE,rate=48000,channels=1 ! opusenc bitrate=48000 ! rtpopuspay pt=111" +
           fan_out("rtpaudio", [&](int) { return audio_in; });
}

// Runs `participants` plain participant pipelines side by side for `seconds`.
inline void run_plain(int participants, int receivers, int seconds) {
    std::vector<GstElement*> pipelines;
    for (int i = 0; i < participants; ++i) {
        GError* error = nullptr;
        auto pipeline = gst_parse_launch(plain_participant(receivers).c_str(), &error);
        if (!pipeline) {
            std::fprintf(stderr, "plain pipeline: %s\n", error ? error->message : "not built");
            std::exit(1);
        }
        gst_element_set_state(pipeline, GST_STATE_PLAYING);
        pipelines.push_back(pipeline);
    }
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    for (auto pipeline : pipelines) {
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
    }
}

}  // namespace plinthwick::calls::bench
