// Figures for the call engine, run on demand:
//   1. time from native_peer_open to "connected" for two loopback peers;
//   2. process CPU per wall second for one 640x360 VP8 + Opus send and
//      receive, through the engine and through plain GStreamer elements.
#include <gst/gst.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "test_support.hpp"

using namespace plinthwick;
using namespace plinthwick::calls;
using Clock = std::chrono::steady_clock;

namespace {

double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](timeval t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

Json sdp(NativeCalls& calls, const std::string& id, const std::string& operation, Json remote = nullptr) {
    auto result = testing::peer_sdp(calls, {{"id", id}, {"operation", operation}, {"sdp", remote}, {"gather", true}});
    if (!result) {
        std::fprintf(stderr, "%s: %s\n", operation.c_str(), result.error().message.c_str());
        std::exit(1);
    }
    return std::get<Json>(*result);
}

// Opens a, sending test video and audio, and b; negotiates; answers the ms
// until both report "connected".
double connect_pair(NativeCalls& calls, bool with_media) {
    auto a_events = std::make_shared<testing::RecordingChannel>();
    auto b_events = std::make_shared<testing::RecordingChannel>();
    std::vector<std::string> tracks;
    if (with_media)
        for (auto kind : {SourceKind::TestVideo, SourceKind::TestAudio})
            tracks.push_back((*calls.engine()->open_local_track(SourceSpec{kind}))["id"]);
    auto started = Clock::now();
    calls.native_peer_open({{"id", "a"}, {"iceServers", Json::array()}}, a_events);
    calls.native_peer_open({{"id", "b"}, {"iceServers", Json::array()}}, b_events);
    for (const auto& id : tracks) (void)testing::slot_added(calls, "a", id, id);
    if (!with_media) calls.native_peer_data({{"id", "a"}, {"operation", "open"}});
    auto offer = sdp(calls, "a", "offer");
    sdp(calls, "b", "remote", offer);
    auto answer = sdp(calls, "b", "answer");
    sdp(calls, "a", "remote", answer);
    a_events->wait_for_type("connection", "connected");
    b_events->wait_for_type("connection", "connected");
    return std::chrono::duration<double, std::milli>(Clock::now() - started).count();
}

double cpu_per_second(const std::function<void()>& run_for) {
    auto cpu = cpu_seconds();
    auto wall = Clock::now();
    run_for();
    return (cpu_seconds() - cpu) / std::chrono::duration<double>(Clock::now() - wall).count();
}

void plain_pipeline(int seconds) {
    auto pipeline = gst_parse_launch(
        "videotestsrc is-live=true pattern=smpte ! video/x-raw,format=I420,width=640,height=360,framerate=30/1 "
        "! vp8enc deadline=1 cpu-used=8 end-usage=cbr target-bitrate=1200000 keyframe-max-dist=120 "
        "! rtpvp8pay pt=96 mtu=1200 ! rtpjitterbuffer ! rtpvp8depay ! vp8dec ! videoconvert "
        "! video/x-raw,format=I420 ! fakesink sync=false "
        "audiotestsrc is-live=true wave=sine samplesperbuffer=480 "
        "! audio/x-raw,format=S16LE,rate=48000,channels=1 ! opusenc bitrate=48000 ! rtpopuspay pt=111 "
        "! rtpjitterbuffer ! rtpopusdepay ! opusdec ! audioconvert ! audioresample ! fakesink sync=false",
        nullptr);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    NativeCalls calls{Engine::create(std::make_shared<testing::RecordingSink>(), EngineOptions{{"127.0.0.1"}})};
    std::vector<double> times;
    for (int run = 0; run < 10; ++run) {
        times.push_back(connect_pair(calls, false));
        calls.close_all();
    }
    auto first = times.front();
    std::sort(times.begin() + 1, times.end());
    std::printf("open -> connected, data-only pair: first %.1f ms; next 9: min %.1f median %.1f max %.1f ms\n", first,
                times[1], times[5], times.back());
    times.clear();
    for (int run = 0; run < 5; ++run) {
        times.push_back(connect_pair(calls, true));
        calls.close_all();
    }
    std::sort(times.begin(), times.end());
    std::printf("open -> connected, VP8+Opus pair: min %.1f median %.1f max %.1f ms\n", times.front(), times[2],
                times.back());

    auto engine_cpu = cpu_per_second([&] {
        connect_pair(calls, true);
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        calls.close_all();
    });
    auto plain_cpu = cpu_per_second([&] { plain_pipeline(seconds); });
    std::printf("CPU per second, 640x360 VP8 + Opus send and receive over %d s: engine %.3f, plain GStreamer %.3f\n",
                seconds, engine_cpu, plain_cpu);
    return 0;
}
