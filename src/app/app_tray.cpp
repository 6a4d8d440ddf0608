/*
 * Runs the tray icon: its menu, its tooltip and its animation during work. install comes first,
 * since it creates the icon and starts a background thread that asks runtime_ for a frame at a
 * fixed step. That thread leaves the icon alone and posts each change to the main loop.
 * set_tray_status feeds runtime_ and swaps in a new menu when there is a change to show. Menu
 * clicks end in handle_menu_event, which calls an injected action or emits an event with the
 * entry's id.
 */
#include "app/app_tray.hpp"

#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <system_error>
#include <thread>

#include "app/menu_events.hpp"
#include "common/event_names.hpp"
#include "common/product.hpp"
#include "shell/gobject_ptr.hpp"

namespace plinthwick::app {

namespace {

using namespace std::chrono_literals;

constexpr auto animation_step = 160ms;
constexpr const char* idle_tooltip = "Plinthwick Office";

// Expects tightly packed rows of four bytes per pixel, so rgba must hold side * side * 4 bytes.
// g_bytes_new copies them and the pixbuf keeps its own reference to the copy, so neither the
// vector nor the local GBytes has to outlive the call.
shell::GObjectPtr<GdkPixbuf> pixbuf_of(const std::vector<std::uint8_t>& rgba) {
    g_autoptr(GBytes) bytes = g_bytes_new(rgba.data(), rgba.size());
    return shell::adopt(gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, desktop::tray_icon_side,
                                                  desktop::tray_icon_side, desktop::tray_icon_side * 4));
}

}  // namespace

AppTray::AppTray(shell::Shell& shell, Actions actions)
    : shell_(shell), actions_(std::move(actions)), runtime_(desktop::animation_frames(desktop::tray_base_icon())) {}

AppTray::~AppTray() = default;

std::expected<void, std::string> AppTray::install() {
    menu_items_ = desktop::tray_menu_items({}, desktop::TrayLabels{});
    auto menu = shell_.build_own_menu(menu_items_, [this](const std::string& id) { handle_menu_event(id); });
    if (!menu) return std::unexpected(menu.error());
    menu_ = *menu;
    ++menu_builds_;

    icon_ = std::make_unique<shell::TrayIcon>(std::string(product::package_name));
    // Holds the references while frames carries bare pointers for set_frames. Growing this vector
    // moves the holders, not the pixbufs, so pointers taken earlier stay valid.
    std::vector<shell::GObjectPtr<GdkPixbuf>> owned;
    std::vector<GdkPixbuf*> frames;
    for (const auto& frame : runtime_.frames()) frames.push_back(owned.emplace_back(pixbuf_of(frame)).get());
    auto written = icon_->set_frames(frames);
    if (!written) return std::unexpected(written.error());
    // Another desktop tints it to its bar; the flag is kept for those that do.
    icon_->set_icon_as_template(true);
    show_frame(0);
    tooltip_ = idle_tooltip;
    icon_->set_tooltip(tooltip_);
    icon_->set_menu(menu_.get());

    try {
        // The thread is detached, loops without end and uses this object, so the AppTray must live
        // as long as the process.
        std::thread([this] { animate(); }).detach();
    } catch (const std::system_error&) {
        std::fprintf(stderr, "failed to spawn thread\n");
        std::abort();
    }
    return {};
}

void AppTray::animate() {
    while (true) {
        std::this_thread::sleep_for(animation_step);
        auto frame = runtime_.tick();
        // An empty tick means there is no frame to show, and the loop simply sleeps for another
        // step.
        if (!frame) continue;
        // Icon changes happen on the main loop; this thread waits for each.
        auto shown = std::make_shared<std::promise<void>>();
        auto done = shown->get_future();
        shell::post_to_main([this, index = *frame, shown] {
            // The work may have stopped since the tick, and the idle icon is
            // already back: a late pulse frame would stay on it.
            if (runtime_.busy()) show_frame(index);
            shown->set_value();
        });
        // Waiting keeps at most one frame pending, so a slow main loop delays the animation
        // instead of piling up stale frames. The promise is shared because the posted task and
        // this thread both use it.
        done.wait();
    }
}

void AppTray::show_frame(std::size_t index) {
    // A status can arrive before install has made the icon; shown_frame_ then stays as it was.
    if (!icon_) return;
    icon_->show_frame(index);
    shown_frame_ = index;
}

void AppTray::bind_commands(ipc::CommandTable& table) {
    table.bind("set_tray_status", [this](const ipc::CommandCall& call) { return set_tray_status(call.args); });
}

ipc::CommandResult AppTray::set_tray_status(const Json& args) {
    auto projects = desktop::read_tray_projects(args.at("projects"));
    if (!projects) return std::unexpected(projects.error());
    std::optional<desktop::TrayLabels> labels;
    // Missing and null labels are treated alike: runtime_ gets no labels with this status.
    if (auto given = args.find("labels"); given != args.end() && !given->is_null()) {
        auto read = desktop::read_tray_labels(*given);
        if (!read) return std::unexpected(read.error());
        labels = std::move(*read);
    }
    auto change = runtime_.set_status(args.at("busy").get<bool>(), std::move(*projects), labels);
    // runtime_ has already taken the new status at this point. With no visible change, or no icon
    // yet, the command still succeeds with null.
    if (!change || !icon_) return ipc::CommandValue(Json(nullptr));

    auto menu = shell_.build_own_menu(change->menu_items, [this](const std::string& id) { handle_menu_event(id); });
    // If the menu cannot be built, the old menu and tooltip stay in place, because nothing on the
    // icon has been changed so far.
    if (!menu) return std::unexpected(menu.error());
    // The icon gets the new menu before menu_ lets go of the old one, so it is never left holding
    // a menu this object has released.
    icon_->set_menu(menu->get());
    menu_ = std::move(*menu);
    menu_items_ = std::move(change->menu_items);
    ++menu_builds_;
    tooltip_ = std::move(change->tooltip);
    icon_->set_tooltip(tooltip_);
    if (change->show_first_frame) show_frame(0);
    return ipc::CommandValue(Json(nullptr));
}

// Tells whether the id was a tray entry handled here. The callbacks given to build_own_menu ignore
// the answer.
bool AppTray::handle_menu_event(std::string_view id) {
    if (id == "tray-quit") {
        actions_.quit();
        return true;
    }
    if (id == "tray-tobbin") {
        actions_.open_persona_chat();
        return true;
    }
    if (id == "tray-open" || (is_tray_menu_id(id) && id.starts_with("tray-project:"))) {
        // The window is brought back before the event goes out. The id is sent whole, so a
        // listener can tell which project was picked.
        actions_.restore_main_window();
        shell_.emit_all(events::native_tray, Json(std::string(id)));
        return true;
    }
    return false;
}

Json AppTray::describe() const {
    return {{"tooltip", tooltip_}, {"items", menu_items_}, {"frame", shown_frame_}, {"menuBuilds", menu_builds_}};
}

}  // namespace plinthwick::app
