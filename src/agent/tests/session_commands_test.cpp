#include <gtest/gtest.h>

#include "host_fixture.hpp"

using namespace plinthwick;
using namespace plinthwick::agent;
using test_support::AgentCommands;
using test_support::HostFixture;

namespace {

// What the stand-in host saw: the request line and whether it is the remote kind.
struct Seen {
    Json request;
    bool remote;
};

Seen seen(const ipc::CommandResult& result) {
    EXPECT_TRUE(result) << (result ? "" : result.error());
    // The EXPECT above only records the failure; returning an empty Seen keeps std::get away from
    // an error result.
    if (!result) return {};
    const Json& reply = std::get<Json>(*result);
    return {Json::parse(reply["line"].get<std::string>()), reply["remote"] == "1"};
}

}  // namespace

TEST(SessionCommands, RouteEachSessionToTheKindOfItsLatestPrompt) {
    HostFixture fixture;
    fixture.use_stand_in_host(test_support::stand_in_host);
    PiState state(fixture.places(), fixture.sink());
    AgentCommands run(state);
    auto prompt = [&](Json input) { return seen(run("pi_prompt", Json{{"input", std::move(input)}})); };
    auto abort = [&](const char* key) { return seen(run("pi_abort", Json{{"sessionKey", key}})); };

    // The abort carries only the session key, so it can reach the remote host just because the
    // prompt before it did. The next prompt, without the flag, moves S back to local, and a
    // session that was never prompted is local too.
    EXPECT_TRUE(prompt({{"sessionKey", "S"}, {"remote", true}}).remote);
    EXPECT_TRUE(abort("S").remote);
    EXPECT_FALSE(prompt({{"sessionKey", "S"}}).remote);
    EXPECT_FALSE(abort("S").remote);
    EXPECT_FALSE(abort("never-prompted").remote);
    // Only a real boolean selects the remote host; the string "true" does not.
    EXPECT_FALSE(prompt({{"sessionKey", "T"}, {"remote", "true"}}).remote);
    // A method smuggled in with the input is overwritten, so this command cannot be turned into an
    // abort.
    EXPECT_EQ(prompt({{"sessionKey", "U"}, {"method", "abort"}}).request["method"], "prompt");
}

TEST(SessionCommands, SendTheDocumentedRequests) {
    HostFixture fixture;
    fixture.use_stand_in_host(test_support::stand_in_host);
    PiState state(fixture.places(), fixture.sink());
    AgentCommands run(state);
    struct Case {
        const char* name;
        ipc::CommandResult result;
        Json expected;  // the request without its id
    };
    Json answer = {{"action", "accept"}, {"content", Json::object()}};
    // The commands run while this array is being filled, from top to bottom and on one host. The
    // loop below only compares what they returned.
    const Case cases[] = {
        {"login without remote",
         run("pi_login", {{"providerId", "claude"}}),
         {{"method", "login"}, {"providerId", "claude"}, {"remote", false}}},
        {"remote login stays local",
         run("pi_login", {{"providerId", "cursor"}, {"remote", true}}),
         {{"method", "login"}, {"providerId", "cursor"}, {"remote", true}}},
        {"login input", run("pi_login_input", {{"value", "1234"}}), {{"method", "loginInput"}, {"value", "1234"}}},
        {"cancel login", run("pi_cancel_login", Json::object()), {{"method", "cancelLogin"}}},
        {"wait", run("pi_wait_prompt", {{"sessionKey", "w"}}), {{"method", "waitPrompt"}, {"sessionKey", "w"}}},
        {"respond",
         run("pi_respond_request", {{"sessionKey", "w"}, {"requestId", "request-1"}, {"answer", answer}}),
         {{"method", "respondRequest"}, {"sessionKey", "w"}, {"requestId", "request-1"}, {"answer", answer}}},
        {"null input", run("pi_prompt", {{"input", nullptr}}), {{"method", "prompt"}}},
    };
    for (const auto& c : cases) {
        Seen request = seen(c.result);
        // This holds for the remote login as well: its "remote" flag travels inside the request
        // and does not choose the host.
        EXPECT_FALSE(request.remote) << c.name;
        // The id depends on how many requests came before, so it is removed to keep the rows
        // independent of their order.
        request.request.erase("id");
        EXPECT_EQ(request.request, c.expected) << c.name;
    }
}

TEST(SessionCommands, RejectAPromptInputThatIsNotAnObject) {
    HostFixture fixture;
    fixture.use_stand_in_host(test_support::stand_in_host);
    PiState state(fixture.places(), fixture.sink());
    AgentCommands run(state);
    auto rejected = run("pi_prompt", {{"input", Json::array({1, 2})}});
    ASSERT_FALSE(rejected);
    EXPECT_EQ(rejected.error(), "L\u2019input del prompt deve essere un oggetto.");
    // Nothing was sent: the next request is the first one.
    EXPECT_EQ(seen(run("pi_cancel_login", Json::object())).request["id"], "req-1");
}
