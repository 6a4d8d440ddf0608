#include "desktop/native_menu.hpp"

#include <utility>

#include "desktop/text_labels.hpp"
#include "ipc/arg_types.hpp"

namespace plinthwick::desktop {

namespace {

constexpr std::array<LabelField, NativeMenuLabels::count> label_fields{{
    {"newProject", "Nuovo progetto"},
    {"searchProject", "Cerca progetto"},
    {"reload", "Ricarica"},
    {"codeSettings", "Impostazioni Plinthwick Office..."},
    {"about", "Informazioni su Plinthwick Office"},
    {"hide", "Nascondi Plinthwick Office"},
    {"quitApp", "Esci da Plinthwick Office"},
    {"go", "Vai"},
    {"dashboard", "Dashboard"},
    {"board", "Board"},
    {"gantt", "Gantt"},
    {"myTasks", "Le mie attività"},
    {"archive", "Archivio"},
    {"users", "Utenti"},
    {"account", "Account"},
    {"accountSettings", "Impostazioni account"},
    {"skills", "Skills"},
    {"agents", "Agenti"},
    {"tags", "Tag"},
    {"mcp", "Server MCP"},
    {"backup", "Backup progetti"},
    {"profile", "Profilo"},
    {"logoutAccount", "Esci dall'account"},
    {"website", "Sito Plinthwick"},
    {"desktopApp", "App desktop Plinthwick Office"},
}};

Json action(std::string_view id, std::string text, std::string_view accelerator = {}) {
    Json item{{"id", id}, {"text", std::move(text)}};
    if (!accelerator.empty()) item["accelerator"] = accelerator;
    return item;
}

Json standard(std::string_view kind) {
    return Json{{"item", kind}};
}

Json standard(std::string_view kind, std::string text) {
    return Json{{"item", kind}, {"text", std::move(text)}};
}

Json separator() {
    return standard("Separator");
}

Json submenu(std::string text, Json items) {
    return Json{{"text", std::move(text)}, {"items", std::move(items)}};
}

}  // namespace

std::expected<NativeMenuLabels, std::string> read_native_menu_labels(const Json& value) {
    NativeMenuLabels labels;
    if (value.is_object()) {
        for (std::size_t i = 0; i < label_fields.size(); ++i) {
            auto found = value.find(std::string(label_fields[i].key));
            if (found == value.end()) continue;
            if (auto error = read_label_text(*found, labels.fields[i])) {
                return std::unexpected("field `" + std::string(label_fields[i].key) + "`: " + *error);
            }
        }
        return labels;
    }
    if (value.is_array()) {
        if (value.size() > NativeMenuLabels::count) {
            return std::unexpected("invalid length " + std::to_string(value.size()) +
                                   ", expected struct NativeMenuLabels with 25 elements");
        }
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (auto error = read_label_text(value[i], labels.fields[i])) return std::unexpected(*error);
        }
        return labels;
    }
    return std::unexpected("invalid type: " + ipc::json_kind(value) + ", expected struct NativeMenuLabels");
}

std::string resolve_menu_label(const NativeMenuLabels& labels, std::string_view key) {
    return resolve_label(label_fields, labels.fields, key);
}

Json native_menu_items(const NativeMenuLabels& labels, const AboutDetails& about) {
    auto label = [&labels](std::string_view key) { return resolve_menu_label(labels, key); };
    Json about_item = standard("About", label("about"));
    about_item["about"] = {{"name", about.name}, {"version", about.version}};
    if (!about.copyright.empty()) about_item["about"]["copyright"] = about.copyright;
    if (!about.publisher.empty()) about_item["about"]["authors"] = Json::array({about.publisher});

    Json application = submenu(
        about.name, {about_item, separator(), action("go-code-settings", label("codeSettings"), "CmdOrCtrl+,"),
                     separator(), standard("Hide", label("hide")), separator(), standard("Quit", label("quitApp"))});
    Json file =
        submenu("File", {action("file-new-project", label("newProject"), "CmdOrCtrl+N"),
                         action("file-search-project", label("searchProject"), "CmdOrCtrl+K"), separator(),
                         action("file-reload", label("reload"), "CmdOrCtrl+R"), separator(), standard("CloseWindow")});
    Json edit = submenu("Edit", {standard("Undo"), standard("Redo"), separator(), standard("Cut"), standard("Copy"),
                                 standard("Paste"), standard("SelectAll")});
    Json go = submenu(
        label("go"),
        {action("go-dashboard", label("dashboard"), "CmdOrCtrl+1"), action("go-board", label("board"), "CmdOrCtrl+2"),
         action("go-gantt", label("gantt"), "CmdOrCtrl+3"), action("go-my-tasks", label("myTasks"), "CmdOrCtrl+4"),
         action("go-archive", label("archive"), "CmdOrCtrl+5"), separator(), action("go-users", label("users"))});
    Json view = submenu("View", {standard("Fullscreen"), separator(), action("inspect", "Inspect", "Alt+CmdOrCtrl+I")});
    Json account =
        submenu(label("account"),
                {action("go-account-settings", label("accountSettings")), action("go-account-skills", label("skills")),
                 action("go-account-agents", label("agents")), action("go-account-tags", label("tags")),
                 action("go-account-mcp", label("mcp")), action("go-account-backup", label("backup")), separator(),
                 action("go-profile", label("profile")), action("account-logout", label("logoutAccount"))});
    Json window = submenu("Window", {standard("Minimize"), standard("Maximize"), separator(), standard("CloseWindow")});
    Json help =
        submenu("Help", {action("help-website", label("website")), action("help-desktop", label("desktopApp"))});
    return Json::array({application, file, edit, go, view, account, window, help});
}

}  // namespace plinthwick::desktop
