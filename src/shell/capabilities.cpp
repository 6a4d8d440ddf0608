/*
 * Decides which shell operations a page may call, given the label of its window. A static table of
 * snake_case permissions is flattened once into Capability records, each holding the page's name
 * for the operation, the grant behind it and one flag per window group. A call is settled in two
 * steps: find_capability() turns the operation name into a record, or null when it is unknown, and
 * is_granted() reads the flag of the label's group. Table, list and index are built on first use
 * and not changed afterwards, so pointers into the list stay valid.
 */
#include "shell/capabilities.hpp"

#include <unordered_map>

namespace plinthwick::shell {

namespace {

enum Grant { AB, A_ONLY, B_ONLY };

// A facility may fill several rows, as "window" does, because a row carries one grant for all its
// permissions. A permission belongs in one row only: listed twice, it would give two records with
// the same operation, and find_capability() would see just the first.
struct FacilityGrants {
    const char* facility;
    Grant grant;
    std::vector<const char*> permissions;
};

// The granted operations by facility, as the application configuration lists them.
const std::vector<FacilityGrants>& grant_table() {
    static const std::vector<FacilityGrants> table = {
        {"app",
         AB,
         {"bundle_type", "identifier", "name", "register_listener", "remove_listener", "supports_multiple_windows",
          "version", "shell_version"}},
        {"event", AB, {"emit", "emit_to", "listen", "unlisten"}},
        {"image", AB, {"from_bytes", "from_path", "new", "rgba", "size"}},
        {"menu",
         AB,
         {"append",
          "create_default",
          "get",
          "insert",
          "is_checked",
          "is_enabled",
          "items",
          "new",
          "popup",
          "prepend",
          "remove",
          "remove_at",
          "set_accelerator",
          "set_as_app_menu",
          "set_as_help_menu_for_nsapp",
          "set_as_window_menu",
          "set_as_windows_menu_for_nsapp",
          "set_checked",
          "set_enabled",
          "set_icon",
          "set_text",
          "text"}},
        {"path",
         AB,
         {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"}},
        {"resources", AB, {"close"}},
        {"tray",
         AB,
         {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_with_as_template",
          "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}},
        {"webview", AB, {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
        {"webview", A_ONLY, {"create_webview_window"}},
        {"window",
         AB,
         {"activity_name",
          "available_monitors",
          "current_monitor",
          "cursor_position",
          "frame",
          "get_all_windows",
          "inner_position",
          "inner_size",
          "is_always_on_top",
          "is_closable",
          "is_decorated",
          "is_enabled",
          "is_focused",
          "is_fullscreen",
          "is_maximizable",
          "is_maximized",
          "is_minimizable",
          "is_minimized",
          "is_resizable",
          "is_visible",
          "monitor_from_point",
          "outer_position",
          "outer_size",
          "primary_monitor",
          "scale_factor",
          "scene_identifier",
          "theme",
          "title"}},
        {"window",
         AB,
         {"hide", "show", "set_focus", "set_min_size", "set_position", "set_resizable", "set_size", "start_dragging",
          "start_resize_dragging", "internal_toggle_maximize"}},
        {"window",
         A_ONLY,
         {"center", "close", "maximize", "unmaximize", "toggle_maximize", "unminimize", "set_always_on_top",
          "set_decorations", "set_ignore_cursor_events", "set_shadow", "set_title_bar_style"}},
        {"window", B_ONLY, {"set_max_size"}},
        {"dialog", A_ONLY, {"message", "open", "save"}},
        {"notification",
         A_ONLY,
         {"batch", "cancel", "check_permissions", "create_channel", "delete_channel", "get_active", "get_pending",
          "is_permission_granted", "list_channels", "notify", "permission_state", "register_action_types",
          "register_listener", "remove_active", "remove_listener", "request_permission", "show"}},
    };
    return table;
}

// Page names that differ from the camelCase of the grant.
const std::unordered_map<std::string, std::string>& renamed() {
    // Keys are facility and snake_case permission joined by a dot, as build_capabilities() forms
    // them before any case change; a key in camelCase would never match.
    static const std::unordered_map<std::string, std::string> names = {
        {"webview.create_webview_window", "webview.create"},
        {"webview.get_all_webviews", "webview.getAll"},
        {"webview.internal_toggle_devtools", "webview.toggleDevtools"},
        {"webview.webview_position", "webview.position"},
        {"webview.webview_size", "webview.size"},
    };
    return names;
}

// Drops each underscore and raises the letter after it: "set_min_size" becomes "setMinSize", and
// "close" stays as it is.
std::string camel_case(std::string_view snake) {
    std::string out;
    bool upper = false;
    for (char c : snake) {
        if (c == '_') {
            upper = true;
        } else {
            // The arithmetic holds for lowercase ASCII letters only, so a permission must have one
            // after each underscore.
            out += upper ? static_cast<char>(c - 'a' + 'A') : c;
            upper = false;
        }
    }
    return out;
}

std::vector<Capability> build_capabilities() {
    std::vector<Capability> all;
    for (const auto& group : grant_table()) {
        for (const char* permission : group.permissions) {
            auto qualified = std::string(group.facility) + "." + permission;
            // The exceptions come first: "webview.webview_size" is found here and becomes
            // "webview.size", where the general rule would give "webview.webviewSize".
            auto found = renamed().find(qualified);
            auto operation =
                found != renamed().end() ? found->second : std::string(group.facility) + "." + camel_case(permission);
            // Each flag is tested against the grant that excludes it, so AB sets both, A_ONLY sets
            // only group_a and B_ONLY only group_b.
            all.push_back({operation, group.facility, permission, group.grant != B_ONLY, group.grant != A_ONLY});
        }
    }
    // Shortcuts of path.resolveDirectory, under the same grant.
    for (const char* shortcut : {"appDataDir", "appCacheDir", "resourceDir", "homeDir", "tempDir", "downloadDir",
                                 "documentDir", "desktopDir"}) {
        // The two flags are written out here, not read from the table, so they have to be changed
        // by hand if the grant of "resolve_directory" changes there.
        all.push_back({std::string("path.") + shortcut, "path", "resolve_directory", true, true});
    }
    return all;
}

}  // namespace

// Labels are compared case-sensitively, and the prefix includes its hyphen: "board-7" is in group
// A, while "board" alone falls through to None.
WindowGroup group_of(std::string_view label) {
    if (label == "main" || label == "call-cameras" || label.starts_with("board-")) return WindowGroup::A;
    if (label == "desktop-avatar") return WindowGroup::B;
    return WindowGroup::None;
}

const std::vector<Capability>& capabilities() {
    static const std::vector<Capability> all = build_capabilities();
    return all;
}

// The pointer refers into the static list and must not be freed. Null means the operation is
// unknown, which a caller has to rule out before is_granted(), since that takes a reference.
const Capability* find_capability(std::string_view operation) {
    static const auto index = [] {
        std::unordered_map<std::string_view, const Capability*> map;
        // The keys are views of the strings inside the records, so nothing is copied, but the list
        // must not grow or be reordered once this index exists.
        for (const auto& capability : capabilities()) map.emplace(capability.operation, &capability);
        return map;
    }();
    auto found = index.find(operation);
    return found == index.end() ? nullptr : found->second;
}

bool is_granted(const Capability& capability, std::string_view label) {
    switch (group_of(label)) {
        case WindowGroup::A:
            return capability.group_a;
        case WindowGroup::B:
            return capability.group_b;
        case WindowGroup::None:
            return false;
    }
    // Reached only if group_of() returned a value outside the enumerators; the answer is then a
    // refusal as well.
    return false;
}

}  // namespace plinthwick::shell
