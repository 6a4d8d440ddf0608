#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "shell/gobject_ptr.hpp"

typedef struct _AppIndicator AppIndicator;
typedef struct _GtkWidget GtkWidget;
typedef struct _GdkPixbuf GdkPixbuf;

namespace plinthwick::shell {

// One icon in the desktop's status area, as a StatusNotifierItem through
// libayatana-appindicator (which falls back to a GtkStatusIcon when no host
// watches the session bus). Main thread only.
//
// AppIndicator takes icons as files, so every image is written as a PNG into
// a private folder under a fresh name (hosts cache icons by name) and the
// previous file is removed once the new one is in place. The indicator has no
// tooltip of its own: hosts show its title as the tooltip, so the tooltip is
// the indicator's title and the title is its label (the text shown next to
// the icon).
class TrayIcon {
public:
    // `indicator_id` names the item on the bus; it is ours, never page input.
    explicit TrayIcon(const std::string& indicator_id);
    ~TrayIcon();
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    // Null removes the icon. The pixbuf is copied into the icon file at once.
    std::expected<void, std::string> set_icon(GdkPixbuf* pixbuf, bool as_template);
    // The frames of an animation, each written once as a file; show_frame
    // switches between them and writes nothing.
    std::expected<void, std::string> set_frames(const std::vector<GdkPixbuf*>& frames);
    void show_frame(std::size_t index);
    // The template flag tints an icon on desktops that do so; kept as given.
    void set_icon_as_template(bool as_template) { icon_as_template_ = as_template; }
    // An existing folder for the icon files instead of the private one; the
    // current icon moves there.
    std::expected<void, std::string> set_icon_folder(const std::filesystem::path& folder);
    // A GtkMenu (referenced while shown) or null for none. Its item clicks go
    // wherever the menu's own items send them.
    void set_menu(GtkWidget* menu);
    void set_tooltip(std::optional<std::string> tooltip);
    void set_title(std::optional<std::string> title);
    void set_visible(bool visible);

    GtkWidget* menu() const { return menu_.get(); }
    const std::optional<std::string>& tooltip() const { return tooltip_; }
    const std::optional<std::string>& title() const { return title_; }
    bool visible() const { return visible_; }
    bool icon_as_template() const { return icon_as_template_; }
    // The current icon file; empty without an icon.
    const std::filesystem::path& icon_path() const { return icon_path_; }
    // The folder chosen with set_icon_folder, if any.
    const std::optional<std::filesystem::path>& icon_folder() const { return chosen_folder_; }

private:
    std::expected<std::filesystem::path, std::string> folder();
    std::expected<std::filesystem::path, std::string> write_icon(GdkPixbuf* pixbuf);
    void remove_icon_file();
    void remove_frame_files();

    GObjectPtr<AppIndicator> indicator_;
    std::string indicator_id_;
    // The indicator always has a menu; this empty one stands in when none is set.
    GObjectPtr<GtkWidget> empty_menu_;
    GObjectPtr<GtkWidget> menu_;
    GObjectPtr<GdkPixbuf> pixbuf_;
    std::filesystem::path icon_path_;
    std::vector<std::filesystem::path> frame_paths_;
    std::optional<std::filesystem::path> chosen_folder_;
    std::optional<std::string> tooltip_;
    std::optional<std::string> title_;
    bool visible_ = true;
    bool icon_as_template_ = false;
    std::uint64_t icon_serial_ = 0;
};

}  // namespace plinthwick::shell
