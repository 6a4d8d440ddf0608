/*
 * Sends audio and video from one engine peer to another through a real Janus VideoRoom and checks
 * that samples come out at the far end. The test needs a private network namespace: outside one,
 * SetUp leaves `janus` null and the body hands itself over by name; inside, the server and the
 * client session are up before the body starts. JanusClient carries the room requests and session
 * descriptions while NativeCalls produces and applies them, so the test passes every offer and
 * answer across by hand. The publisher must be joined, negotiated and delivering video before the
 * subscriber asks for its feed.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "janus_fixture.hpp"
#include "private_namespace.hpp"
#include "test_support.hpp"

namespace plinthwick::calls {
namespace {

using testing::JanusClient;
using testing::JanusServer;

constexpr std::uint64_t kRoom = 4242;

// Both lookups have defaults, so an event without plugin data gives false instead of throwing,
// which matters when this runs as a wait_event filter over mixed events.
bool has_plugin_data(const Json& event, const char* key, const char* value) {
    auto data = event.value("/plugindata/data"_json_pointer, Json::object());
    return data.value(key, "") == value;
}

// Members are destroyed in reverse order, so `calls` and `client` are gone before the server that
// they talk to is stopped.
class JanusSfu : public ::testing::Test {
protected:
    void SetUp() override {
        // Returning here leaves `janus` null, which is what both the test body and TearDown look
        // at.
        if (!testing::inside_private_namespace()) return;
        auto device = testing::prepare_namespace_network();
        ASSERT_TRUE(device) << device.error();
        janus = std::make_unique<JanusServer>(*device);
        auto started = janus->start();
        ASSERT_TRUE(started) << started.error();
        ASSERT_TRUE(client.create_session());
    }
    void TearDown() override {
        if (!janus) return;
        calls.close_all();
        client.destroy();
    }

    // A failure is recorded here but the caller goes on with a null Json. A successful "remote"
    // operation also gives null, so comparing with null does not by itself show success.
    Json sdp(const std::string& id, const std::string& operation, bool gather, Json remote = nullptr) {
        auto result =
            testing::peer_sdp(calls, {{"id", id}, {"operation", operation}, {"sdp", remote}, {"gather", gather}});
        EXPECT_TRUE(result) << operation << ": " << (result ? "" : result.error());
        return result ? testing::value_of(result) : Json();
    }

    std::unique_ptr<JanusServer> janus;
    JanusClient client;
    NativeCalls calls{Engine::create(std::make_shared<testing::RecordingSink>(), EngineOptions{{"127.0.0.1"}})};
    std::shared_ptr<testing::RecordingChannel> publisher_events = std::make_shared<testing::RecordingChannel>();
    std::shared_ptr<testing::RecordingChannel> subscriber_events = std::make_shared<testing::RecordingChannel>();
};

TEST_F(JanusSfu, PublishesAudioAndVideoAndASubscriberReceivesThem) {
    // The string must equal the suite and test name, so it changes with any rename.
    if (!janus) return testing::run_in_private_namespace("JanusSfu.PublishesAudioAndVideoAndASubscriberReceivesThem");

    auto publisher_handle = client.attach("janus.plugin.videoroom");
    ASSERT_TRUE(publisher_handle) << publisher_handle.error();
    // The outcome of "create" is in the reply itself, while "join" below reports its outcome
    // through a later event.
    auto created = client.message(*publisher_handle, {{"request", "create"},
                                                      {"room", kRoom},
                                                      {"publishers", 4},
                                                      {"audiocodec", "opus"},
                                                      {"videocodec", "vp8"},
                                                      {"bitrate", 512000}});
    ASSERT_TRUE(created) << created.error();
    ASSERT_TRUE(has_plugin_data(*created, "videoroom", "created")) << created->dump();
    ASSERT_TRUE(client.message(*publisher_handle,
                               {{"request", "join"}, {"ptype", "publisher"}, {"room", kRoom}, {"display", "engine"}}));
    auto joined = client.wait_event([](const Json& e) { return has_plugin_data(e, "videoroom", "joined"); });
    ASSERT_TRUE(joined) << joined.error();
    // This is the feed id inside the room, not the plugin handle; the subscriber names it further
    // down.
    auto publisher_id = (*joined)["plugindata"]["data"]["id"].get<std::uint64_t>();

    // Publish a test camera and microphone from an SFU peer.
    ASSERT_TRUE(
        calls.native_peer_open({{"id", "pub"}, {"iceServers", Json::array()}, {"sfu", true}}, publisher_events));
    for (auto kind : {SourceKind::TestVideo, SourceKind::TestAudio}) {
        auto info = calls.engine()->open_local_track(SourceSpec{kind});
        ASSERT_TRUE(info) << info.error();
        auto id = (*info)["id"].get<std::string>();
        ASSERT_TRUE(testing::slot_added(calls, "pub", id, id));
    }
    // Gathering first puts the candidates into the offer, which is why the publish request can say
    // that nothing will trickle.
    auto offer = sdp("pub", "offer", true);
    auto offer_text = offer["sdp"].get<std::string>();
    EXPECT_NE(offer_text.find("a=extmap:1 http://www.ietf.org/id/draft-holmer-rmcat-transport-wide-cc-extensions-01"),
              std::string::npos);
    EXPECT_NE(offer_text.find("a=extmap:2 urn:ietf:params:rtp-hdrext:sdes:mid"), std::string::npos);
    ASSERT_TRUE(client.message(*publisher_handle, {{"request", "publish"}, {"audio", true}, {"video", true}},
                               {{"type", "offer"}, {"sdp", offer_text}, {"trickle", false}}));
    auto configured = client.wait_event([](const Json& e) { return e.contains("jsep"); });
    ASSERT_TRUE(configured) << configured.error() << "\n" << janus->log();
    ASSERT_EQ((*configured)["jsep"]["type"], "answer") << configured->dump();
    EXPECT_EQ(sdp("pub", "remote", false, (*configured)["jsep"]), Json(nullptr));
    ASSERT_TRUE(publisher_events->wait_for_type("connection", "connected")) << janus->log();
    // Janus offers the feed to subscribers only once it receives the video.
    auto receiving = client.wait_event([&](const Json& e) {
        // Missing fields fall back to values that do not match, and the sender check ties the
        // event to the publisher's handle.
        return e.value("janus", "") == "media" && e.value("type", "") == "video" && e.value("receiving", false) &&
               e.value("sender", 0ull) == *publisher_handle;
    });
    ASSERT_TRUE(receiving) << receiving.error() << "\nevents:\n" << client.history();

    // Subscribe from a second SFU peer; Janus makes the offer.
    auto subscriber_handle = client.attach("janus.plugin.videoroom");
    ASSERT_TRUE(subscriber_handle);
    // The nested braces make `streams` an array of one object; with one pair fewer it would be a
    // bare object.
    ASSERT_TRUE(client.message(
        *subscriber_handle,
        {{"request", "join"}, {"ptype", "subscriber"}, {"room", kRoom}, {"streams", {{{"feed", publisher_id}}}}}));
    auto attached = client.wait_event([](const Json& e) { return has_plugin_data(e, "videoroom", "attached"); });
    ASSERT_TRUE(attached) << attached.error() << "\noffer:\n" << offer_text << "\nevents:\n" << client.history();
    ASSERT_TRUE(
        calls.native_peer_open({{"id", "sub"}, {"iceServers", Json::array()}, {"sfu", true}}, subscriber_events));
    EXPECT_EQ(sdp("sub", "remote", false, (*attached)["jsep"]), Json(nullptr));
    std::map<std::string, std::string> received;  // kind -> track id
    // Nothing waits here, so the track messages must have been sent by the time the remote offer
    // is applied.
    for (const auto& message : subscriber_events->messages())
        if (message["type"] == "track") received[message["track"]["kind"]] = message["track"]["id"];
    // The map is keyed by kind, so two tracks of one kind would count as one.
    ASSERT_EQ(received.size(), 2u) << "both tracks are announced from Janus's offer";

    auto answer = sdp("sub", "answer", true);
    ASSERT_TRUE(client.message(*subscriber_handle, {{"request", "start"}, {"room", kRoom}},
                               {{"type", "answer"}, {"sdp", answer["sdp"]}}));
    ASSERT_TRUE(subscriber_events->wait_for_type("connection", "connected")) << janus->log();

    for (const auto& [kind, id] : received) {
        // Both peers belong to one engine, so the subscriber's tracks can be looked up by id
        // directly.
        auto feed = calls.engine()->track(id);
        ASSERT_TRUE(feed) << kind;
        EXPECT_TRUE(testing::eventually([&] { return (*feed)->samples_published() >= 10; }))
            << kind << " media arrives through the SFU";
    }
    // The reply is ignored, and a failed assertion above skips this request, leaving TearDown to
    // end the session.
    client.message(*publisher_handle, {{"request", "destroy"}, {"room", kRoom}});
}

}  // namespace
}  // namespace plinthwick::calls
