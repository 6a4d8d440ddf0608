/*
 * Shows one status-area icon by turning pixbufs into PNG files and telling the indicator which
 * folder and which bare file name to look up. set_icon and set_frames both get their files from
 * write_icon, which asks folder() for the target and numbers the files with one shared counter. A
 * new image is written before the indicator is told about it, and an old file goes only after its
 * replacement exists. The object remembers the paths it wrote, so replacing an image or destroying
 * the object removes those files. Failures come back as text to show, while failed removals are
 * ignored.
 */
#include "shell/tray_icon.hpp"

#include <fcntl.h>
#include <libayatana-appindicator/app-indicator.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "common/fd_io.hpp"
#include "common/product.hpp"

namespace plinthwick::shell {

namespace {

namespace fs = std::filesystem;

// Icons are short-lived, so they go to the per-user runtime folder when there
// is one, else under the user's cache.
fs::path private_folder_location() {
    // A variable set to the empty string counts as unset, because an empty base would make the
    // path relative to the working directory.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        return fs::path(runtime) / product::identifier / "tray-icons";
    }
    const char* cache = std::getenv("XDG_CACHE_HOME");
    fs::path base = cache && *cache ? fs::path(cache) : fs::path(g_get_home_dir()) / ".cache";
    return base / product::identifier / "tray-icons";
}

// The private folder, created 0700; refused when something else (a link,
// another user's folder) sits at its place.
std::expected<fs::path, std::string> private_folder() {
    auto folder = private_folder_location();
    // This also succeeds when the folder already exists, and the mode applies only to folders it
    // creates, so what is found there is still checked below.
    if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
        return std::unexpected("Cartella delle icone non disponibile: " + folder.string() + ": " +
                               std::strerror(errno));
    }
    struct stat info {};
    // lstat looks at the entry itself, so a link to a folder fails the S_ISDIR test. The chmod
    // runs last, only once type and owner fit, and narrows a folder that existed with a wider
    // mode.
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid() ||
        ::chmod(folder.c_str(), 0700) != 0) {
        return std::unexpected("Cartella delle icone non disponibile: " + folder.string());
    }
    return folder;
}

// Written only as a new file: the folder may be a shared one a page chose.
std::expected<void, std::string> write_new_file(const fs::path& path, const gchar* bytes, gsize size) {
    // O_EXCL makes the open fail when anything already has this name, so an existing file is not
    // overwritten.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return std::unexpected("Icona non scritta in " + path.string() + ": " + std::strerror(errno));
    // The length is passed along because PNG data contains zero bytes and cannot be treated as a C
    // string.
    auto written = write_all(fd, std::string_view(bytes, size));
    ::close(fd);
    if (written) return {};
    ::unlink(path.c_str());
    // The message uses the error number write_all handed back, since close and unlink may have
    // changed errno by now.
    return std::unexpected("Icona non scritta in " + path.string() + ": " + std::strerror(written.error()));
}

}  // namespace

// A new GtkMenu starts with a floating reference; sinking it gives this object one of its own for
// adopt to take over.
TrayIcon::TrayIcon(const std::string& indicator_id)
    : indicator_(adopt(app_indicator_new(indicator_id.c_str(), "", APP_INDICATOR_CATEGORY_APPLICATION_STATUS))),
      indicator_id_(indicator_id),
      empty_menu_(adopt(GTK_WIDGET(g_object_ref_sink(gtk_menu_new())))) {
    app_indicator_set_menu(indicator_.get(), GTK_MENU(empty_menu_.get()));
    // A new indicator is passive, which means hidden; this brings it in line with visible_
    // starting as true.
    app_indicator_set_status(indicator_.get(), APP_INDICATOR_STATUS_ACTIVE);
}

// The indicator goes first, while its menu and image files still exist. The empty menu is
// destroyed explicitly while its reference is still held, and the files are removed last.
TrayIcon::~TrayIcon() {
    app_indicator_set_status(indicator_.get(), APP_INDICATOR_STATUS_PASSIVE);
    indicator_.reset();
    menu_.reset();
    gtk_widget_destroy(empty_menu_.get());
    remove_icon_file();
    remove_frame_files();
}

// The private folder is created and checked again on each call, so one deleted while the program
// runs comes back with the next icon.
std::expected<fs::path, std::string> TrayIcon::folder() {
    if (chosen_folder_) return *chosen_folder_;
    return private_folder();
}

std::expected<fs::path, std::string> TrayIcon::write_icon(GdkPixbuf* pixbuf) {
    auto where = folder();
    if (!where) return where;
    g_autofree gchar* bytes = nullptr;
    gsize size = 0;
    g_autoptr(GError) error = nullptr;
    if (!gdk_pixbuf_save_to_buffer(pixbuf, &bytes, &size, "png", &error, nullptr)) {
        return std::unexpected("Icona non scritta: " + std::string(error ? error->message : "?"));
    }
    // With id "plinthwick-page-tray-3", process 4242 and a counter at 0, the file is
    // plinthwick-page-tray-3-4242-1.png. The process id keeps two running copies apart in the same
    // folder.
    auto path =
        *where / (indicator_id_ + "-" + std::to_string(::getpid()) + "-" + std::to_string(++icon_serial_) + ".png");
    auto written = write_new_file(path, bytes, size);
    if (!written) return std::unexpected(written.error());
    return path;
}

// The path is cleared even when the removal fails, because an empty icon_path_ is what tells
// callers that there is no icon.
void TrayIcon::remove_icon_file() {
    if (icon_path_.empty()) return;
    std::error_code ignored;
    fs::remove(icon_path_, ignored);
    icon_path_.clear();
}

std::expected<void, std::string> TrayIcon::set_icon(GdkPixbuf* pixbuf, bool as_template) {
    icon_as_template_ = as_template;
    if (!pixbuf) {
        app_indicator_set_icon_full(indicator_.get(), "", "");
        remove_icon_file();
        pixbuf_.reset();
        return {};
    }
    auto path = write_icon(pixbuf);
    if (!path) return std::unexpected(path.error());
    // The indicator looks icons up by name inside this folder, so it gets the folder first and
    // then the file name without ".png".
    app_indicator_set_icon_theme_path(indicator_.get(), path->parent_path().c_str());
    app_indicator_set_icon_full(indicator_.get(), path->stem().c_str(), tooltip_.value_or("").c_str());
    // The new file is in place before the old one goes, so a host never looks for a missing icon.
    remove_icon_file();
    icon_path_ = *path;
    // The reference is taken before the previous pixbuf is let go. It is kept so that
    // set_icon_folder can write the same image again elsewhere.
    pixbuf_ = adopt(GDK_PIXBUF(g_object_ref(pixbuf)));
    return {};
}

void TrayIcon::remove_frame_files() {
    std::error_code ignored;
    for (const auto& path : frame_paths_) fs::remove(path, ignored);
    frame_paths_.clear();
}

// All or nothing: if the third frame fails, the two files already written are removed and the
// earlier frames stay usable. An empty list just drops the earlier frames.
std::expected<void, std::string> TrayIcon::set_frames(const std::vector<GdkPixbuf*>& frames) {
    std::vector<fs::path> written;
    for (GdkPixbuf* frame : frames) {
        auto path = write_icon(frame);
        if (!path) {
            std::error_code ignored;
            for (const auto& done : written) fs::remove(done, ignored);
            return std::unexpected(path.error());
        }
        written.push_back(*path);
    }
    remove_frame_files();
    frame_paths_ = std::move(written);
    return {};
}

void TrayIcon::show_frame(std::size_t index) {
    if (index >= frame_paths_.size()) return;
    const auto& path = frame_paths_[index];
    app_indicator_set_icon_theme_path(indicator_.get(), path.parent_path().c_str());
    app_indicator_set_icon_full(indicator_.get(), path.stem().c_str(), tooltip_.value_or("").c_str());
}

std::expected<void, std::string> TrayIcon::set_icon_folder(const fs::path& folder) {
    std::error_code error;
    if (!fs::is_directory(folder, error)) return std::unexpected("La cartella " + folder.string() + " non esiste.");
    // The folder is switched before set_icon runs because write_icon reads it through folder(); a
    // failed write puts the previous choice back. Without an image the choice simply waits for the
    // next one, and frames already written stay where they are.
    auto previous = std::exchange(chosen_folder_, folder);
    if (!pixbuf_) return {};
    // Held: set_icon lets the old image go.
    g_autoptr(GdkPixbuf) current = GDK_PIXBUF(g_object_ref(pixbuf_.get()));
    auto moved = set_icon(current, icon_as_template_);
    if (!moved) chosen_folder_ = previous;
    return moved;
}

// The indicator is moved to the new menu before the reference to the old one is dropped.
void TrayIcon::set_menu(GtkWidget* menu) {
    app_indicator_set_menu(indicator_.get(), GTK_MENU(menu ? menu : empty_menu_.get()));
    menu_ = menu ? adopt(GTK_WIDGET(g_object_ref(menu))) : nullptr;
}

void TrayIcon::set_tooltip(std::optional<std::string> tooltip) {
    tooltip_ = std::move(tooltip);
    app_indicator_set_title(indicator_.get(), tooltip_ ? tooltip_->c_str() : "");
}

void TrayIcon::set_title(std::optional<std::string> title) {
    title_ = std::move(title);
    const char* text = title_ ? title_->c_str() : "";
    // The second text is the guide, from which a host can reserve width; passing the label itself
    // reserves just what is shown.
    app_indicator_set_label(indicator_.get(), text, text);
}

void TrayIcon::set_visible(bool visible) {
    visible_ = visible;
    app_indicator_set_status(indicator_.get(), visible ? APP_INDICATOR_STATUS_ACTIVE : APP_INDICATOR_STATUS_PASSIVE);
}

}  // namespace plinthwick::shell
