// A group call of three through the backend's "call-sfu" function and the
// Janus it starts, with the real engine on each side: each person publishes
// a test camera and microphone and receives the other two people's media.
// Runs inside a private network namespace (root), with the local backend
// (PostgreSQL, the server, Janus) started there by scripts/backend.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "janus_fixture.hpp"
#include "private_namespace.hpp"
#include "test_support.hpp"

namespace plinthwick::calls {
namespace {

namespace fs = std::filesystem;

// libcurl may hand over the body in several pieces, so each is appended. Returning fewer than the
// bytes given would make it abort the transfer.
size_t collect(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// The status stays 0 when the transfer itself fails, and the body is a discarded value when the
// answer is not JSON, so neither case throws in post().
struct Reply {
    long status = 0;
    Json body;
};

Reply post(const std::string& url, const Json& body, const std::vector<std::string>& headers) {
    auto curl = curl_easy_init();
    std::string text = body.dump(), answer;
    curl_slist* list = curl_slist_append(nullptr, "Content-Type: application/json");
    for (const auto& header : headers) list = curl_slist_append(list, header.c_str());
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    // libcurl keeps the pointer and does not copy the text, so `text` has to outlive the perform
    // call below.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, text.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
    // A star turns off any proxy named in the environment, so requests reach the backend's address
    // directly.
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    Reply reply;
    if (curl_easy_perform(curl) == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    curl_slist_free_all(list);
    curl_easy_cleanup(curl);
    reply.body = Json::parse(answer, nullptr, false);
    return reply;
}

// The local backend of this namespace, up for the test and down after it.
class LocalBackend {
public:
    // Starts the backend through its script and reads the settings it prints as NAME=value lines.
    // Returns the script's whole output as the error when it fails or prints no address.
    std::expected<void, std::string> up(const std::string& ice_device) {
        char name[] = "/tmp/plinthwick-sfu-e2e-XXXXXX";
        folder_ = mkdtemp(name);
        std::string command = "PLINTHWICK_BACKEND_DIR='" + folder_.string() + "' PLINTHWICK_BACKEND_BIN='" +
                              PLINTHWICK_BACKEND_BIN + "' PLINTHWICK_JANUS_ICE_ENFORCE_LIST='" + ice_device +
                              "' PLINTHWICK_JANUS_RTP_PORTS=20000-20200 '" + PLINTHWICK_SOURCE_DIR +
                              "/scripts/backend' up 2>&1";
        auto pipe = popen(command.c_str(), "r");
        if (!pipe) return std::unexpected("cannot run scripts/backend");
        std::string output;
        char buffer[512];
        while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
        // The output is read to its end first, so the script cannot block on a full pipe; pclose
        // then waits for it and gives its exit status.
        if (pclose(pipe) != 0) return std::unexpected("scripts/backend up failed:\n" + output);
        std::istringstream lines(output);
        for (std::string line; std::getline(lines, line);) {
            // Splitting at the first equals sign keeps later ones in the value: "KEY=ab=" gives
            // "KEY" and "ab=". Lines without one are passed over.
            auto equals = line.find('=');
            if (equals != std::string::npos) settings_[line.substr(0, equals)] = line.substr(equals + 1);
        }
        if (!settings_.contains("PLINTHWICK_BACKEND_URL")) return std::unexpected("no backend address:\n" + output);
        return {};
    }
    // An empty folder means up() never got as far as running the script. A failed start does leave
    // a folder, so `down` runs then too.
    ~LocalBackend() {
        if (folder_.empty()) return;
        std::system(("PLINTHWICK_BACKEND_DIR='" + folder_.string() + "' '" + PLINTHWICK_SOURCE_DIR +
                     "/scripts/backend' down >/dev/null 2>&1")
                        .c_str());
        // The overload with an error code does not throw for a file that cannot be removed, which
        // matters in a destructor.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    std::string url() const { return settings_.at("PLINTHWICK_BACKEND_URL"); }
    std::string anon() const { return settings_.at("PLINTHWICK_PUBLISHABLE_KEY"); }
    std::string service() const { return settings_.at("PLINTHWICK_SERVICE_KEY"); }
    std::string janus_log() const {
        std::ifstream in(folder_ / "janus" / "janus.log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    fs::path folder_;
    std::map<std::string, std::string> settings_;
};

// The id names the person's peers and tracks as well as the user; the token goes out as the bearer
// of their requests.
struct Person {
    std::string id;
    std::string token;
};

class SfuFunctionsEndToEnd : public ::testing::Test {
protected:
    // Outside the private namespace nothing is started: the test body then only runs itself again
    // inside one, and that run's SetUp brings the backend up.
    void SetUp() override {
        if (!testing::inside_private_namespace()) return;
        auto device = testing::prepare_namespace_network();
        ASSERT_TRUE(device) << device.error();
        auto started = backend.up(*device);
        ASSERT_TRUE(started) << started.error();
    }

    // Creates the user with the service key, its email already confirmed, then signs in with the
    // password as a client would, to get the access token.
    Person sign_up(const std::string& email) {
        auto service = "Bearer " + backend.service();
        auto created = post(backend.url() + "/auth/v1/admin/users",
                            {{"email", email}, {"password", "group-call-password"}, {"email_confirm", true}},
                            {"apikey: " + backend.service(), "Authorization: " + service});
        EXPECT_EQ(created.status, 200) << created.body.dump();
        auto signed_in = post(backend.url() + "/auth/v1/token?grant_type=password",
                              {{"email", email}, {"password", "group-call-password"}}, {"apikey: " + backend.anon()});
        EXPECT_EQ(signed_in.status, 200) << signed_in.body.dump();
        return {signed_in.body["user"]["id"].get<std::string>(), signed_in.body["access_token"].get<std::string>()};
    }

    Reply as(const Person& person, const std::string& path, const Json& body) {
        return post(backend.url() + path, body, {"apikey: " + backend.anon(), "Authorization: Bearer " + person.token});
    }

    Json rpc(const Person& person, const std::string& name, const Json& args) {
        auto reply = as(person, "/rest/v1/rpc/" + name, args);
        EXPECT_EQ(reply.status, 200) << name << ": " << reply.body.dump();
        return reply.body;
    }

    // Takes the body by value so that the room can be added to it. A status other than 200 is
    // recorded without stopping the test, and the caller still gets the body.
    Json sfu(const Person& person, const std::string& room, Json body) {
        body["roomId"] = room;
        auto reply = as(person, "/functions/v1/call-sfu", body);
        EXPECT_EQ(reply.status, 200) << body.value("action", "") << ": " << reply.body.dump();
        return reply.body;
    }

    // Runs one description step on a peer: "offer" and "answer" give back a description, while
    // "remote" applies the one passed in and gives null. A failed step also gives null, but has
    // been recorded by then.
    Json sdp(const std::string& peer, const std::string& operation, bool gather, Json remote = nullptr) {
        auto result =
            testing::peer_sdp(calls, {{"id", peer}, {"operation", operation}, {"sdp", remote}, {"gather", gather}});
        EXPECT_TRUE(result) << operation << ": " << (result ? "" : result.error());
        return result ? testing::value_of(result) : Json();
    }

    // Publishes a test camera and microphone from the person's sending peer.
    void publish(const Person& person, const std::string& room) {
        // All three people share one NativeCalls, so the peer ids must tell them apart.
        auto peer = "pub-" + person.id;
        events[peer] = std::make_shared<testing::RecordingChannel>();
        ASSERT_TRUE(calls.native_peer_open({{"id", peer}, {"iceServers", Json::array()}, {"sfu", true}}, events[peer]));
        Json slots = Json::array();
        for (auto [kind, name] :
             {std::pair{SourceKind::TestAudio, "audio"}, std::pair{SourceKind::TestVideo, "video"}}) {
            auto info = calls.engine()->open_local_track(SourceSpec{kind});
            ASSERT_TRUE(info) << info.error();
            slots.push_back({{"slot", name}, {"kind", name}, {"trackId", (*info)["id"]}});
        }
        // The slots must be declared before the offer, which gets one media line for each of them.
        ASSERT_TRUE(testing::answer_of(calls, &NativeCalls::native_peer_slots,
                                       {{"id", peer}, {"slots", slots}, {"sendOnly", true}}));
        ASSERT_TRUE(sfu(person, room, {{"action", "session"}}).contains("sessionId"));
        auto offer = sdp(peer, "offer", true);
        // The offer's media lines come in the order the slots were declared.
        Json tracks = Json::array();
        // Each track is named after the media line it sits in. For "m=audio 9 ..." the space is at
        // 7, so five characters from 2 give "audio"; the following "a=mid:0" then yields mid "0"
        // and a name ending in "-audio".
        std::istringstream lines(offer["sdp"].get<std::string>());
        std::string kind;
        for (std::string line; std::getline(lines, line);) {
            // SDP lines end in CRLF and getline removes only the line feed; a carriage return left
            // in place would become part of the mid.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.starts_with("m=")) kind = line.substr(2, line.find(' ') - 2);
            if (line.starts_with("a=mid:"))
                tracks.push_back({{"mid", line.substr(6)}, {"trackName", person.id + "-" + kind}, {"kind", kind}});
        }
        ASSERT_EQ(tracks.size(), 2u) << offer.dump();
        auto pushed = sfu(person, room, {{"action", "push"}, {"offer", offer}, {"tracks", tracks}});
        ASSERT_TRUE(pushed.contains("answer")) << pushed.dump();
        EXPECT_EQ(sdp(peer, "remote", false, pushed["answer"]), Json(nullptr));
        ASSERT_TRUE(events[peer]->wait_for_type("connection", "connected", std::chrono::seconds(30)))
            << backend.janus_log();
    }

    // The names must match those publish() pushed: the owner's id, a dash and the kind. Two others
    // give four entries.
    static Json tracks_of(const std::vector<Person>& others) {
        Json wanted = Json::array();
        for (const auto& other : others)
            for (const char* slot : {"audio", "video"})
                wanted.push_back({{"userId", other.id}, {"trackName", other.id + "-" + slot}});
        return wanted;
    }

    void open_receiver(const std::string& peer) {
        events[peer] = std::make_shared<testing::RecordingChannel>();
        EXPECT_TRUE(calls.native_peer_open({{"id", peer}, {"iceServers", Json::array()}, {"sfu", true}}, events[peer]));
    }

    // Pulls the wanted tracks on a receiving peer and answers the SFU's offer; answers the pull's reply.
    Json pull(const Person& person, const std::string& room, const std::string& peer, const Json& wanted) {
        // The SFU offers a feed once its media arrives: ask again until it does, a few times a second (each
        // pull is a round trip through the backend to Janus, which a loaded machine's encoders are waiting on).
        Json pulled;
        // Keeps the latest reply in `pulled` for use after the loop. An error on a single track
        // counts as not offered, so an offer that covers just part of the wanted tracks is not
        // taken.
        auto offered = [&] {
            pulled = sfu(person, room, {{"action", "pull"}, {"tracks", wanted}});
            for (const auto& track : pulled.value("tracks", Json::array()))
                if (track.contains("errorCode")) return false;
            return pulled.contains("offer");
        };
        // The first pull is made before the clock is looked at. Pauses of 250 ms keep it under
        // four pulls a second for up to 60 seconds, and a last slow pull can run beyond that.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!offered() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        EXPECT_TRUE(pulled.contains("offer")) << pulled.dump();
        // Order matters: the offer has to be applied before an answer to it can be made, and the
        // SFU gets that answer through "renegotiate".
        EXPECT_EQ(sdp(peer, "remote", false, pulled["offer"]), Json(nullptr));
        auto answer = sdp(peer, "answer", true);
        sfu(person, room, {{"action", "renegotiate"}, {"answer", answer}});
        // The channel keeps old messages, so on a peer's second pull the "connected" of the first
        // satisfies this at once.
        EXPECT_TRUE(events[peer]->wait_for_type("connection", "connected", std::chrono::seconds(30)))
            << backend.janus_log();
        return pulled;
    }

    // Stops received lines as a dropped person's are: on the peer, then on the SFU, answering its new offer.
    void stop_receiving(const Person& person, const std::string& room, const std::string& peer, const Json& mids) {
        ASSERT_TRUE(testing::answer_of(calls, &NativeCalls::native_peer_stop_slots,
                                       {{"id", peer}, {"slots", Json::array()}, {"mids", mids}}));
        auto closed = sfu(person, room, {{"action", "close"}, {"mids", mids}});
        if (!closed.contains("offer")) return;
        EXPECT_EQ(sdp(peer, "remote", false, closed["offer"]), Json(nullptr));
        // The argument is evaluated first, so the peer's answer exists before the request is sent.
        // No gathering is asked for, unlike in pull(), where the connection is first made.
        sfu(person, room, {{"action", "renegotiate"}, {"answer", sdp(peer, "answer", false)}});
    }

    // The track ids a receiving peer announced for the given mids, after its first `skip` events.
    std::vector<std::string> announced(const std::string& peer, const Json& mids, std::size_t skip = 0) {
        std::vector<std::string> received;
        // A copy of what has arrived so far; this does not wait, so callers use it after pull()
        // has seen the offer applied.
        auto messages = events[peer]->messages();
        for (std::size_t at = skip; at < messages.size(); ++at)
            if (messages[at]["type"] == "track" &&
                std::ranges::find(mids, messages[at].value("mid", Json())) != mids.end())
                received.push_back(messages[at]["track"]["id"]);
        return received;
    }

    // A track reported without a mid has no line to look for on the peer and is left out.
    static Json mids_of(const Json& pulled) {
        Json mids = Json::array();
        for (const auto& track : pulled.value("tracks", Json::array()))
            if (track.contains("mid")) mids.push_back(track["mid"]);
        return mids;
    }

    // Tracks count the samples they publish, so the check is that each count grows by ten from
    // now: 40 must reach 50 within eventually()'s ten seconds.
    void expect_media(const std::vector<std::string>& received) {
        for (const auto& id : received) {
            auto feed = calls.engine()->track(id);
            ASSERT_TRUE(feed) << id;
            auto start = (*feed)->samples_published();
            EXPECT_TRUE(testing::eventually([&] { return (*feed)->samples_published() >= start + 10; }))
                << id << ": media arrives through the SFU";
        }
    }

    // Three people in a group room of the first one's account.
    std::pair<std::vector<Person>, std::string> group_of_three() {
        auto alice = sign_up("alice@group.test"), bob = sign_up("bob@group.test"), carol = sign_up("carol@group.test");
        auto account = rpc(alice, "create_account", {{"p_name", "Group call"}});
        for (const auto& [person, email] : {std::pair{bob, "bob@group.test"}, std::pair{carol, "carol@group.test"}}) {
            auto invite = rpc(alice, "create_account_invite",
                              {{"p_email", email}, {"p_role", "member"}, {"p_permissions", nullptr}});
            // The function may answer with a list of rows or with one object; the token is read
            // from either.
            auto token = invite.is_array() ? invite[0]["token"] : invite["token"];
            rpc(person, "accept_account_invite", {{"p_token", token}});
        }
        auto created =
            rpc(alice, "create_group_call",
                {{"p_user_ids", {bob.id, carol.id}}, {"p_from_call_id", nullptr}, {"p_account_id", account["id"]}});
        EXPECT_EQ(created.value("ok", false), true) << created.dump();
        std::string room = created.value("room", Json::object()).value("id", "");
        for (const auto& person : {bob, carol})
            EXPECT_EQ(rpc(person, "respond_group_call", {{"p_room_id", room}, {"p_action", "join"}}).value("ok", false),
                      true);
        return {{alice, bob, carol}, room};
    }

    // Members are destroyed in reverse order, so the engine and its peers are gone before the
    // backend they talk to is brought down.
    LocalBackend backend;
    NativeCalls calls{Engine::create(std::make_shared<testing::RecordingSink>(), EngineOptions{{"127.0.0.1"}})};
    std::map<std::string, std::shared_ptr<testing::RecordingChannel>> events;
};

TEST_F(SfuFunctionsEndToEnd, EachOfThreeReceivesTheOtherTwoThroughTheFunction) {
    // The string names this very test, so it has to change along with the suite or test name.
    if (!testing::inside_private_namespace())
        return testing::run_in_private_namespace(
            "SfuFunctionsEndToEnd.EachOfThreeReceivesTheOtherTwoThroughTheFunction");

    auto [people, room] = group_of_three();
    ASSERT_FALSE(room.empty());
    // Everyone publishes before anyone pulls, so each wanted track name has already been pushed.
    for (const auto& person : people) publish(person, room);
    for (const auto& person : people) {
        std::vector<Person> others;
        for (const auto& other : people)
            if (other.id != person.id) others.push_back(other);
        auto peer = "sub-" + person.id;
        open_receiver(peer);
        auto received = announced(peer, mids_of(pull(person, room, peer, tracks_of(others))));
        ASSERT_EQ(received.size(), 4u) << "audio and video of both others are announced";
        expect_media(received);
    }
    calls.close_all();
}

// People come and go in a zone call: the SFU hands lines it no longer sends on to the next person pulled.
TEST_F(SfuFunctionsEndToEnd, AReceiverTakesTheNextPersonAfterDroppingAnother) {
    if (!testing::inside_private_namespace())
        return testing::run_in_private_namespace(
            "SfuFunctionsEndToEnd.AReceiverTakesTheNextPersonAfterDroppingAnother");

    auto [people, room] = group_of_three();
    ASSERT_FALSE(room.empty());
    const auto& alice = people[0];
    const auto& bob = people[1];
    const auto& carol = people[2];
    publish(alice, room);
    publish(bob, room);
    publish(carol, room);
    std::string peer = "sub-" + carol.id;
    open_receiver(peer);
    auto first = mids_of(pull(carol, room, peer, tracks_of({alice})));
    ASSERT_EQ(first.size(), 2u);
    auto first_received = announced(peer, first);
    expect_media(first_received);
    stop_receiving(carol, room, peer, first);

    // Marks where the second pull's events begin. If Bob's tracks reuse Alice's mids, a search
    // from the start would count her two announcements with his and find four.
    auto before = events[peer]->messages().size();
    auto next = mids_of(pull(carol, room, peer, tracks_of({bob})));
    ASSERT_EQ(next.size(), 2u);
    auto received = announced(peer, next, before);
    EXPECT_EQ(received.size(), 2u) << "the next person's audio and video are announced";
    // Mids may repeat but track ids may not: an id seen again would have expect_media() count an
    // older feed.
    for (const auto& id : first_received)
        EXPECT_EQ(std::ranges::count(received, id), 0) << id << ": a new stream on a reused line has an id of its own";
    expect_media(received);
    calls.close_all();
}

}  // namespace
}  // namespace plinthwick::calls
