#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "common/json.hpp"
#include "shell/image_store.hpp"
#include "shell/operation_table.hpp"
#include "shell/page_menus.hpp"

namespace plinthwick::shell {

// The tray icons pages build (tray.*), by tray id: every window sees every
// tray, and a tray goes with the window whose page built it. Their menus are
// page menus, so a click on an item goes where any page menu's clicks go; a
// tray holds the menu it shows, so a menu the page closed stays while a tray
// shows it. Main thread only.
class PageTrays {
public:
    PageTrays(const ImageStore& images, const PageMenus& menus);
    ~PageTrays();
    PageTrays(const PageTrays&) = delete;
    PageTrays& operator=(const PageTrays&) = delete;

    void register_operations(OperationTable& operations);

    void close_window(std::string_view window_label);
    void close_all();

private:
    struct Tray;

    std::expected<Tray*, std::string> tray_of(const Json& args) const;
    std::expected<GdkPixbuf*, std::string> image(const Json& value) const;
    std::expected<HeldMenu, std::string> menu(const Json& value) const;
    std::string free_id() const;
    void register_setters(OperationTable& operations);

    const ImageStore& images_;
    const PageMenus& menus_;
    std::map<std::string, std::unique_ptr<Tray>, std::less<>> trays_;
    std::uint64_t next_serial_ = 1;
};

}  // namespace plinthwick::shell
