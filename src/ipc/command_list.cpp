// The complete set of IPC commands: names, modes and declared arguments in
// the order they are read. Bodies are attached by the owning subsystems.
#include "ipc/command_table.hpp"

namespace plinthwick::ipc {

namespace {

// The braces fill ArgSpec in member order: key, type, optional. With false, a call that leaves the
// key out is rejected before the body runs, and null counts as a wrong type unless the type is
// any().
ArgSpec req(std::string key, ArgType type) {
    return {std::move(key), std::move(type), false};
}
// An absent key and an explicit null both pass as not given, so the body has to handle the missing
// value; anything else must still match the type.
ArgSpec opt(std::string key, ArgType type) {
    return {std::move(key), std::move(type), true};
}

RecordField field(std::string key, ArgType type) {
    return {std::move(key), std::move(type), false};
}
RecordField optional_field(std::string key, ArgType type) {
    return {std::move(key), std::move(type), true};
}

ArgType str() {
    return string_type();
}
ArgType boolean() {
    return boolean_type();
}
// Leaves the shape of the value to the body. Even a required argument of this type accepts null,
// since only the key has to be there: pi_prompt takes {"input":null} but rejects {}.
ArgType any() {
    return any_json_type();
}
ArgType strings() {
    return array_of(string_type());
}

// {branch, headCommit} or [branch, headCommit]; unknown keys are ignored.
ArgType task_dependency_source() {
    // In the array form the position stands for the key, so ["y","abc"] means branch y with
    // headCommit abc. An element without a branch, such as {}, is rejected. Both forms may be
    // mixed within one list.
    return record_or_tuple("TaskDependencySource", {field("branch", str()), optional_field("headCommit", str())});
}

// The field order is part of the format, because a candidate may also come as an array:
// ["c","0",0] is read as candidate, sdpMid, sdpMLineIndex. A fourth element is rejected, so adding
// or moving a field changes which arrays are accepted.
ArgType candidate() {
    return record("Candidate", {field("candidate", str()), optional_field("sdpMid", str()),
                                optional_field("sdpMLineIndex", i32_type())});
}

// Both fields are needed once an sdp is given. native_peer_sdp declares the whole argument
// optional, so leaving sdp out passes, while {"type":"offer"} is rejected for its missing sdp
// field.
ArgType sdp() {
    return record("Sdp", {field("type", str()), field("sdp", str())});
}

ArgType slot() {
    return record("Slot", {field("slot", str()), field("kind", str()), optional_field("trackId", str())});
}

// urls has to be an array even for a single entry, unlike the browser's RTCIceServer, which also
// takes a bare string.
ArgType ice_config() {
    return record("IceConfig",
                  {field("urls", strings()), optional_field("username", str()), optional_field("credential", str())});
}

ArgType screen_kind() {
    return string_enum("ScreenKind", {"screen", "window"});
}

// Labels match exactly, including case: camera is accepted and Camera is rejected before a body
// sees it.
ArgType media_permission_kind() {
    return string_enum("MediaPermissionKind", {"microphone", "camera", "screen"});
}

// Its 25 labels are checked by the menu itself; here only the shape.
ArgType native_menu_labels() {
    return either("struct NativeMenuLabels", object_type("NativeMenuLabels"), strings());
}

// With every field optional, an empty scope {} is valid. A view outside the three names still
// fails the call, so a new view must be added here before a page can ask for it.
ArgType chat_scope() {
    return record("ChatScope", {optional_field("view", string_enum("ChatView", {"updates", "chat", "tasks"})),
                                optional_field("projectId", str()), optional_field("messageId", str()),
                                optional_field("taskId", str()), optional_field("question", str())});
}

ArgType tray_project() {
    return record("TrayProject", {field("id", str()), field("name", str())});
}

ArgType tray_labels() {
    std::vector<RecordField> fields;
    for (auto key : {"open", "tobbin", "empty", "more", "quit", "tooltipBusy", "projectFallback"}) {
        fields.push_back(optional_field(key, str()));
    }
    return record("TrayLabels", std::move(fields));
}

// Sync bodies run on the thread that calls dispatch(), which returns only when they are done, so
// they must be quick.
constexpr Mode S = Mode::Sync;
// These share a fixed number of workers, four by default; a body that waits would keep one of them
// from other tasks.
constexpr Mode A = Mode::Async;
// The blocking pool starts another thread when too few are idle, so a long wait here does not keep
// other jobs queued.
constexpr Mode AB = Mode::AsyncBlocking;

std::vector<CommandSpec> desktop_shell_commands() {
    return {
        {"available_project_directories", S, {req("paths", array_of(string_pair_type()))}},
        {"pick_directory", AB, {}},
        {"open_external_url", S, {req("url", str())}},
        {"open_local_path", S, {req("path", str())}},
        {"desktop_computer_name", S, {}},
        {"board_drag_buttons", S, {}},
        {"set_native_menu_labels", S, {req("labels", native_menu_labels())}},
        {"set_tray_status",
         S,
         {req("busy", boolean()), req("projects", array_of(tray_project())), opt("labels", tray_labels())}},
        {"take_tobbin_chat_request", S, {}},
        {"open_tobbin_chat", S, {req("scope", chat_scope())}},
        {"dictation_available", S, {opt("lang", str())}},
        {"dictation_languages", S, {}},
        {"start_dictation", S, {req("lang", str())}},
        {"stop_dictation", S, {}},
        {"desktop_notify", S, {req("title", str()), req("body", str()), opt("href", str())}},
    };
}

// An optional argument may stand before a required one, as expected does before value. Position
// only decides which problem is reported first: a compare write with just a key passes over
// expected and is rejected for value.
std::vector<CommandSpec> local_store_commands() {
    return {
        {"persistent_storage_compare_write", S, {req("key", str()), opt("expected", str()), req("value", str())}},
        {"persistent_storage_write", S, {req("key", str()), opt("value", str())}},
        {"persistent_storage_read", S, {req("key", str())}},
        {"persistent_storage_load", S, {}},
    };
}

// preference and tool are declared as plain strings, so the body has to deal with names it does
// not know.
std::vector<CommandSpec> environment_commands() {
    return {
        {"pi_node_status", AB, {}},
        {"pi_set_node_path", AB, {opt("path", str())}},
        {"pick_node_binary", AB, {}},
        {"desktop_env_status", AB, {}},
        {"desktop_env_choose_node", AB, {req("preference", str()), opt("path", str())}},
        {"desktop_env_install", AB, {req("tool", str())}},
        {"desktop_cpu_arch", S, {}},
    };
}

// These all run on the blocking pool, so pi_abort or pi_respond_request gets a thread even while
// pi_wait_prompt calls are holding others. Required values declared with any(), such as input and
// answer, are checked no further than the presence of their key.
std::vector<CommandSpec> agent_host_commands() {
    return {
        {"pi_catalog", AB, {}},
        {"pi_office_catalog", AB, {opt("providerId", str())}},
        {"pi_list_global_skills", AB, {}},
        {"pi_claude_remote_token_status", AB, {}},
        {"pi_set_claude_remote_token", AB, {req("token", str())}},
        {"pi_remove_claude_remote_token", AB, {}},
        {"pi_remote_credentials_status", AB, {}},
        {"pi_remove_cursor_remote_login", AB, {}},
        {"pi_set_copilot_remote_token", AB, {req("token", str())}},
        {"pi_remove_copilot_remote_token", AB, {}},
        {"pi_set_default_model", AB, {req("providerId", str()), req("modelId", str())}},
        {"pi_login", AB, {req("providerId", str()), opt("remote", boolean())}},
        {"pi_logout", AB, {req("providerId", str())}},
        {"pi_close_office_processes", AB, {}},
        {"pi_record_office_latency", AB, {req("sample", any())}},
        {"pi_login_input", AB, {req("value", str())}},
        {"pi_cancel_login", AB, {}},
        {"pi_prompt", AB, {req("input", any())}},
        {"pi_document_workspace", AB, {req("input", any())}},
        {"pi_abort", AB, {req("sessionKey", str())}},
        {"pi_respond_request", AB, {req("sessionKey", str()), req("requestId", str()), req("answer", any())}},
        {"pi_wait_prompt", AB, {req("sessionKey", str())}},
    };
}

// Where the author pair is followed by further arguments, as by isolated in
// git_finish_task_branch, it is written out, because with_author can only append at the end.
std::vector<CommandSpec> tasks_and_git_commands() {
    // A function rather than a stored list, so that each use gets fresh specs; the loop below
    // moves them out.
    const auto author = [] { return std::vector{opt("authorName", str()), opt("authorEmail", str())}; };
    // Takes the list by value, adds authorName and authorEmail and hands it back. git_sync_branch
    // thus reads cwd, branch, authorName, authorEmail, in that order.
    auto with_author = [&](std::vector<ArgSpec> args) {
        for (auto& arg : author()) args.push_back(std::move(arg));
        return args;
    };
    return {
        {"pi_prepare_office_room_image", AB, {}},
        {"pi_prepare_office_character_photo", AB, {req("src", str())}},
        {"pi_read_office_character_photo", AB, {req("imageId", str())}},
        {"pi_remove_office_character_photo", AB, {req("imageId", str())}},
        {"pi_read_office_room_image", AB, {req("imageId", str()), req("singleImage", boolean())}},
        {"git_ensure_repo", AB, {req("cwd", str()), req("initialize", boolean())}},
        {"git_snapshot", AB, {req("cwd", str())}},
        {"pi_isolation_status", AB, {}},
        {"git_branch_snapshot",
         AB,
         {req("cwd", str()), req("branch", str()), opt("base", str()), opt("taskId", str()),
          opt("fetchRemote", boolean())}},
        {"git_prepare_task_branch", AB,
         with_author({req("cwd", str()), req("branchName", str()), opt("baseBranch", str()), opt("taskId", str()),
                      opt("isolated", boolean()), opt("requireExisting", boolean()), opt("taskHeadCommit", str()),
                      opt("dependencyBranches", array_of(task_dependency_source())),
                      opt("allowConflictResolution", boolean()), opt("dependencyResolution", any())})},
        {"git_sync_pushed_task_branch", AB, {req("cwd", str()), req("branchName", str()), req("taskId", str())}},
        {"git_finish_task_branch",
         AB,
         {req("cwd", str()), req("baseBranch", str()), req("commitMessage", str()), opt("authorName", str()),
          opt("authorEmail", str()), opt("isolated", boolean())}},
        {"cleanup_task_worktree", AB, {req("cwd", str()), req("taskId", str()), opt("force", boolean())}},
        {"git_fennick_tree", AB, {req("cwd", str()), opt("fetchRemote", boolean())}},
        {"git_merge_branches",
         AB,
         {req("cwd", str()), req("source", str()), req("target", str()), opt("deleteSource", boolean()),
          opt("columnMerge", any()), opt("pushTarget", boolean()), opt("authorName", str()), opt("authorEmail", str()),
          opt("isolated", boolean()), opt("expectedHeads", any()), opt("changelogBranch", str()),
          opt("changelogTasks", any())}},
        {"git_project_release", AB,
         with_author({req("cwd", str()), req("branch", str()), req("action", str()), opt("changelogEnabled", boolean()),
                      opt("changelogTasks", any()), opt("version", str()), opt("offset", u64_type()),
                      opt("expectedHead", str())})},
        {"git_create_branch", AB, {req("cwd", str()), req("branch", str()), req("base", str())}},
        {"git_checkout_branch", AB, {req("cwd", str()), req("branch", str())}},
        {"git_push_branch",
         AB,
         {req("cwd", str()), req("branch", str()), opt("dropLocal", boolean()), opt("isolated", boolean()),
          opt("authorName", str()), opt("authorEmail", str())}},
        {"git_sync_branch", AB, with_author({req("cwd", str()), req("branch", str())})},
        {"git_delete_branch", AB, {req("cwd", str()), req("branch", str())}},
        {"git_preview_branch", AB,
         with_author({req("cwd", str()), req("branch", str()), opt("base", str()), opt("sourceCommit", str())})},
        {"detect_project_run", AB, {req("cwd", str())}},
        {"run_plan_check",
         AB,
         {req("cwd", str()), req("kind", str()), req("command", str()), req("sessionKey", str())}},
        {"start_project_run",
         AB,
         {req("cwd", str()), opt("taskId", str()), opt("forceRestart", boolean()), opt("command", str()),
          opt("previewReady", boolean())}},
        {"stop_project_run", AB, {req("cwd", str())}},
        {"get_project_run", AB, {req("cwd", str())}},
        {"mcp_list_credentials", AB, {req("accountId", str()), opt("projectId", str())}},
        {"mcp_set_credential",
         AB,
         {req("accountId", str()), req("serverId", str()), opt("projectId", str()), req("key", str()),
          req("secret", str())}},
        {"mcp_delete_credential",
         AB,
         {req("accountId", str()), req("serverId", str()), opt("projectId", str()), req("key", str())}},
        {"mcp_list_oauth", AB, {}},
        {"mcp_login", AB, {req("input", any())}},
        {"mcp_forget_server_credentials", AB, {req("serverId", str())}},
        {"mcp_list_tools",
         AB,
         {req("cwd", str()), req("servers", any()), req("accountId", str()), opt("projectId", str())}},
        {"mcp_call", AB, {req("input", any())}},
    };
}

// Only native_peer_open declares a channel. The dispatcher builds one channel per call, from the
// first channel argument of the spec, and reads its id directly, so events is required and a
// second channel would not be opened. native_screen_uses_system_picker is answered by the
// dispatcher itself, before arguments or body are looked at; the entry is still needed because the
// name is looked up first.
std::vector<CommandSpec> call_commands() {
    return {
        {"native_peer_close", S, {req("id", str())}},
        {"native_peer_relayed", A, {req("id", str())}},
        {"native_peer_bitrate",
         A,
         {req("id", str()), req("slot", str()), req("maxBitrate", u64_type()), req("degradation", str())}},
        {"native_peer_replace", A, {req("id", str()), req("slot", str()), opt("trackId", str())}},
        {"native_peer_wait_outbound", A, {req("id", str()), req("slots", strings())}},
        {"native_peer_stop_slots", A, {req("id", str()), opt("slots", strings()), opt("mids", strings())}},
        {"native_peer_mids", S, {req("id", str())}},
        {"native_peer_ice", A, {req("id", str()), req("candidate", candidate())}},
        {"native_peer_sdp",
         A,
         {req("id", str()), req("operation", str()), opt("sdp", sdp()), req("gather", boolean())}},
        {"native_peer_slots", A, {req("id", str()), req("slots", array_of(slot())), req("sendOnly", boolean())}},
        {"native_peer_data", S, {req("id", str()), req("operation", str()), opt("text", str())}},
        {"native_peer_open",
         S,
         {req("id", str()), req("iceServers", array_of(ice_config())), opt("dataOnly", boolean()),
          opt("sfu", boolean()), req("events", channel_type("PeerEvent"))}},
        {"native_calls_diagnostics", A, {}},
        {"native_calls_reset", S, {}},
        {"native_screen_capture", A, {opt("sourceId", str()), opt("kind", screen_kind()), req("constraints", any())}},
        {"native_screen_sources", AB, {}},
        {"native_media_constraints", S, {req("id", str()), req("constraints", any())}},
        {"native_media_stop", S, {req("id", str())}},
        {"native_media_enabled", S, {req("id", str()), req("enabled", boolean())}},
        {"native_media_audio_levels", A, {req("ids", strings())}},
        {"native_media_audio_level", S, {req("id", str())}},
        {"native_media_frame", S, {req("id", str())}},
        {"native_media_capture", A, {req("audio", boolean()), req("video", boolean()), req("constraints", any())}},
        // Declared A, but the body waits for the operating system's answer.
        {"request_media_permission", AB, {req("kind", media_permission_kind())}},
        {"media_permission_status", AB, {}},
        {"native_screen_uses_system_picker", S, {}},
    };
}

// cols and rows are limited to 0 to 65535: 70000, -1 and 80.5 are rejected, but 0 passes, so a
// body must expect it.
std::vector<CommandSpec> terminal_commands() {
    return {
        {"terminal_close", S, {req("id", str())}},
        {"terminal_resize", S, {req("id", str()), req("cols", u16_type()), req("rows", u16_type())}},
        {"terminal_write", S, {req("id", str()), req("data", str())}},
        {"terminal_ack", S, {req("id", str()), req("bytes", u64_type())}},
        {"terminal_open", A, {req("cols", u16_type()), req("rows", u16_type())}},
    };
}

std::vector<CommandSpec> update_commands() {
    return {
        {"fetch_desktop_release_manifest", AB, {req("url", str())}},
        {"install_desktop_update", AB, {req("url", str()), opt("filename", str())}},
        {"desktop_update_info", S, {}},
    };
}

}  // namespace

// Joins the groups into one table. Names must be unique across all groups, and the dispatcher only
// looks up names of 8 to 33 characters: pi_login has 8 and pi_prepare_office_character_photo has
// 33, so a shorter or longer name needs those limits changed too.
CommandTable CommandTable::standard() {
    std::vector<CommandSpec> all;
    // The braces build every group before the first pass. Elements of such a list are const, so
    // group is a copy, which lets the inner loop move the specs out. Group order becomes the order
    // of commands() and unbound_names().
    for (auto group : {desktop_shell_commands(), local_store_commands(), environment_commands(), agent_host_commands(),
                       tasks_and_git_commands(), call_commands(), terminal_commands(), update_commands()}) {
        for (auto& spec : group) all.push_back(std::move(spec));
    }
    return CommandTable(std::move(all));
}

}  // namespace plinthwick::ipc
