// What calls cost through the engine, run on demand (as root: it runs itself
// again in a private network namespace with a Janus of its own):
//   1. set-up: from the callee's acceptance (the caller's offer, the
//      callee's answer) to the first remote video frame and audio buffer
//      the callee's engine hands on, on loopback (aim: under 1.5 s);
//   2. CPU per participant of a direct call (each sends a 1280x720 VP8 +
//      Opus camera and microphone and receives the other's, audio played,
//      every video previewed) against plain GStreamer pipelines doing the
//      same encode, decode, playout and previews, in the same run;
//   3. the same for a group call of three through Janus's VideoRoom: each
//      publishes once and receives the other two.
// The aim for both CPU figures: at most 1.3 times the plain pipelines'.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>

#include "bench_support.hpp"
#include "janus_fixture.hpp"

using namespace plinthwick;
using namespace plinthwick::calls;
using namespace plinthwick::calls::bench;
using testing::JanusClient;
using testing::RecordingChannel;

namespace {

// Marks the second run of this program, the one inside the namespace. main() sets it in the
// command it starts and checks only that it exists.
constexpr const char* kInsideNamespace = "PLINTHWICK_CALLS_NETNS";
constexpr std::uint64_t kRoom = 4343;

// Being noreturn lets callers such as need() go on as if the check had passed, without an else
// branch.
[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "call cost bench: %s\n", what.c_str());
    std::exit(1);
}

// Unwraps a result or ends the benchmark with the step's name and error. For expected<void> the
// return is compiled out, since there is no value to move.
template <typename T>
T need(std::expected<T, std::string> value, const std::string& what) {
    if (!value) fail(what + ": " + value.error());
    if constexpr (!std::is_void_v<T>) return std::move(*value);
}

// Received tracks announced on a peer's channel: kind -> ids.
std::multimap<std::string, std::string> received_tracks(const RecordingChannel& events) {
    // A multimap, because one peer can receive several tracks of a kind: a subscriber in the group
    // call gets two videos and two audios.
    std::multimap<std::string, std::string> tracks;
    for (const auto& message : events.messages())
        if (message.value("type", "") == "track") tracks.emplace(message["track"]["kind"], message["track"]["id"]);
    return tracks;
}

// Waits until the track `id` handed on at least `samples` buffers.
bool flowing(NativeCalls& calls, const std::string& id, std::uint64_t samples = 1) {
    return testing::eventually(
        [&] {
            // Looked up afresh at each poll; a track the engine does not know yet counts as not
            // flowing, not as an error.
            auto feed = calls.engine()->track(id);
            return feed && (*feed)->samples_published() >= samples;
        },
        std::chrono::seconds(30));
}

void open_peer(NativeCalls& calls, const std::string& id, std::shared_ptr<RecordingChannel> events, bool sfu) {
    if (!calls.native_peer_open({{"id", id}, {"iceServers", Json::array()}, {"sfu", sfu}}, std::move(events)))
        fail("cannot open peer " + id);
}

// ---- 1. set-up -------------------------------------------------------------

struct SetUp {
    double video_ms;
    double audio_ms;
};

// The caller's camera and microphone are captured while it rings, and both
// peers are open; the clock starts as the callee accepts.
SetUp direct_set_up(NativeCalls& calls) {
    auto tracks = open_camera_and_microphone(calls);
    auto caller_events = std::make_shared<RecordingChannel>();
    auto callee_events = std::make_shared<RecordingChannel>();
    open_peer(calls, "caller", caller_events, false);
    open_peer(calls, "callee", callee_events, false);
    auto accepted = Clock::now();
    // The tracks are added before the offer is made, so that the offer describes them. The four
    // SDP steps then depend on each other: the callee can answer only once it holds the offer, and
    // the caller needs that answer.
    for (const auto& id : tracks) (void)testing::slot_added(calls, "caller", id, id);
    auto offer = sdp(calls, "caller", "offer");
    sdp(calls, "callee", "remote", offer);
    auto answer = sdp(calls, "callee", "answer");
    sdp(calls, "caller", "remote", answer);
    // Track events arrive on the callee's channel in their own time. Two are expected, one video
    // and one audio, and the loop below times exactly these.
    if (!testing::eventually([&] { return received_tracks(*callee_events).size() == 2; }, std::chrono::seconds(30)))
        fail("the callee received no tracks");
    // Both tracks are watched together, each timed at its first buffer.
    std::optional<double> video, audio;
    auto tracks_received = received_tracks(*callee_events);
    while (!video || !audio) {
        for (const auto& [kind, id] : tracks_received) {
            // Picks the slot for this track's kind; once filled, it is not overwritten by later
            // polls, so it keeps the first time seen.
            auto& first = kind == "video" ? video : audio;
            auto feed = calls.engine()->track(id);
            if (!first && feed && (*feed)->samples_published() > 0) first = milliseconds_since(accepted);
        }
        // The 30 seconds count from the acceptance, so they include the negotiation above.
        if (milliseconds_since(accepted) > 30'000) fail("no media reached the callee");
        // Polling every millisecond limits how finely the times are measured, which is small
        // against an aim of 1,500 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The next run opens peers under the same two names, so this run's calls are closed first.
    calls.close_all();
    return {*video, *audio};
}

// ---- 2. a direct call --------------------------------------------------------

// One direction of a direct call: `from` sends its camera and microphone to `to`.
void connect_direction(NativeCalls& calls, const std::string& from, const std::string& to) {
    auto tracks = open_camera_and_microphone(calls);
    auto from_events = std::make_shared<RecordingChannel>();
    auto to_events = std::make_shared<RecordingChannel>();
    open_peer(calls, from, from_events, false);
    open_peer(calls, to, to_events, false);
    for (const auto& id : tracks) (void)testing::slot_added(calls, from, id, id);
    auto offer = sdp(calls, from, "offer");
    sdp(calls, to, "remote", offer);
    auto answer = sdp(calls, to, "answer");
    sdp(calls, from, "remote", answer);
    if (!from_events->wait_for_type("connection", "connected", std::chrono::seconds(30)) ||
        !to_events->wait_for_type("connection", "connected", std::chrono::seconds(30)))
        fail("a direct call's peers did not connect");
    // Connected peers may not have media yet. Waiting for ten buffers per track keeps the start of
    // the stream out of the CPU measurement that follows.
    for (const auto& [kind, id] : received_tracks(*to_events))
        if (!flowing(calls, id, 10)) fail("no " + kind + " flows in the direct call");
}

// CPU seconds per second for the whole process, so the figure covers all participants and the
// preview thread; report() divides it. The thread uses `stop` by reference and is joined before
// that goes out of scope.
double measured_with_previews(NativeCalls& calls, int seconds) {
    return cpu_per_second([&] {
        std::atomic<bool> stop = false;
        std::thread previews([&] { preview_videos(calls, stop); });
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        stop = true;
        previews.join();
    });
}

// ---- 3. a group of three through Janus --------------------------------------------

bool from_handle(const Json& event, std::uint64_t handle) {
    return event.value("sender", std::uint64_t{0}) == handle;
}

std::string videoroom_event(const Json& event) {
    // An event that carries no plugin data gives an empty string, which matches none of the names
    // waited for.
    return event.value("/plugindata/data/videoroom"_json_pointer, std::string());
}

// What a publisher leaves for the others: subscribers name its `feed`, the id the room gave it on
// joining, to ask for its media.
struct Publisher {
    std::uint64_t handle = 0;
    std::uint64_t feed = 0;
};

// Takes one person through attach, join, offer and answer until Janus receives their video. Person
// 0 also creates the room, so they must be published first.
Publisher publish(NativeCalls& calls, JanusClient& janus, int person) {
    Publisher published;
    published.handle = need(janus.attach("janus.plugin.videoroom"), "attach");
    auto handle = published.handle;
    if (person == 0)
        need(janus.message(handle, {{"request", "create"},
                                    {"room", kRoom},
                                    {"publishers", 6},
                                    {"audiocodec", "opus"},
                                    {"videocodec", "vp8"},
                                    {"bitrate", 2'500'000}}),
             "create room");
    need(janus.message(handle, {{"request", "join"}, {"ptype", "publisher"}, {"room", kRoom}}), "join");
    // The reply to the join request does not carry the outcome; that comes later as a "joined"
    // event on this handle, with the feed id in it.
    auto joined =
        need(janus.wait_event([&](const Json& e) { return from_handle(e, handle) && videoroom_event(e) == "joined"; }),
             "joined");
    published.feed = joined["plugindata"]["data"]["id"].get<std::uint64_t>();

    auto id = "pub" + std::to_string(person);
    auto events = std::make_shared<RecordingChannel>();
    open_peer(calls, id, events, true);
    for (const auto& track : open_camera_and_microphone(calls)) (void)testing::slot_added(calls, id, track, track);
    auto offer = sdp(calls, id, "offer");
    // Trickle is off because the offer is made with gathering on and no candidates are sent
    // separately afterwards.
    need(janus.message(handle, {{"request", "publish"}, {"audio", true}, {"video", true}},
                       {{"type", "offer"}, {"sdp", offer["sdp"]}, {"trickle", false}}),
         "publish");
    auto answered = need(janus.wait_event([&](const Json& e) { return from_handle(e, handle) && e.contains("jsep"); }),
                         "publish answer");
    sdp(calls, id, "remote", answered["jsep"], false);
    if (!events->wait_for_type("connection", "connected", std::chrono::seconds(30))) fail(id + " did not connect");
    // A connected peer does not prove that media arrives. This waits for Janus's own report of
    // incoming video, so that subscribers join a feed that is already running.
    need(janus.wait_event(
             [&](const Json& e) {
                 return from_handle(e, handle) && e.value("janus", "") == "media" && e.value("type", "") == "video" &&
                        e.value("receiving", false);
             },
             std::chrono::seconds(30)),
         "Janus receiving " + id);
    return published;
}

// `person` subscribes to every other publisher's feed with one SFU peer.
void subscribe(NativeCalls& calls, JanusClient& janus, int person, const std::vector<Publisher>& publishers) {
    auto handle = need(janus.attach("janus.plugin.videoroom"), "attach");
    Json streams = Json::array();
    // With three publishers, person 0 asks for the feeds of 1 and 2: two streams on a single peer.
    for (int other = 0; other < static_cast<int>(publishers.size()); ++other)
        if (other != person) streams.push_back({{"feed", publishers[other].feed}});
    need(janus.message(handle, {{"request", "join"}, {"ptype", "subscriber"}, {"room", kRoom}, {"streams", streams}}),
         "subscribe");
    // The roles are turned round compared with publishing: Janus makes the offer, sent with the
    // "attached" event, and the peer applies it and then answers.
    auto attached = need(janus.wait_event([&](const Json& e) {
        return from_handle(e, handle) && videoroom_event(e) == "attached" && e.contains("jsep");
    }),
                         "attached");
    auto id = "sub" + std::to_string(person);
    auto events = std::make_shared<RecordingChannel>();
    open_peer(calls, id, events, true);
    sdp(calls, id, "remote", attached["jsep"], false);
    auto answer = sdp(calls, id, "answer");
    need(janus.message(handle, {{"request", "start"}, {"room", kRoom}}, {{"type", "answer"}, {"sdp", answer["sdp"]}}),
         "start");
    if (!events->wait_for_type("connection", "connected", std::chrono::seconds(30))) fail(id + " did not connect");
    auto tracks = received_tracks(*events);
    // Each feed brings one audio and one video track, so two streams must give four tracks.
    if (tracks.size() != 2 * streams.size()) fail(id + " was offered " + std::to_string(tracks.size()) + " tracks");
    for (const auto& [kind, track] : tracks)
        if (!flowing(calls, track, 10)) fail("no " + kind + " reaches " + id + " through Janus");
}

// Takes totals for all participants. At 1.2 against 1.0 CPU seconds per second for two people it
// prints 0.600, 0.500 and a ratio of 1.20; the ratio needs no division by people, as it cancels
// out.
void report(const char* what, int participants, double engine, double plain) {
    std::printf(
        "CPU per participant, %s (%dx%d VP8 + Opus, playout and previews): engine %.3f, plain GStreamer %.3f, "
        "ratio %.2f (aim: at most 1.3)\n",
        what, kVideoWidth, kVideoHeight, engine / participants, plain / participants, engine / plain);
}

// Runs the three measurements in turn on one engine, closing its calls after each part so that
// they do not add to the next figure.
int run_inside_namespace(int seconds) {
    auto device = need(testing::prepare_namespace_network(), "namespace network");
    testing::JanusServer janus_server(device);
    need(janus_server.start(), "Janus");
    JanusClient janus;
    need(janus.create_session(), "Janus session");
    EngineOptions options{{"127.0.0.1"}};
    options.audio_output = "fakesink";  // played in time, on no device
    NativeCalls calls{Engine::create(std::make_shared<testing::RecordingSink>(), options)};

    std::vector<SetUp> set_ups;
    for (int run = 0; run < 5; ++run) set_ups.push_back(direct_set_up(calls));
    // The member pointer lets one lambda serve both times. Of five sorted values it takes index 5
    // / 2 = 2, the middle one, so a single slow run does not shift the result. Video and audio
    // medians may come from different runs.
    auto median = [&](double SetUp::*field) {
        std::vector<double> values;
        for (const auto& set_up : set_ups) values.push_back(set_up.*field);
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    std::printf(
        "set-up, acceptance to the first remote frame on loopback (median of 5): video %.1f ms, audio %.1f ms (aim: "
        "under 1,500 ms; the backend's signalling is not in it)\n",
        median(&SetUp::video_ms), median(&SetUp::audio_ms));

    connect_direction(calls, "a", "b");
    // The way back uses its own pair of peers, so the two participants are four peers in the
    // engine.
    connect_direction(calls, "b-back", "a-back");
    auto direct = measured_with_previews(calls, seconds);
    // Process CPU cannot tell the engine from the plain pipelines, so the calls end before the
    // comparison starts.
    calls.close_all();
    // Two participants who each receive one other, to match the direct call.
    auto direct_plain = cpu_per_second([&] { run_plain(2, 1, seconds); });
    report("direct call", 2, direct, direct_plain);

    std::vector<Publisher> publishers;
    // Everyone publishes before anyone subscribes, because a subscriber needs the feed ids of all
    // the others.
    for (int person = 0; person < 3; ++person) publishers.push_back(publish(calls, janus, person));
    for (int person = 0; person < 3; ++person) subscribe(calls, janus, person, publishers);
    auto group = measured_with_previews(calls, seconds);
    calls.close_all();
    janus.destroy();
    // Three participants who each receive two others, the same load as the group call above.
    auto group_plain = cpu_per_second([&] { run_plain(3, 2, seconds); });
    report("group call of three through Janus", 3, group, group_plain);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The length of each CPU measurement, handed on to the second run; ten seconds when none is
    // given.
    int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    // Checked first, so the run inside the namespace goes straight to the measurements and does
    // not start another copy.
    if (std::getenv(kInsideNamespace)) return run_inside_namespace(seconds);
    if (geteuid() != 0) fail("needs root, for a private network namespace with a Janus of its own");
    char self[PATH_MAX] = {};
    // readlink() adds no terminating zero. The buffer starts zeroed and one byte is held back, so
    // the path always ends properly.
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) fail("cannot find this program");
    // The shell sets the variable for this one command, giving for example
    // PLINTHWICK_CALLS_NETNS=1 unshare --net -- '/path/to/bench' 10. The quotes keep a path with
    // spaces in one piece.
    auto command = std::string(kInsideNamespace) + "=1 unshare --net -- '" + self + "' " + std::to_string(seconds);
    // system() returns a wait status, not a plain exit code, so anything but 0 is turned into 1.
    return std::system(command.c_str()) == 0 ? 0 : 1;
}
