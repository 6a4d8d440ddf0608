/*
 * Follows realtime messages from the wire to the members of a channel. The first tests decode and
 * encode frames in the two text versions and in binary, match rows against filters and turn
 * wal2json output into changes. The later ones drive a RealtimeHub through a fixture that collects
 * two streams: frames sent to a member, and messages handed to the relay for other servers. Those
 * tests count on order, because they address both streams by index.
 */
#include "realtime_filter.hpp"
#include "realtime_protocol.hpp"
#include "wal_listener.hpp"

#include <gtest/gtest.h>

using namespace plinthwick::backend;
using plinthwick::Json;

namespace {

// Builds a push frame: seven header bytes, then the four strings and the payload with nothing
// between them. Each string length has a single byte, so a string over 255 bytes cannot be
// described; the payload has no length and runs to the end of the frame.
std::string binary_push(const std::string& join_ref, const std::string& ref, const std::string& topic,
                        const std::string& event, char encoding, const std::string& payload) {
    // Braces refuse a narrowing conversion from size_t to char, hence the casts.
    std::string frame = {3,
                         static_cast<char>(join_ref.size()),
                         static_cast<char>(ref.size()),
                         static_cast<char>(topic.size()),
                         static_cast<char>(event.size()),
                         0,
                         encoding};
    return frame + join_ref + ref + topic + event + payload;
}

}  // namespace

TEST(RealtimeProtocol, ReadsBothTextEncodings) {
    auto v2 = decode_text_frame(R"(["6","7","realtime:room","phx_join",{"config":{}}])", WireVersion::v2);
    ASSERT_TRUE(v2);
    EXPECT_EQ(v2->join_ref, "6");
    EXPECT_EQ(v2->ref, "7");
    EXPECT_EQ(v2->topic, "realtime:room");
    EXPECT_EQ(v2->event, "phx_join");
    auto v1 = decode_text_frame(R"({"topic":"phoenix","event":"heartbeat","payload":{},"ref":"12"})", WireVersion::v1);
    ASSERT_TRUE(v1);
    EXPECT_TRUE(v1->join_ref.is_null());
    EXPECT_EQ(v1->ref, "12");
    // An object without event, payload and ref is refused, and so is an array of three elements
    // instead of five.
    EXPECT_FALSE(decode_text_frame(R"({"topic":"x"})", WireVersion::v1));
    EXPECT_FALSE(decode_text_frame(R"(["6","7","t"])", WireVersion::v2));
    EXPECT_FALSE(decode_text_frame("not json", WireVersion::v2));
}

TEST(RealtimeProtocol, ReadsBinaryBroadcastPushes) {
    // The pushed event name moves inside: the message event becomes broadcast, and echo ends up in
    // the payload next to the parsed JSON.
    auto json = decode_binary_frame(binary_push("6", "8", "realtime:room1", "echo", 1, R"({"hello":"world"})"));
    ASSERT_TRUE(json);
    EXPECT_EQ(json->event, "broadcast");
    EXPECT_EQ(json->ref, "8");
    EXPECT_EQ(json->payload, Json::parse(R"({"type":"broadcast","event":"echo","payload":{"hello":"world"}})"));
    // Encoding 0 leaves the payload as raw bytes in binary_payload, so the zero byte has to
    // survive.
    auto bytes = decode_binary_frame(binary_push("6", "9", "realtime:r", "bin", 0, std::string("\x01\x02\x00", 3)));
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes->binary_payload, std::string("\x01\x02\x00", 3));
    EXPECT_FALSE(decode_binary_frame(std::string("\x04\x01", 2)));
    // Twelve bytes hold the header and only 5 of the 20 string bytes it announces (1 + 1 + 14 +
    // 4), so decoding has to notice the cut.
    EXPECT_FALSE(decode_binary_frame(binary_push("6", "8", "realtime:room1", "echo", 1, "").substr(0, 12)));
}

TEST(RealtimeProtocol, WritesBinaryBroadcastsAsKindFourOnlyForTheArrayEncoding) {
    ChannelMessage message{"6", nullptr, "realtime:r", "broadcast", {{"type", "broadcast"}, {"event", "e"}}, "\x07"};
    auto v2 = encode_frame(message, WireVersion::v2);
    EXPECT_TRUE(v2.binary);
    // Kind 4, topic length 10, event length 1 and two zero bytes precede the topic, the event name
    // e and the raw byte. The join_ref 6 is not written.
    EXPECT_EQ(v2.data, std::string("\x04\x0a\x01\x00\x00", 5) + "realtime:re\x07");
    auto v1 = encode_frame(message, WireVersion::v1);
    EXPECT_FALSE(v1.binary);
    // The v1 encoding stays text and does not carry the bytes; an empty object stands where they
    // would be.
    EXPECT_EQ(Json::parse(v1.data)["payload"]["payload"], Json::object());
    // Without binary bytes even v2 goes back to the JSON array, so the choice of frame type
    // depends on the message as well as the version.
    message.binary_payload.reset();
    EXPECT_EQ(encode_frame(message, WireVersion::v2).data,
              R"(["6",null,"realtime:r","broadcast",{"event":"e","type":"broadcast"}])");
}

TEST(RealtimeFilter, MatchesRowsLikeTheDatabaseWould) {
    Json row = {{"id", 5}, {"room", "a,b"}, {"done", true}, {"note", nullptr}};
    struct Case {
        std::string filter;
        bool matches;
    };
    // Commas join conditions that must all hold, except inside quotes or parentheses, where they
    // belong to the value: room=in.(a,b) looks for a or b and misses the value "a,b". Numbers
    // compare by value, so 5.0 equals 5. A null column does not match eq.null, much as SQL
    // equality is not true for NULL.
    const Case cases[] = {
        {"", true},
        {"id=eq.5", true},
        {"id=eq.5.0", true},
        {"id=neq.5", false},
        {"id=gt.4,id=lt.6", true},
        {"id=gte.6", false},
        {"id=in.(1,5,9)", true},
        {R"(room=eq."a,b")", true},
        {R"(room=in.("a,b",c))", true},
        {"room=in.(a,b)", false},
        {"done=eq.true", true},
        {"note=eq.null", false},
        {"missing=eq.1", false},
    };
    for (const auto& c : cases) {
        auto conditions = parse_change_filter(c.filter);
        ASSERT_TRUE(conditions) << c.filter;
        EXPECT_EQ(row_matches(*conditions, row, false), c.matches) << c.filter;
    }
    // The last argument decides about a column the row lacks: true lets the condition pass, false,
    // as in the loop above, makes it fail.
    EXPECT_TRUE(row_matches(*parse_change_filter("missing=eq.1"), row, true));
    // Refused in turn: no operator, an unknown operator, no column name, and a list without
    // parentheses.
    for (const char* bad : {"id", "id=like.x", "=eq.1", "id=in.1,2"}) EXPECT_FALSE(parse_change_filter(bad)) << bad;
}

TEST(WalChanges, ReadsWal2jsonFormatTwo) {
    // The columns array becomes one object of name and value, while the SQL type names turn into
    // PostgreSQL's internal ones: integer into int4, text[] into _text. The timestamp gets a T and
    // a Z.
    auto insert = parse_wal2json_change(Json::parse(R"({"action":"I","xid":4711,"schema":"public","table":"t",
    "timestamp":"2026-01-01 10:00:00.123456+00",
    "columns":[{"name":"id","type":"integer","value":1},{"name":"tags","type":"text[]","value":"{a}"}],
    "pk":[{"name":"id","type":"integer"}]})"));
    ASSERT_TRUE(insert);
    EXPECT_EQ(insert->type, "INSERT");
    EXPECT_EQ(insert->commit_timestamp, "2026-01-01T10:00:00.123456Z");
    EXPECT_EQ(insert->xid, 4711u);
    EXPECT_EQ(insert->record, Json::parse(R"({"id":1,"tags":"{a}"})"));
    EXPECT_EQ(insert->columns, Json::parse(R"([{"name":"id","type":"int4"},{"name":"tags","type":"_text"}])"));
    // A delete brings only identity columns, so they fill old_record and record stays null.
    auto removed = parse_wal2json_change(Json::parse(R"({"action":"D","schema":"public","table":"t",
    "identity":[{"name":"id","type":"integer","value":1}]})"));
    ASSERT_TRUE(removed);
    EXPECT_TRUE(removed->record.is_null());
    EXPECT_EQ(removed->old_record, Json::parse(R"({"id":1})"));
    // Action C marks a commit in wal2json and holds no row, so there is no change to return.
    EXPECT_FALSE(parse_wal2json_change(Json::parse(R"({"action":"C"})")));
    EXPECT_EQ(iso_timestamp("2026-01-01 10:00:00.123456+00"), "2026-01-01T10:00:00.123456Z");
}

namespace {

// A channel member of the hub that keeps the frames sent to it, decoded.
std::shared_ptr<ChannelMember> recording_member(const std::string& topic, std::vector<ChannelMessage>& heard) {
    auto member = std::make_shared<ChannelMember>();
    member->topic = topic;
    member->join_ref = "1";
    member->presence_enabled = true;
    member->presence_key = "local";
    // The callback holds a reference to the vector, not a copy, so the vector has to outlive each
    // delivery to this member. Frames are read back as v1 text.
    member->send_frame = [&heard](SharedFrame frame) {
        heard.push_back(*decode_text_frame(frame->data, WireVersion::v1));
    };
    return member;
}

// The where text also goes into phx_ref, so the same id with another where is a changed presence,
// while equal arguments give an identical entry.
Json relayed_entry(const std::string& id, const std::string& where) {
    return {{"topic", "realtime:room"},
            {"private", false},
            {"id", id},
            {"key", "remote-" + id},
            {"meta", {{"phx_ref", "ref-" + where}, {"where", where}}}};
}

}  // namespace

// A hub whose relay messages are kept, with one member in the room.
class RealtimeRelayInHub : public ::testing::Test {
protected:
    void SetUp() override {
        hub.relay_to([this](Json message) { relayed.push_back(std::move(message)); });
        hub.join(member);
    }

    // Members are initialized in the order declared: the pool exists before the hub is built on
    // it, and heard before the member's callback refers to it.
    PgPool unused{"", 1};
    RealtimeHub hub{unused};
    std::vector<Json> relayed;
    std::vector<ChannelMessage> heard;
    std::shared_ptr<ChannelMember> member = recording_member("realtime:room", heard);
};

// Another server's presences reach this server's members as joins and
// leaves; a snapshot that repeats what is known says nothing, and the
// presences outlive the members, for those who join later.
TEST_F(RealtimeRelayInHub, OtherServersPresencesJoinLeaveAndRepeatSilently) {
    hub.relayed_presence("other", relayed_entry("a", "first"));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].event, "presence_diff");
    EXPECT_EQ(heard[0].payload["joins"]["remote-a"]["metas"][0]["where"], "first");
    // A snapshot lists all presences of one origin, whereas relayed_presence above reports a
    // single one.
    hub.relayed_presences("other", Json::array({relayed_entry("a", "first")}));
    EXPECT_EQ(heard.size(), 1u) << "a repeated snapshot is silent";
    // a key that changed leaves whole before it joins again: the client never
    // gets a join for a key it holds
    hub.relayed_presences("other", Json::array({relayed_entry("a", "moved"), relayed_entry("b", "new")}));
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[1].payload["leaves"]["remote-a"]["metas"][0]["where"], "first");
    EXPECT_EQ(heard[1].payload["joins"], Json::object());
    EXPECT_EQ(heard[2].payload["leaves"], Json::object());
    EXPECT_EQ(heard[2].payload["joins"]["remote-a"]["metas"][0]["where"], "moved");
    EXPECT_TRUE(heard[2].payload["joins"].contains("remote-b"));

    hub.leave(member);
    std::vector<ChannelMessage> later_heard;
    auto later = recording_member("realtime:room", later_heard);
    // The newcomer gets the known presences as the return value of join, not as a frame;
    // later_heard therefore holds just the two leaves below.
    Json state = hub.join(later);
    EXPECT_TRUE(state.contains("remote-a") && state.contains("remote-b")) << state.dump();

    Json gone = relayed_entry("b", "new");
    // A null meta announces that the presence with this id is gone. That removes b, and
    // forget_origin then removes a, the one still left from that server.
    gone["meta"] = nullptr;
    hub.relayed_presence("other", gone);
    hub.forget_origin("other");
    ASSERT_EQ(later_heard.size(), 2u);
    EXPECT_TRUE(later_heard[0].payload["leaves"].contains("remote-b"));
    EXPECT_TRUE(later_heard[1].payload["leaves"].contains("remote-a"));
    EXPECT_EQ(hub.presence_state(*later), Json::object());
    EXPECT_TRUE(relayed.empty()) << "what came from another server is not sent on";
}

// This server's own presences and broadcasts go to the relay; a broadcast
// of another server reaches every member of the topic.
TEST_F(RealtimeRelayInHub, OwnPresencesAndBroadcastsAreRelayed) {
    hub.track(member, {{"where", "here"}});
    ASSERT_EQ(relayed.size(), 1u);
    EXPECT_EQ(relayed[0]["kind"], "presence");
    EXPECT_EQ(relayed[0]["meta"]["where"], "here");
    EXPECT_EQ(hub.own_presences().size(), 1u);
    hub.track(member, {{"where", "there"}});
    EXPECT_EQ(relayed[1]["id"], relayed[0]["id"]) << "a new track replaces the old one on the other servers";
    // Leaving relays the tracked presence once more with a null meta, the same form that
    // relayed_presence takes as a removal.
    hub.leave(member);
    EXPECT_TRUE(relayed[2]["meta"].is_null());

    hub.join(member);
    heard.clear();
    ChannelMessage bytes{nullptr,
                         nullptr,
                         "realtime:room",
                         "broadcast",
                         {{"type", "broadcast"}, {"event", "e"}},
                         std::string("\x01\x02", 2)};
    hub.publish("realtime:room", false, bytes);
    // Messages 0 to 2 came from two tracks and the leave; joining again added none, so the
    // broadcast is number 3.
    ASSERT_EQ(relayed.size(), 4u);
    EXPECT_EQ(relayed[3]["kind"], "broadcast");
    // Whatever publish delivered locally is dropped, so the next count covers the relayed
    // broadcast alone. Feeding the hub its own message shows that the relay format can be read
    // back.
    heard.clear();
    hub.relayed_broadcast(relayed[3]);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].event, "broadcast");
    Json privately = relayed[3];
    privately["private"] = true;
    hub.relayed_broadcast(privately);
    EXPECT_EQ(heard.size(), 1u) << "a private channel's broadcast never reaches the public one of that name";
}

// Two windows of one person share a presence key: when one tracks anew,
// the key leaves whole and joins with both metas, so the other window's
// meta keeps its ref and its own leave later removes it.
TEST_F(RealtimeRelayInHub, AKeyOfTwoMembersChangesByLeavingWhole) {
    // Frames to the two windows land here, so heard counts only what the fixture's member, an
    // onlooker with another key, receives.
    std::vector<ChannelMessage> ignored;
    auto first = recording_member("realtime:room", ignored);
    auto second = recording_member("realtime:room", ignored);
    first->presence_key = second->presence_key = "person";
    for (const auto& window : {first, second}) hub.join(window);
    hub.track(first, {{"window", 1}});
    hub.track(second, {{"window", 2}});
    heard.clear();
    // The onlooker gets two frames: a leave with both old metas, then a join with the first
    // window's meta and the new busy one.
    hub.track(second, {{"window", 2}, {"status", "busy"}});
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].payload["leaves"]["person"]["metas"].size(), 2u);
    EXPECT_EQ(heard[0].payload["joins"], Json::object());
    EXPECT_EQ(heard[1].payload["joins"]["person"]["metas"].size(), 2u);
    hub.leave(first);
    // Leaving adds another pair, frames 2 and 3: the key goes whole and rejoins with the second
    // window's meta, now at index 0.
    ASSERT_EQ(heard.size(), 4u);
    EXPECT_EQ(heard[3].payload["joins"]["person"]["metas"][0]["status"], "busy");
}
