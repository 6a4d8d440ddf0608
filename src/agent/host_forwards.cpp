/*
 * Maps a command's name to what the agent host is sent for it: a method, the argument keys with
 * their fill values, and the road the request takes. The rows sit in one constant vector, built on
 * first use and shared by both lookups. host_forwards hands out the whole table as a span, while
 * host_forward searches it for one name and ends the process when there is none. Nothing is sent
 * from here; callers read a row and act on it.
 */
#include "agent/host_forwards.hpp"

#include <cstdio>
#include <cstdlib>

namespace plinthwick::agent {

namespace {

// Short names for the last two columns of the table. Rows are filled by position, in the order in
// which HostForward declares its members, so reordering that struct means reordering the rows.
constexpr auto local = HostRoad::local;
// Rows on this road have "sessionKey" as their first key, as pi_abort does; run_plan_check carries
// that key too, but last, and goes to the local host.
constexpr auto session = HostRoad::session;
// The keys listed for these rows, pi_login and pi_prompt, do not shape the desktop's request.
constexpr auto own_body = HostRoad::own_body;
// These rows leave the key list empty because the input object supplies the fields itself.
// pi_document_workspace differs: it is a local row with a key named "input", so its value stays
// nested.
constexpr auto input_object = HostRoad::input_object;
constexpr bool desktop_only = false;
constexpr bool both_roads = true;

// A bare string in a key list converts to a HostKey that fills with null; this helper is for keys
// whose absence must reach the host as false, such as "force" in cleanup_task_worktree.
constexpr HostKey flag(std::string_view key) {
    return {key, KeyFill::false_flag};
}
// Used for "dependencyBranches", where a pair such as ["topic", "abc"] goes out as {"branch":
// "topic", "headCommit": "abc"}.
constexpr HostKey dependencies(std::string_view key) {
    return {key, KeyFill::dependency_sources};
}

const std::vector<HostForward>& table() {
    // Initialised once, on the first call, which the language makes thread-safe, and constant
    // afterwards. As a worked row, git_branch_snapshot called with just cwd "/p" and branch "x"
    // sends method "gitBranchSnapshot", those two values, base null, taskId null and fetchRemote
    // false. The names are views, so rows need string literals or other text that lives as long as
    // the table.
    static const std::vector<HostForward> forwards = {
        // catalogue, accounts and credentials
        {"pi_catalog", "catalog", {}, local, desktop_only},
        {"pi_office_catalog", "officeCatalog", {"providerId"}, local, desktop_only},
        {"pi_list_global_skills", "listGlobalSkills", {}, local, desktop_only},
        {"pi_set_default_model", "setDefaultModel", {"providerId", "modelId"}, local, both_roads},
        {"pi_logout", "logout", {"providerId"}, local, both_roads},
        {"pi_login", "login", {"providerId", "remote"}, own_body, both_roads},
        {"pi_login_input", "loginInput", {"value"}, local, both_roads},
        {"pi_cancel_login", "cancelLogin", {}, local, both_roads},
        {"pi_claude_remote_token_status", "claudeCodeRemoteTokenStatus", {}, local, desktop_only},
        {"pi_set_claude_remote_token", "setClaudeCodeRemoteToken", {"token"}, local, both_roads},
        {"pi_remove_claude_remote_token", "removeClaudeCodeRemoteToken", {}, local, both_roads},
        {"pi_set_copilot_remote_token", "setCopilotRemoteToken", {"token"}, local, both_roads},
        {"pi_remove_copilot_remote_token", "removeCopilotRemoteToken", {}, local, both_roads},
        {"pi_remove_cursor_remote_login", "removeCursorRemoteLogin", {}, local, both_roads},
        {"pi_remote_credentials_status", "remoteCredentialsStatus", {}, local, both_roads},
        // office
        {"pi_close_office_processes", "closeOfficeProcesses", {}, local, desktop_only},
        {"pi_record_office_latency", "recordOfficeLatency", {"sample"}, local, desktop_only},
        {"pi_document_workspace", "documentWorkspace", {"input"}, local, desktop_only},
        {"pi_prepare_office_room_image", "prepareOfficeRoomImage", {}, local, desktop_only},
        {"pi_prepare_office_character_photo", "prepareOfficeCharacterPhoto", {"src"}, local, desktop_only},
        {"pi_read_office_character_photo", "readOfficeCharacterPhoto", {"imageId"}, local, desktop_only},
        {"pi_remove_office_character_photo", "removeOfficeCharacterPhoto", {"imageId"}, local, desktop_only},
        {"pi_read_office_room_image", "readOfficeRoomImage", {"imageId", "singleImage"}, local, desktop_only},
        // sessions
        {"pi_prompt", "prompt", {"input"}, own_body, both_roads},
        {"pi_abort", "abort", {"sessionKey"}, session, both_roads},
        {"pi_wait_prompt", "waitPrompt", {"sessionKey"}, session, both_roads},
        {"pi_respond_request", "respondRequest", {"sessionKey", "requestId", "answer"}, session, both_roads},
        // git, worktrees and project runs
        {"git_ensure_repo", "gitEnsureRepo", {"cwd", "initialize"}, local, desktop_only},
        {"git_snapshot", "gitSnapshot", {"cwd"}, local, both_roads},
        {"pi_isolation_status", "isolationStatus", {}, local, both_roads},
        {"git_branch_snapshot",
         "gitBranchSnapshot",
         {"cwd", "branch", "base", "taskId", flag("fetchRemote")},
         local,
         both_roads},
        {"git_prepare_task_branch",
         "gitPrepareTaskBranch",
         {"cwd", "branchName", "baseBranch", "taskId", flag("isolated"), flag("requireExisting"), "taskHeadCommit",
          dependencies("dependencyBranches"), flag("allowConflictResolution"), "dependencyResolution", "authorName",
          "authorEmail"},
         local,
         both_roads},
        {"git_sync_pushed_task_branch", "gitSyncPushedTaskBranch", {"cwd", "branchName", "taskId"}, local, both_roads},
        {"cleanup_task_worktree", "cleanupTaskWorktree", {"cwd", "taskId", flag("force")}, local, both_roads},
        {"git_finish_task_branch",
         "gitFinishTaskBranch",
         {"cwd", "baseBranch", "commitMessage", "authorName", "authorEmail", flag("isolated")},
         local,
         both_roads},
        {"git_fennick_tree", "gitFennickTree", {"cwd", flag("fetchRemote")}, local, both_roads},
        {"git_merge_branches",
         "gitMergeBranches",
         {"cwd", "source", "target", flag("deleteSource"), "columnMerge", flag("pushTarget"), "authorName",
          "authorEmail", flag("isolated"), "expectedHeads", "changelogBranch", "changelogTasks"},
         local,
         both_roads},
        {"git_create_branch", "gitCreateBranch", {"cwd", "branch", "base"}, local, both_roads},
        {"git_checkout_branch", "gitCheckoutBranch", {"cwd", "branch"}, local, both_roads},
        {"git_sync_branch", "gitSyncBranch", {"cwd", "branch", "authorName", "authorEmail"}, local, both_roads},
        {"git_push_branch",
         "gitPushBranch",
         {"cwd", "branch", flag("dropLocal"), flag("isolated"), "authorName", "authorEmail"},
         local,
         both_roads},
        {"git_delete_branch", "gitDeleteBranch", {"cwd", "branch"}, local, both_roads},
        {"git_preview_branch",
         "gitPreviewBranch",
         {"cwd", "branch", "base", "sourceCommit", "authorName", "authorEmail"},
         local,
         both_roads},
        {"git_project_release",
         "gitProjectRelease",
         {"cwd", "branch", "action", flag("changelogEnabled"), "changelogTasks", "version", "offset", "expectedHead",
          "authorName", "authorEmail"},
         local,
         both_roads},
        {"detect_project_run", "detectProjectRun", {"cwd"}, local, both_roads},
        {"start_project_run",
         "startProjectRun",
         {"cwd", "taskId", flag("forceRestart"), "command", flag("previewReady")},
         local,
         both_roads},
        {"stop_project_run", "stopProjectRun", {"cwd"}, local, both_roads},
        {"get_project_run", "getProjectRun", {"cwd"}, local, both_roads},
        {"run_plan_check", "runPlanCheck", {"cwd", "kind", "command", "sessionKey"}, local, desktop_only},
        // MCP servers: what they need on this computer, kept by the host
        {"mcp_list_credentials", "mcpListCredentials", {"accountId", "projectId"}, local, desktop_only},
        {"mcp_set_credential",
         "mcpSetCredential",
         {"accountId", "serverId", "projectId", "key", "secret"},
         local,
         desktop_only},
        {"mcp_delete_credential",
         "mcpDeleteCredential",
         {"accountId", "serverId", "projectId", "key"},
         local,
         desktop_only},
        {"mcp_list_oauth", "mcpListOAuth", {}, local, desktop_only},
        {"mcp_login", "mcpLogin", {}, input_object, desktop_only},
        {"mcp_forget_server_credentials", "mcpForgetServerCredentials", {"serverId"}, local, desktop_only},
        {"mcp_list_tools", "mcpListTools", {"cwd", "servers", "accountId", "projectId"}, local, desktop_only},
        {"mcp_call", "mcpCall", {}, input_object, desktop_only},
    };
    return forwards;
}

}  // namespace

// The span points into the static vector, so it stays valid after the call without a copy.
std::span<const HostForward> host_forwards() {
    return table();
}

// Walks the rows from the top and returns a reference into the table. Names must match exactly,
// case included, and if two rows shared a command the upper one would win.
const HostForward& host_forward(std::string_view command) {
    for (const auto& forward : table()) {
        if (forward.command == command) return forward;
    }
    // A string_view need not end in a zero byte, so its length goes along as the precision, which
    // printf expects as an int.
    std::fprintf(stderr, "no agent host forward for the command %.*s\n", static_cast<int>(command.size()),
                 command.data());
    // There is no row to refer to, so the function cannot return.
    std::abort();
}

}  // namespace plinthwick::agent
