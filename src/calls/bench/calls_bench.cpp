// Figures for the call engine, run on demand:
//   1. time from native_peer_open to "connected" for two loopback peers;
//   2. process CPU per wall second for one 1280x720 VP8 + Opus send and
//      receive with the received audio played and both videos previewed,
//      through the engine and through plain GStreamer elements doing the
//      same encode, decode, playout and JPEG previews; their ratio (aim:
//      at most 1.3).
#include <gst/gst.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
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

constexpr int kVideoWidth = 1280;
constexpr int kVideoHeight = 720;

// Opens a, sending test video and audio, and b; negotiates; answers the ms
// until both report "connected".
double connect_pair(NativeCalls& calls, bool with_media) {
    auto a_events = std::make_shared<testing::RecordingChannel>();
    auto b_events = std::make_shared<testing::RecordingChannel>();
    std::vector<std::string> tracks;
    if (with_media)
        for (auto kind : {SourceKind::TestVideo, SourceKind::TestAudio}) {
            SourceSpec spec{kind};
            spec.width = kVideoWidth;
            spec.height = kVideoHeight;
            tracks.push_back((*calls.engine()->open_local_track(spec))["id"]);
        }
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

// What the page does while a call shows: a still image of every video track
// about ten times a second.
void preview_videos(NativeCalls& calls, const std::atomic<bool>& stop) {
    while (!stop) {
        for (const auto& id : calls.engine()->track_ids()) {
            auto feed = calls.engine()->track(id);
            if (feed && (*feed)->kind() == "video") (void)calls.native_media_frame({{"id", id}});
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// The same media work in one pipeline: the sent video previewed, encoded,
// packetised, decoded and previewed again; the audio encoded, decoded and
// played on a sink that keeps time, as the engine's playout does.
void plain_pipeline(int seconds) {
    const std::string preview =
        "videorate ! video/x-raw,framerate=15/1 ! videoconvert "
        "! jpegenc quality=85 ! fakesink sync=false";
    const std::string description =
        "videotestsrc is-live=true pattern=smpte ! video/x-raw,format=I420,width=" + std::to_string(kVideoWidth) +
        ",height=" + std::to_string(kVideoHeight) + ",framerate=30/1 ! tee name=sent ! queue " +
        "! vp8enc deadline=1 cpu-used=8 end-usage=cbr target-bitrate=2500000 keyframe-max-dist=120 "
        "! rtpvp8pay pt=96 mtu=1200 ! rtpjitterbuffer ! rtpvp8depay ! vp8dec ! tee name=received ! queue "
        "! fakesink sync=false "
        "sent. ! queue ! " +
        preview + " received. ! queue ! " + preview +
        " audiotestsrc is-live=true wave=sine samplesperbuffer=480 "
        "! audio/x-raw,format=S16LE,rate=48000,channels=1 ! opusenc bitrate=48000 ! rtpopuspay pt=111 "
        "! rtpjitterbuffer ! rtpopusdepay ! opusdec ! audioconvert ! audioresample ! fakesink sync=true";
    GError* error = nullptr;
    auto pipeline = gst_parse_launch(description.c_str(), &error);
    if (!pipeline) {
        std::fprintf(stderr, "plain pipeline: %s\n", error ? error->message : "not built");
        std::exit(1);
    }
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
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
    auto plain_cpu = cpu_per_second([&] { plain_pipeline(seconds); });
    std::printf(
        "CPU per second, %dx%d VP8 + Opus send and receive with playout and previews over %d s: engine %.3f, "
        "plain GStreamer %.3f, ratio %.2f (aim: at most 1.3)\n",
        kVideoWidth, kVideoHeight, seconds, engine_cpu, plain_cpu, engine_cpu / plain_cpu);
    return 0;
}
