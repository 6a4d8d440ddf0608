// Tray icons built by a page (tray.*): one TrayIcon each, by tray id, going
// with the window whose page built it. Their menus are page menus, so a click
// on an item goes where any page menu's clicks go.
#include <algorithm>
#include <optional>

#include "shell/shell.hpp"
#include "shell/shell_window.hpp"
#include "shell/tray_icon.hpp"

namespace plinthwick::shell {

struct Shell::PageTray {
    PageTray(std::string tray_id, std::string label, std::uint64_t serial)
        : id(std::move(tray_id)),
          window_label(std::move(label)),
          icon("plinthwick-page-tray-" + std::to_string(serial)) {}

    std::string id;
    std::string window_label;
    TrayIcon icon;
    // Kept and read back: on this desktop the host decides what a click on the icon does.
    bool show_menu_on_left_click = true;
};

namespace {

using Result = std::expected<Json, std::string>;

std::optional<std::string> optional_text(const Json& args, const char* key) {
    if (!args.contains(key) || args.at(key).is_null()) return std::nullopt;
    return args.at(key).get<std::string>();
}

Json text_or_null(const std::optional<std::string>& text) {
    return text ? Json(*text) : Json(nullptr);
}

}  // namespace

std::expected<Shell::PageTray*, std::string> Shell::page_tray(const Json& args) const {
    auto id = args.at("id").get<std::string>();
    auto found = trays_.find(id);
    if (found == trays_.end()) return std::unexpected("Tray " + id + " inesistente.");
    return found->second.get();
}

bool Shell::tray_shows_menu(GtkWidget* menu) const {
    return std::ranges::any_of(trays_, [menu](const auto& entry) { return entry.second->icon.menu() == menu; });
}

void Shell::set_tray_menu(PageTray& tray, GtkWidget* menu) {
    GtkWidget* shown = tray.icon.menu();
    if (shown == menu) return;
    // Held past the tray letting it go.
    g_autoptr(GtkWidget) previous = shown ? GTK_WIDGET(g_object_ref(shown)) : nullptr;
    tray.icon.set_menu(menu);
    if (!previous) return;
    // The page closed it while the tray showed it: nobody shows it now.
    if (!is_page_menu(previous) && !tray_shows_menu(previous)) gtk_widget_destroy(previous);
}

void Shell::register_tray_operations() {
    auto image = [this](const Json& value) -> std::expected<GdkPixbuf*, std::string> {
        if (value.is_null()) return nullptr;
        GdkPixbuf* found = images_.find(value.get<std::uint64_t>());
        if (!found) return std::unexpected(std::string("Immagine inesistente."));
        return found;
    };
    auto menu = [this](const Json& value) -> std::expected<GtkWidget*, std::string> {
        if (value.is_null()) return nullptr;
        auto found = menus_.find(value.get<std::uint64_t>());
        if (found == menus_.end() || found->first == main_menu_)
            return std::unexpected(std::string("Menu inesistente."));
        return found->second.menu;
    };
    auto free_id = [this]() {
        std::string id;
        for (std::uint64_t n = trays_.size() + 1; id.empty() || trays_.contains(id); ++n)
            id = "tray-" + std::to_string(n);
        return id;
    };

    operations_["tray.new"] = [this, image, menu, free_id](ShellWindow& caller, const Json& args) -> Result {
        auto id = optional_text(args, "id").value_or("");
        if (!id.empty() && trays_.contains(id)) return std::unexpected("Il tray " + id + " esiste già.");
        if (id.empty()) id = free_id();
        auto icon = image(args.value("icon", Json()));
        if (!icon) return std::unexpected(icon.error());
        auto shown_menu = menu(args.value("menu", Json()));
        if (!shown_menu) return std::unexpected(shown_menu.error());
        auto tray = std::make_shared<PageTray>(id, caller.label, next_tray_serial_++);
        if (auto folder = optional_text(args, "tempDirPath")) {
            if (auto chosen = tray->icon.set_icon_folder(*folder); !chosen) return std::unexpected(chosen.error());
        }
        tray->icon.set_tooltip(optional_text(args, "tooltip"));
        tray->icon.set_title(optional_text(args, "title"));
        const bool as_template = args.value("iconAsTemplate", false);
        tray->icon.set_icon_as_template(as_template);
        if (*icon) {
            if (auto set = tray->icon.set_icon(*icon, as_template); !set) return std::unexpected(set.error());
        }
        tray->show_menu_on_left_click = args.value("showMenuOnLeftClick", true);
        set_tray_menu(*tray, *shown_menu);
        trays_.emplace(id, std::move(tray));
        return Json(id);
    };
    operations_["tray.getById"] = [this](ShellWindow&, const Json& args) -> Result {
        auto found = trays_.find(args.at("id").get<std::string>());
        if (found == trays_.end()) return Json(nullptr);
        const PageTray& tray = *found->second;
        const auto& icon_path = tray.icon.icon_path();
        const auto& folder = tray.icon.icon_folder();
        return Json{{"id", tray.id},
                    {"title", text_or_null(tray.icon.title())},
                    {"tooltip", text_or_null(tray.icon.tooltip())},
                    {"visible", tray.icon.visible()},
                    {"hasMenu", tray.icon.menu() != nullptr},
                    {"hasIcon", !icon_path.empty()},
                    {"iconPath", icon_path.empty() ? Json(nullptr) : Json(icon_path.string())},
                    {"iconAsTemplate", tray.icon.icon_as_template()},
                    {"showMenuOnLeftClick", tray.show_menu_on_left_click},
                    {"tempDirPath", folder ? Json(folder->string()) : Json(nullptr)}};
    };
    operations_["tray.removeById"] = [this](ShellWindow&, const Json& args) -> Result {
        auto found = trays_.find(args.at("id").get<std::string>());
        if (found == trays_.end()) return Json(nullptr);
        auto tray = std::move(found->second);
        trays_.erase(found);
        set_tray_menu(*tray, nullptr);
        return Json(nullptr);
    };

    // The setters: {id, ...} on a tray of any window, answering null.
    auto on_tray = [this](std::function<std::expected<void, std::string>(PageTray&, const Json&)> change) {
        return [this, change](ShellWindow&, const Json& args) -> Result {
            auto tray = page_tray(args);
            if (!tray) return std::unexpected(tray.error());
            if (auto changed = change(**tray, args); !changed) return std::unexpected(changed.error());
            return Json(nullptr);
        };
    };
    auto set_icon = [image](PageTray& tray, const Json& value, bool as_template) -> std::expected<void, std::string> {
        auto icon = image(value);
        if (!icon) return std::unexpected(icon.error());
        return tray.icon.set_icon(*icon, as_template);
    };
    operations_["tray.setIcon"] = on_tray([set_icon](PageTray& tray, const Json& args) {
        return set_icon(tray, args.at("icon"), tray.icon.icon_as_template());
    });
    operations_["tray.setIconWithAsTemplate"] = on_tray([set_icon](PageTray& tray, const Json& args) {
        return set_icon(tray, args.at("icon"), args.at("asTemplate").get<bool>());
    });
    operations_["tray.setIconAsTemplate"] =
        on_tray([](PageTray& tray, const Json& args) -> std::expected<void, std::string> {
            tray.icon.set_icon_as_template(args.at("asTemplate").get<bool>());
            return {};
        });
    operations_["tray.setMenu"] =
        on_tray([this, menu](PageTray& tray, const Json& args) -> std::expected<void, std::string> {
            auto shown_menu = menu(args.at("menu"));
            if (!shown_menu) return std::unexpected(shown_menu.error());
            set_tray_menu(tray, *shown_menu);
            return {};
        });
    operations_["tray.setTooltip"] = on_tray([](PageTray& tray, const Json& args) -> std::expected<void, std::string> {
        tray.icon.set_tooltip(optional_text(args, "tooltip"));
        return {};
    });
    operations_["tray.setTitle"] = on_tray([](PageTray& tray, const Json& args) -> std::expected<void, std::string> {
        tray.icon.set_title(optional_text(args, "title"));
        return {};
    });
    operations_["tray.setVisible"] = on_tray([](PageTray& tray, const Json& args) -> std::expected<void, std::string> {
        tray.icon.set_visible(args.at("visible").get<bool>());
        return {};
    });
    operations_["tray.setTempDirPath"] = on_tray(
        [](PageTray& tray, const Json& args) { return tray.icon.set_icon_folder(args.at("path").get<std::string>()); });
    operations_["tray.setShowMenuOnLeftClick"] =
        on_tray([](PageTray& tray, const Json& args) -> std::expected<void, std::string> {
            tray.show_menu_on_left_click = args.at("onLeft").get<bool>();
            return {};
        });
}

void Shell::close_trays(const std::string& window_label) {
    for (auto it = trays_.begin(); it != trays_.end();) {
        if (!window_label.empty() && it->second->window_label != window_label) {
            ++it;
            continue;
        }
        auto tray = std::move(it->second);
        it = trays_.erase(it);
        set_tray_menu(*tray, nullptr);
    }
}

}  // namespace plinthwick::shell
