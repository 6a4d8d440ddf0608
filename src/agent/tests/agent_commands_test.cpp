#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "agent/host_forwards.hpp"
#include "host_fixture.hpp"

using namespace plinthwick;
using namespace plinthwick::agent;
using test_support::AgentCommands;
using test_support::HostFixture;

namespace {

Json sent_request(const ipc::CommandResult& result) {
    EXPECT_TRUE(result) << (result ? "" : result.error());
    // EXPECT does not leave the function, so a failed command has to return before its value is
    // read.
    if (!result) return {};
    Json request = Json::parse(std::get<Json>(*result)["line"].get<std::string>());
    request.erase("id");
    return request;
}

// A failed command is recorded as a test failure and yields null JSON, since the result then holds
// no value.
Json answer(const ipc::CommandResult& result) {
    EXPECT_TRUE(result) << (result ? "" : result.error());
    return result ? std::get<Json>(*result) : Json{};
}

}  // namespace

TEST(AgentCommands, ForwardTheDocumentedRequests) {
    HostFixture fixture;
    fixture.use_stand_in_host(test_support::stand_in_host);
    PiState state(fixture.places(), fixture.sink());
    AgentCommands run(state);
    Json none = Json::object();
    // A number, a string and an object in one array: the latency and tool list cases expect it
    // back unchanged, nesting included.
    Json sample = Json::array({1, "two", Json{{"totalMs", 3}}});
    struct Case {
        const char* name;
        ipc::CommandResult result;
        Json expected;
    };
    // The commands run while this array is initialised, in the order written. The expected side
    // shows how missing arguments are filled: start_project_run with only cwd gains null for
    // taskId and command and false for forceRestart and previewReady, while the undeclared shell
    // key is left out. The input of mcp_login is spread into the request and its method replaced,
    // whereas pi_document_workspace keeps input as a member.
    const Case cases[] = {
        {"catalog", run("pi_catalog", none), {{"method", "catalog"}}},
        {"office catalog without provider",
         run("pi_office_catalog", none),
         {{"method", "officeCatalog"}, {"providerId", nullptr}}},
        {"office catalog",
         run("pi_office_catalog", {{"providerId", "claude"}}),
         {{"method", "officeCatalog"}, {"providerId", "claude"}}},
        {"skills", run("pi_list_global_skills", none), {{"method", "listGlobalSkills"}}},
        {"default model",
         run("pi_set_default_model", {{"providerId", "codex"}, {"modelId", "gpt"}}),
         {{"method", "setDefaultModel"}, {"providerId", "codex"}, {"modelId", "gpt"}}},
        {"logout", run("pi_logout", {{"providerId", "codex"}}), {{"method", "logout"}, {"providerId", "codex"}}},
        {"claude token status",
         run("pi_claude_remote_token_status", none),
         {{"method", "claudeCodeRemoteTokenStatus"}}},
        {"claude token",
         run("pi_set_claude_remote_token", {{"token", "t-1"}}),
         {{"method", "setClaudeCodeRemoteToken"}, {"token", "t-1"}}},
        {"claude token removal",
         run("pi_remove_claude_remote_token", none),
         {{"method", "removeClaudeCodeRemoteToken"}}},
        {"copilot token",
         run("pi_set_copilot_remote_token", {{"token", "t-2"}}),
         {{"method", "setCopilotRemoteToken"}, {"token", "t-2"}}},
        {"copilot token removal",
         run("pi_remove_copilot_remote_token", none),
         {{"method", "removeCopilotRemoteToken"}}},
        {"cursor removal", run("pi_remove_cursor_remote_login", none), {{"method", "removeCursorRemoteLogin"}}},
        {"remote credentials", run("pi_remote_credentials_status", none), {{"method", "remoteCredentialsStatus"}}},
        {"close office", run("pi_close_office_processes", none), {{"method", "closeOfficeProcesses"}}},
        {"latency sample as it came",
         run("pi_record_office_latency", {{"sample", sample}}),
         {{"method", "recordOfficeLatency"}, {"sample", sample}}},
        {"document input null",
         run("pi_document_workspace", {{"input", nullptr}}),
         {{"method", "documentWorkspace"}, {"input", nullptr}}},
        {"run detection", run("detect_project_run", {{"cwd", "/p"}}), {{"method", "detectProjectRun"}, {"cwd", "/p"}}},
        {"run start with only the folder",
         run("start_project_run", {{"cwd", "/p"}}),
         {{"method", "startProjectRun"},
          {"cwd", "/p"},
          {"taskId", nullptr},
          {"forceRestart", false},
          {"command", nullptr},
          {"previewReady", false}}},
        {"run start, extra keys dropped",
         run("start_project_run", {{"cwd", "/p"},
                                   {"taskId", "t1"},
                                   {"forceRestart", true},
                                   {"command", "npm run dev"},
                                   {"previewReady", true},
                                   {"shell", "rm -rf /"}}),
         {{"method", "startProjectRun"},
          {"cwd", "/p"},
          {"taskId", "t1"},
          {"forceRestart", true},
          {"command", "npm run dev"},
          {"previewReady", true}}},
        {"run stop", run("stop_project_run", {{"cwd", "/p"}}), {{"method", "stopProjectRun"}, {"cwd", "/p"}}},
        {"run read", run("get_project_run", {{"cwd", "/p"}}), {{"method", "getProjectRun"}, {"cwd", "/p"}}},
        {"plan check",
         run("run_plan_check", {{"cwd", "/p"}, {"kind", "test"}, {"command", "npm test"}, {"sessionKey", "s"}}),
         {{"method", "runPlanCheck"}, {"cwd", "/p"}, {"kind", "test"}, {"command", "npm test"}, {"sessionKey", "s"}}},
        {"room image", run("pi_prepare_office_room_image", none), {{"method", "prepareOfficeRoomImage"}}},
        {"character photo",
         run("pi_prepare_office_character_photo", {{"src", "data:image/png;base64,AA=="}}),
         {{"method", "prepareOfficeCharacterPhoto"}, {"src", "data:image/png;base64,AA=="}}},
        {"character photo read",
         run("pi_read_office_character_photo", {{"imageId", "i1"}}),
         {{"method", "readOfficeCharacterPhoto"}, {"imageId", "i1"}}},
        {"character photo removal",
         run("pi_remove_office_character_photo", {{"imageId", "i1"}}),
         {{"method", "removeOfficeCharacterPhoto"}, {"imageId", "i1"}}},
        {"room image read",
         run("pi_read_office_room_image", {{"imageId", "r1"}, {"singleImage", true}}),
         {{"method", "readOfficeRoomImage"}, {"imageId", "r1"}, {"singleImage", true}}},
        {"credential without project",
         run("mcp_set_credential", {{"accountId", "a"}, {"serverId", "s"}, {"key", "K"}, {"secret", "v"}}),
         {{"method", "mcpSetCredential"},
          {"accountId", "a"},
          {"serverId", "s"},
          {"projectId", nullptr},
          {"key", "K"},
          {"secret", "v"}}},
        {"tools with servers as they came",
         run("mcp_list_tools", {{"cwd", "/p"}, {"servers", sample}, {"accountId", "a"}}),
         {{"method", "mcpListTools"}, {"cwd", "/p"}, {"servers", sample}, {"accountId", "a"}, {"projectId", nullptr}}},
        {"login input with its method replaced",
         run("mcp_login", {{"input", {{"server", {{"id", "s"}}}, {"method", "other"}}}}),
         {{"method", "mcpLogin"}, {"server", {{"id", "s"}}}}},
        {"call input null", run("mcp_call", {{"input", nullptr}}), {{"method", "mcpCall"}}},
    };
    // Whole objects are compared, so a key too many fails like a missing one. The name tells which
    // case failed.
    for (const auto& c : cases) EXPECT_EQ(sent_request(c.result), c.expected) << c.name;
}

TEST(AgentCommands, ReachTheRealHost) {
    HostFixture fixture;
    PiState state(fixture.places(), fixture.sink());
    AgentCommands run(state);
    Json catalog = answer(run("pi_catalog", Json::object()));
    EXPECT_TRUE(catalog["available"]) << catalog.dump(2);
    EXPECT_EQ(catalog["defaultProvider"], "scripted");

    ASSERT_TRUE(run("pi_set_claude_remote_token", {{"token", "sk-secret-value"}}));
    Json status = answer(run("pi_remote_credentials_status", Json::object()));
    EXPECT_EQ(status["claudeCode"], true);
    EXPECT_EQ(status["copilot"], false);
    // The status may say that a token exists but must not contain it. The whole dump is searched,
    // whichever key it might sit under.
    EXPECT_EQ(status.dump().find("sk-secret-value"), std::string::npos);
    struct stat info {};
    auto file = fixture.places().product_dir / "pi" / "remote-credentials.json";
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The mask drops the file type bits: 0100600 becomes 0600, readable and writable by the owner
    // alone.
    EXPECT_EQ(info.st_mode & 0777, 0600);

    std::string folder = fixture.places().product_dir.string();
    // No run was started in this folder; the host answers with a record that is not running
    // instead of an error.
    Json project_run = answer(run("get_project_run", {{"cwd", folder}}));
    EXPECT_EQ(project_run["cwd"], folder);
    EXPECT_EQ(project_run["running"], false);

    // The host's own error text must arrive as the command's error, word for word.
    auto failed = run("pi_set_default_model", {{"providerId", "nobody"}, {"modelId", "x"}});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "Agente sconosciuto: nobody");
}

// An array is refused, while a null input is accepted: the "call input null" case above sends a
// request with nothing but its method.
TEST(AgentCommands, RefuseAnInputThatIsNotAnObject) {
    HostFixture fixture;
    fixture.use_stand_in_host(test_support::stand_in_host);
    PiState state(fixture.places(), fixture.sink());
    AgentCommands run(state);
    auto refused = run("mcp_call", {{"input", Json::array({1})}});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "L\u2019input di mcp_call deve essere un oggetto.");
}

// Stores a credential and reads the list back: the key's name is shown, the secret appears nowhere
// in it, and the file that holds the credentials is limited to its owner.
TEST(AgentCommands, KeepMcpSecretsInTheHost) {
    HostFixture fixture;
    PiState state(fixture.places(), fixture.sink());
    AgentCommands run(state);
    ASSERT_TRUE(run("mcp_set_credential",
                    {{"accountId", "a"}, {"serverId", "s"}, {"key", "API_KEY"}, {"secret", "mcp-secret-value-1"}}));
    Json listed = answer(run("mcp_list_credentials", {{"accountId", "a"}}));
    // Has to hold before the first element is indexed below.
    ASSERT_EQ(listed["credentials"].size(), 1U) << listed.dump();
    EXPECT_EQ(listed["credentials"][0]["key"], "API_KEY");
    EXPECT_EQ(listed.dump().find("mcp-secret-value-1"), std::string::npos);
    struct stat info {};
    auto file = fixture.places().product_dir / "pi" / "mcp-credentials.json";
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600);
}

// The forward table and the command table are written apart: each forward
// names a declared command and passes on only keys that command declares.
TEST(AgentCommands, ForwardsMatchTheDeclaredCommands) {
    auto commands = ipc::CommandTable::standard();
    for (const auto& forward : host_forwards()) {
        const auto* command = commands.find(forward.command);
        // Ends the test on a missing command, since the pointer is used in the loop below.
        ASSERT_NE(command, nullptr) << forward.command;
        for (const auto& key : forward.keys) {
            // Checked one way only: a command may declare a key that its forward leaves out, but a
            // forwarded key that is not declared fails.
            EXPECT_TRUE(std::ranges::any_of(command->spec.args, [&](const auto& arg) { return arg.key == key.name; }))
                << forward.command << " " << key.name;
        }
    }
    HostFixture fixture;
    // Needed only for binding; constructing it starts no host.
    PiState state(fixture.places(), fixture.sink());
    bind_agent_commands(commands, state);
    for (const auto& forward : host_forwards()) {
        // Looks only at whether a body is bound, without calling it.
        EXPECT_TRUE(static_cast<bool>(commands.find(forward.command)->body)) << forward.command;
    }
}
