#include "desktop/tobbin_chat.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plinthwick::desktop {
namespace {

// Records the events, and whether the request was already waiting when each went.
class RecordingSink : public EventSink {
public:
    explicit RecordingSink(TobbinState& state) : state_(state) {}
    void emit_all(std::string_view event, const Json&) override { sent.push_back("*:" + std::string(event)); }
    void emit_to(std::string_view label, std::string_view event, const Json& payload) override {
        sent.push_back(std::string(label) + ":" + std::string(event) + ":" + payload.dump());
        auto waiting = state_.take();
        waiting_at_emission.push_back(waiting.has_value());
        if (waiting) state_.store(*waiting);
    }
    std::vector<std::string> sent;
    std::vector<bool> waiting_at_emission;

private:
    TobbinState& state_;
};

class TobbinCommands : public ::testing::Test {
protected:
    ipc::CommandTable table = ipc::CommandTable::standard();
    TobbinState state;
    RecordingSink sink{state};

    void SetUp() override { bind_tobbin_commands(table, state, sink); }

    ipc::CommandResult call(std::string_view name, const Json& args, std::string_view label) {
        return table.find(name)->body({args, label, nullptr});
    }
    ipc::CommandResult open(const Json& scope, std::string_view label = "main") {
        return call("open_tobbin_chat", {{"scope", scope}}, label);
    }
    ipc::CommandResult take(std::string_view label = "desktop-avatar") {
        return call("take_tobbin_chat_request", Json::object(), label);
    }
    static Json value(const ipc::CommandResult& result) {
        EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().message);
        return result ? std::get<Json>(*result) : Json("failed");
    }
};

TEST_F(TobbinCommands, OnlyTheMainAndPersonaWindowsMayAskAndOnlyThePersonaMayTake) {
    struct Case {
        const char* command;
        const char* label;
        bool allowed;
    };
    const Case cases[] = {
        {"open_tobbin_chat", "main", true},          {"open_tobbin_chat", "desktop-avatar", true},
        {"open_tobbin_chat", "board-1", false},      {"open_tobbin_chat", "call-cameras", false},
        {"take_tobbin_chat_request", "main", false}, {"take_tobbin_chat_request", "board-1", false},
    };
    for (const auto& [command, label, allowed] : cases) {
        auto result = call(command, {{"scope", Json::object()}}, label);
        EXPECT_EQ(result.has_value(), allowed) << command << " from " << label;
        if (!allowed) {
            EXPECT_EQ(result.error().message, "Finestra non autorizzata") << command << " from " << label;
            EXPECT_EQ(result.error().code, ipc::ErrorCode::access_denied);
        }
    }
    // the refused takes left the request in place
    EXPECT_EQ(value(take()), Json::object());
}

TEST_F(TobbinCommands, TheLatestRequestIsTakenOnceAndTheWindowHearsOfEachAfterItIsStored) {
    EXPECT_EQ(value(take()), nullptr);
    value(open({{"view", "updates"}, {"taskId", "t1"}}));
    value(open({{"question", "Come va?"}, {"projectId", nullptr}}, "desktop-avatar"));
    EXPECT_EQ(value(take()), (Json{{"question", "Come va?"}}));
    EXPECT_EQ(value(take()), nullptr);
    EXPECT_EQ(sink.sent, (std::vector<std::string>{"desktop-avatar:desktop-tobbin-open:null",
                                                   "desktop-avatar:desktop-tobbin-open:null"}));
    EXPECT_EQ(sink.waiting_at_emission, (std::vector<bool>{true, true}));

    value(open(Json::object()));
    EXPECT_EQ(value(take()), Json::object());
    const Json full = {{"view", "chat"}, {"messageId", "m"}, {"projectId", "p"}, {"taskId", "t"}, {"question", "q"}};
    value(open(full));
    EXPECT_EQ(value(take()), full);
}

TEST(TobbinAvatarPosition, SitsSixteenPixelsInsideTheWorkAreasBottomRightCorner) {
    struct Case {
        const char* what;
        ScreenArea work_area;
        ScreenPoint expected;
    };
    const Case cases[] = {
        {"whole screen", {0, 0, 1600, 1000}, {1456, 836}},
        {"panel along the bottom", {0, 0, 1600, 968}, {1456, 804}},
        {"panel along the right", {0, 32, 1552, 968}, {1408, 836}},
        {"primary monitor right of another", {1920, 0, 1280, 1024}, {3056, 860}},
        // 2880 x 1800 device pixels at scale 2: (2592, 1472) in device pixels
        {"double-density display", {0, 0, 1440, 900}, {1296, 736}},
        {"work area smaller than the window", {10, 20, 100, 120}, {10, 20}},
    };
    for (const auto& [what, area, expected] : cases) {
        EXPECT_EQ(tobbin_avatar_position(area), expected) << what;
    }
}

}  // namespace
}  // namespace plinthwick::desktop
