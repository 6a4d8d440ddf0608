// Figures for the call engine, run on demand:
//   1. time from native_peer_open to "connected" for two loopback peers;
//   2. process CPU per wall second for one 1280x720 VP8 + Opus send and
//      receive with the received audio played and both videos previewed,
//      through the engine and through plain GStreamer elements doing the
//      same encode, decode, playout and JPEG previews; their ratio (aim:
//      at most 1.3).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "bench_support.hpp"

using namespace plinthwick;
using namespace plinthwick::calls;
using namespace plinthwick::calls::bench;

namespace {

// Opens a, sending test video and audio, and b; negotiates; answers the ms
// until both report "connected".
double connect_pair(NativeCalls& calls, bool with_media) {
    auto a_events = std::make_shared<testing::RecordingChannel>();
    auto b_events = std::make_shared<testing::RecordingChannel>();
    std::vector<std::string> tracks;
    if (with_media) tracks = open_camera_and_microphone(calls);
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

}  // namespace

int main(int argc, char** argv) {
    int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    EngineOptions options{{"127.0.0.1"}};
    options.audio_output = "fakesink";  // played in time, on no device
    NativeCalls calls{Engine::create(std::make_shared<testing::RecordingSink>(), options)};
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
        std::atomic<bool> stop = false;
        std::thread previews([&] { preview_videos(calls, stop); });
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        stop = true;
        previews.join();
        calls.close_all();
    });
    auto plain_cpu = cpu_per_second([&] { run_plain(1, 1, seconds); });
    std::printf(
        "CPU per second, %dx%d VP8 + Opus send and receive with playout and previews over %d s: engine %.3f, "
        "plain GStreamer %.3f, ratio %.2f (aim: at most 1.3)\n",
        kVideoWidth, kVideoHeight, seconds, engine_cpu, plain_cpu, engine_cpu / plain_cpu);
    return 0;
}
