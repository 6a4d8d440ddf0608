// Tray icons built by a page (tray.*): one TrayIcon each, by tray id, going
// with the window whose page built it. Their menus are page menus, so a click
// on an item goes where any page menu's clicks go.
#include <optional>

#include "shell/page_trays.hpp"
#include "shell/shell_window.hpp"
#include "shell/tray_icon.hpp"

namespace plinthwick::shell {

struct PageTrays::Tray {
    // The indicator is named after the serial and not after the page's id, so page text stays out
    // of the bus name and the icon file names. Serial 4 gives "plinthwick-page-tray-4".
    Tray(std::string tray_id, std::string label, std::uint64_t serial)
        : id(std::move(tray_id)),
          window_label(std::move(label)),
          icon("plinthwick-page-tray-" + std::to_string(serial)) {}
    // The icon lets its menu go before the menu may be destroyed.
    ~Tray() {
        icon.set_menu(nullptr);
        menu.reset();
    }
    Tray(const Tray&) = delete;
    Tray& operator=(const Tray&) = delete;

    void show_menu(HeldMenu shown) {
        icon.set_menu(shown.get());
        // The one shown before is destroyed here when nobody else holds it.
        menu = std::move(shown);
    }

    std::string id;
    // Set once from the calling window and compared in close_window; changes made from other
    // windows do not move the tray to them.
    std::string window_label;
    HeldMenu menu;
    TrayIcon icon;
    // Kept and read back: on this desktop the host decides what a click on the icon does.
    bool show_menu_on_left_click = true;
};

namespace {

using Result = std::expected<Json, std::string>;

// A missing key and a JSON null both mean no text, while an empty string is kept as a value.
std::optional<std::string> optional_text(const Json& args, const char* key) {
    if (!args.contains(key) || args.at(key).is_null()) return std::nullopt;
    return args.at(key).get<std::string>();
}

Json text_or_null(const std::optional<std::string>& text) {
    return text ? Json(*text) : Json(nullptr);
}

}  // namespace

PageTrays::PageTrays(const ImageStore& images, const PageMenus& menus) : images_(images), menus_(menus) {}

// Defined here because destroying the map's entries needs the complete Tray type, which only this
// source file has.
PageTrays::~PageTrays() = default;

// The pointer is borrowed from the map and is good only until that entry is erased, so handlers
// use it at once and do not keep it.
std::expected<PageTrays::Tray*, std::string> PageTrays::tray_of(const Json& args) const {
    auto id = args.at("id").get<std::string>();
    auto found = trays_.find(id);
    if (found == trays_.end()) return std::unexpected("Tray " + id + " inesistente.");
    return found->second.get();
}

// JSON null is a success holding a null pointer, which TrayIcon::set_icon takes as "remove the
// icon"; an unknown number is an error. Callers therefore test the expected first and the pointer
// second.
std::expected<GdkPixbuf*, std::string> PageTrays::image(const Json& value) const {
    if (value.is_null()) return nullptr;
    GdkPixbuf* found = images_.find(value.get<std::uint64_t>());
    if (!found) return std::unexpected(std::string("Immagine inesistente."));
    return found;
}

// Follows the same rule as image(): null succeeds and means no menu, an unknown number fails.
std::expected<HeldMenu, std::string> PageTrays::menu(const Json& value) const {
    if (value.is_null()) return nullptr;
    HeldMenu found = menus_.find(value.get<std::uint64_t>());
    if (!found) return std::unexpected(std::string("Menu inesistente."));
    return found;
}

// Counting starts at the number of trays plus one and moves on past taken names. With tray-1 and
// tray-3 present it tries tray-3, finds it taken and returns tray-4. The empty id forces the first
// round, and a removed tray's name can be given out again.
std::string PageTrays::free_id() const {
    std::string id;
    for (std::uint64_t n = trays_.size() + 1; id.empty() || trays_.contains(id); ++n) id = "tray-" + std::to_string(n);
    return id;
}

// The handlers hold a bare pointer to this object, so it must outlive any call made through the
// table.
void PageTrays::register_operations(OperationTable& operations) {
    // The tray is put together in a local pointer and enters the map only when every step has
    // worked. An early return destroys it along with any icon file it wrote, so a failed call
    // leaves no tray behind.
    operations.add("tray.new", [this](ShellWindow& caller, const Json& args) -> Result {
        auto id = optional_text(args, "id").value_or("");
        if (!id.empty() && trays_.contains(id)) return std::unexpected("Il tray " + id + " esiste già.");
        // An empty id is treated like a missing one.
        if (id.empty()) id = free_id();
        // Icon and menu are looked up before the tray is built, so a wrong number fails without an
        // indicator appearing.
        auto icon = image(args.value("icon", Json()));
        if (!icon) return std::unexpected(icon.error());
        auto shown_menu = menu(args.value("menu", Json()));
        if (!shown_menu) return std::unexpected(shown_menu.error());
        auto tray = std::make_unique<Tray>(id, caller.label, next_serial_++);
        // The folder is chosen before the icon is set, so the image is written there directly and
        // not first into the private folder. The tooltip also comes before the icon, because
        // set_icon passes it on as the image's description.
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
        tray->show_menu(std::move(*shown_menu));
        trays_.emplace(id, std::move(tray));
        return Json(id);
    });
    // An unknown id answers null and not an error, unlike the setters, so a page can use this to
    // ask whether a tray exists.
    operations.add("tray.getById", [this](ShellWindow&, const Json& args) -> Result {
        auto found = trays_.find(args.at("id").get<std::string>());
        if (found == trays_.end()) return Json(nullptr);
        const Tray& tray = *found->second;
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
    });
    operations.add("tray.removeById", [this](ShellWindow&, const Json& args) -> Result {
        auto found = trays_.find(args.at("id").get<std::string>());
        if (found == trays_.end()) return Json(nullptr);
        // Erasing the entry runs ~Tray, which detaches the menu, and then ~TrayIcon, which hides
        // the icon and deletes its files. Removing an id twice succeeds both times.
        trays_.erase(found);
        return Json(nullptr);
    });

    register_setters(operations);
}

// The setters: {id, ...} on a tray of any window, answering null.
void PageTrays::register_setters(OperationTable& operations) {
    // Wraps a change with the steps the setters share: find the tray, report an unknown id, pass
    // on the change's own error, answer null. The change is copied into the handler because the
    // handler outlives this function.
    auto on_tray = [this](std::function<std::expected<void, std::string>(Tray&, const Json&)> change) {
        return [this, change](ShellWindow&, const Json& args) -> Result {
            auto tray = tray_of(args);
            if (!tray) return std::unexpected(tray.error());
            if (auto changed = change(**tray, args); !changed) return std::unexpected(changed.error());
            return Json(nullptr);
        };
    };
    auto set_icon = [this](Tray& tray, const Json& value, bool as_template) -> std::expected<void, std::string> {
        auto icon = image(value);
        if (!icon) return std::unexpected(icon.error());
        return tray.icon.set_icon(*icon, as_template);
    };
    // Keeps the template flag as it stands. The key must be present, so removing the icon takes an
    // explicit null.
    operations.add("tray.setIcon", on_tray([set_icon](Tray& tray, const Json& args) {
                       return set_icon(tray, args.at("icon"), tray.icon.icon_as_template());
                   }));
    // Passes image and flag together, so both change in one call.
    operations.add("tray.setIconWithAsTemplate", on_tray([set_icon](Tray& tray, const Json& args) {
                       return set_icon(tray, args.at("icon"), args.at("asTemplate").get<bool>());
                   }));
    operations.add("tray.setIconAsTemplate",
                   on_tray([](Tray& tray, const Json& args) -> std::expected<void, std::string> {
                       tray.icon.set_icon_as_template(args.at("asTemplate").get<bool>());
                       return {};
                   }));
    operations.add("tray.setMenu", on_tray([this](Tray& tray, const Json& args) -> std::expected<void, std::string> {
                       // Looked up before anything is replaced, so an unknown menu leaves the
                       // current one showing.
                       auto shown_menu = menu(args.at("menu"));
                       if (!shown_menu) return std::unexpected(shown_menu.error());
                       tray.show_menu(std::move(*shown_menu));
                       return {};
                   }));
    operations.add("tray.setTooltip", on_tray([](Tray& tray, const Json& args) -> std::expected<void, std::string> {
                       // A missing or null tooltip clears the current one; the title setter below
                       // works the same way.
                       tray.icon.set_tooltip(optional_text(args, "tooltip"));
                       return {};
                   }));
    operations.add("tray.setTitle", on_tray([](Tray& tray, const Json& args) -> std::expected<void, std::string> {
                       tray.icon.set_title(optional_text(args, "title"));
                       return {};
                   }));
    operations.add("tray.setVisible", on_tray([](Tray& tray, const Json& args) -> std::expected<void, std::string> {
                       tray.icon.set_visible(args.at("visible").get<bool>());
                       return {};
                   }));
    // An icon already showing is written again in the new folder, and if that fails the tray stays
    // with its earlier folder.
    operations.add("tray.setTempDirPath", on_tray([](Tray& tray, const Json& args) {
                       return tray.icon.set_icon_folder(args.at("path").get<std::string>());
                   }));
    operations.add("tray.setShowMenuOnLeftClick",
                   on_tray([](Tray& tray, const Json& args) -> std::expected<void, std::string> {
                       tray.show_menu_on_left_click = args.at("onLeft").get<bool>();
                       return {};
                   }));
}

// Each erased entry takes its icon off the desktop and deletes its files through the destructors.
void PageTrays::close_window(std::string_view window_label) {
    std::erase_if(trays_, [&](const auto& entry) { return entry.second->window_label == window_label; });
}

void PageTrays::close_all() {
    trays_.clear();
}

}  // namespace plinthwick::shell
