#include <gtest/gtest.h>
#include <sys/stat.h>

#include "agent/catalog_commands.hpp"
#include "host_fixture.hpp"

using namespace plinthwick;
using namespace plinthwick::agent;
using test_support::HostFixture;

namespace {

// Recovers the request from the echoed `line`, which is JSON text inside the JSON reply, hence the
// second parse. The `id` is dropped because the expected messages list none. A failed command
// records a test failure and yields null, so the other cases are still compared.
Json sent_request(const ipc::CommandResult& result) {
    EXPECT_TRUE(result) << (result ? "" : result.error());
    if (!result) return {};
    Json request = Json::parse(std::get<Json>(*result)["line"].get<std::string>());
    request.erase("id");
    return request;
}

Json answer(const ipc::CommandResult& result) {
    EXPECT_TRUE(result) << (result ? "" : result.error());
    return result ? std::get<Json>(*result) : Json{};
}

}  // namespace

TEST(CatalogCommands, ForwardTheDocumentedRequests) {
    HostFixture fixture;
    fixture.use_stand_in_host(test_support::stand_in_host);
    PiState state(fixture.places(), fixture.sink());
    Json none = Json::object();
    // Mixes a number, a string and an object to show that the sample is forwarded without being
    // reshaped.
    Json sample = Json::array({1, "two", Json{{"totalMs", 3}}});
    struct Case {
        const char* name;
        ipc::CommandResult result;
        Json expected;
    };
    // The commands run here, in order, while the array is initialised; the loop below only
    // compares their stored results.
    const Case cases[] = {
        {"catalog", pi_catalog(state, none), {{"method", "catalog"}}},
        {"office catalog without provider", pi_office_catalog(state, none),
         {{"method", "officeCatalog"}, {"providerId", nullptr}}},
        {"office catalog", pi_office_catalog(state, {{"providerId", "claude"}}),
         {{"method", "officeCatalog"}, {"providerId", "claude"}}},
        {"skills", pi_list_global_skills(state, none), {{"method", "listGlobalSkills"}}},
        {"default model", pi_set_default_model(state, {{"providerId", "codex"}, {"modelId", "gpt"}}),
         {{"method", "setDefaultModel"}, {"providerId", "codex"}, {"modelId", "gpt"}}},
        {"logout", pi_logout(state, {{"providerId", "codex"}}), {{"method", "logout"}, {"providerId", "codex"}}},
        {"claude token status", pi_claude_remote_token_status(state, none), {{"method", "claudeCodeRemoteTokenStatus"}}},
        {"claude token", pi_set_claude_remote_token(state, {{"token", "t-1"}}),
         {{"method", "setClaudeCodeRemoteToken"}, {"token", "t-1"}}},
        {"claude token removal", pi_remove_claude_remote_token(state, none), {{"method", "removeClaudeCodeRemoteToken"}}},
        {"copilot token", pi_set_copilot_remote_token(state, {{"token", "t-2"}}),
         {{"method", "setCopilotRemoteToken"}, {"token", "t-2"}}},
        {"copilot token removal", pi_remove_copilot_remote_token(state, none), {{"method", "removeCopilotRemoteToken"}}},
        {"cursor removal", pi_remove_cursor_remote_login(state, none), {{"method", "removeCursorRemoteLogin"}}},
        {"remote credentials", pi_remote_credentials_status(state, none), {{"method", "remoteCredentialsStatus"}}},
        {"close office", pi_close_office_processes(state, none), {{"method", "closeOfficeProcesses"}}},
        {"latency sample as it came", pi_record_office_latency(state, {{"sample", sample}}),
         {{"method", "recordOfficeLatency"}, {"sample", sample}}},
        {"document input null", pi_document_workspace(state, {{"input", nullptr}}),
         {{"method", "documentWorkspace"}, {"input", nullptr}}},
    };
    for (const auto& c : cases) EXPECT_EQ(sent_request(c.result), c.expected) << c.name;
}

TEST(CatalogCommands, ReachTheRealHost) {
    HostFixture fixture;
    PiState state(fixture.places(), fixture.sink());
    Json catalog = answer(pi_catalog(state, Json::object()));
    EXPECT_TRUE(catalog["available"]) << catalog.dump(2);
    EXPECT_EQ(catalog["defaultProvider"], "scripted");

    // Must come before the status request: claudeCode is expected to be true because of this
    // token, while copilot, given none, stays false.
    ASSERT_TRUE(pi_set_claude_remote_token(state, {{"token", "sk-secret-value"}}));
    Json status = answer(pi_remote_credentials_status(state, Json::object()));
    EXPECT_EQ(status["claudeCode"], true);
    EXPECT_EQ(status["copilot"], false);
    EXPECT_EQ(status.dump().find("sk-secret-value"), std::string::npos);
    struct stat info {};
    auto file = fixture.places().product_dir / "pi" / "remote-credentials.json";
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The mask drops the file type bits of st_mode; 0600 leaves read and write to the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600);

    auto failed = pi_set_default_model(state, {{"providerId", "nobody"}, {"modelId", "x"}});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "Agente sconosciuto: nobody");
}
