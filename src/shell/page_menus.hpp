#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "common/json.hpp"
#include "shell/image_store.hpp"
#include "shell/operation_table.hpp"
#include "shell/resource_ids.hpp"

typedef struct _GtkWidget GtkWidget;
typedef struct _GdkPixbuf GdkPixbuf;

namespace plinthwick::shell {

class ShellDelegate;

// A GtkMenu shared by whoever shows it (the menus facility, trays, the
// application's tray). A menu's pop-up window keeps it alive until it is
// destroyed, so the last holder destroys it as it lets go.
using HeldMenu = std::shared_ptr<GtkWidget>;

// Takes over a menu just built (floating): sinks it and holds it.
HeldMenu hold_menu(GtkWidget* menu);

// The windows of the shell, by label, as the facilities read them.
using WindowMap = std::map<std::string, std::unique_ptr<ShellWindow>, std::less<>>;

// The menus pages build (menu.*): their native context menus, the item edits
// that address an item by its id, and the menu bars a page menu becomes (the
// application's menu on every window, or one window's own). The main
// window's own bar (set_main_menu) lies under the page menus. A chosen action
// item goes to the delegate, as the application menu's do. A page's menus go
// with its window. Main thread only.
class PageMenus {
public:
    PageMenus(const WindowMap& windows, ShellDelegate& delegate, const ImageStore& images, ResourceIds& ids)
        : windows_(windows), delegate_(delegate), images_(images), ids_(ids) {}
    PageMenus(const PageMenus&) = delete;
    PageMenus& operator=(const PageMenus&) = delete;

    void register_operations(OperationTable& operations);

    // The page menu with that resource id, or null (the main window's own bar
    // is none of the pages').
    HeldMenu find(std::uint64_t id) const;
    // False when the id is no page menu's (resources.close).
    bool close(std::uint64_t id);
    void close_window(std::string_view window_label);
    void close_all();

    // Builds the window's bar from the menu it shows (a window built, or its menu changed).
    void refresh_menu_bar(ShellWindow& window);
    // The entries of the window's bar with their submenus and bound keys, or null without a bar.
    Json bar_items(const ShellWindow& window) const;

    // The main window's bar, also when that window is built again; when the
    // items are refused the bar in place stays.
    std::expected<void, std::string> set_main_menu(const Json& items);
    // A menu of the application's own whose chosen action items go to `chosen`.
    std::expected<HeldMenu, std::string> build_own_menu(const Json& items,
                                                        std::function<void(const std::string& id)> chosen) const;

private:
    struct PageMenu {
        HeldMenu menu;
        // The window whose page built it; empty for the main window's own bar.
        std::string window_label;
    };

    std::expected<GtkWidget*, std::string> page_menu(const Json& args) const;
    std::uint64_t keep(HeldMenu menu, std::string window_label);
    void drop(std::uint64_t id);
    ShellWindow* window(std::string_view label) const;
    std::function<GdkPixbuf*(std::uint64_t)> image_lookup() const;
    void register_item_operations(OperationTable& operations);
    void register_bar_operations(OperationTable& operations);
    void set_app_menu(std::uint64_t id);
    void refresh_menu_bars(std::uint64_t id);

    const WindowMap& windows_;
    ShellDelegate& delegate_;
    const ImageStore& images_;
    ResourceIds& ids_;
    std::map<std::uint64_t, PageMenu> menus_;
    // The menu every window shows as its bar (0: none) unless the window has
    // one of its own; windows built later get it too.
    std::uint64_t app_menu_ = 0;
    // The main window's own bar: a page's window or application menu takes
    // its place while there is one.
    std::uint64_t main_menu_ = 0;
};

}  // namespace plinthwick::shell
