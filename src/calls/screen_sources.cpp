/*
 * Lists what a user can share: on Wayland a single placeholder entry for the portal's dialog, on
 * X11 the monitors followed by the windows named on the root window. Both X11 helpers append to
 * one vector over one display connection, which stays open only for the listing. The result is a
 * snapshot, so a window can be gone by the time its id is used.
 */
#include "calls/screen_sources.hpp"

#include "common/desktop_session.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <memory>

namespace plinthwick::calls {
namespace {

struct DisplayClose {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayClose>;

// A property of the window as bytes, or empty.
std::string text_property(Display* display, Window window, Atom property, Atom type) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    // The length limit counts 32-bit units, so 4096 reads at most 16384 bytes and a longer title
    // is cut there.
    if (XGetWindowProperty(display, window, property, 0, 4096, False, type, &actual, &format, &count, &left, &data) !=
            Success ||
        !data)
        return {};
    // Only 8-bit items are text. For wider formats count is a number of items, not bytes, so the
    // result stays empty.
    std::string text(reinterpret_cast<char*>(data), format == 8 ? count : 0);
    XFree(data);
    return text;
}

std::string window_title(Display* display, Window window) {
    auto title = text_property(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                               XInternAtom(display, "UTF8_STRING", False));
    // A window need not set the UTF-8 title, so the older property is the second choice; with
    // neither, the title stays empty.
    if (title.empty()) title = text_property(display, window, XA_WM_NAME, XA_STRING);
    return title;
}

void add_screens(Display* display, std::vector<ScreenSource>& sources) {
    int count = 0;
    // True asks for active monitors only. The ids below are positions in that list and can shift
    // when a monitor comes or goes.
    auto monitors = XRRGetMonitors(display, DefaultRootWindow(display), True, &count);
    for (int i = 0; i < count; ++i) {
        char* name = monitors[i].name ? XGetAtomName(display, monitors[i].name) : nullptr;
        sources.push_back(ScreenSource{static_cast<std::uint64_t>(i), name ? name : "Screen " + std::to_string(i + 1),
                                       "screen", monitors[i].x, monitors[i].y, monitors[i].width, monitors[i].height});
        if (name) XFree(name);
    }
    if (monitors) XRRFreeMonitors(monitors);
    // With no monitors reported, the whole default screen stands in as screen 0.
    if (count == 0) {
        auto screen = DefaultScreenOfDisplay(display);
        sources.push_back(ScreenSource{0, "Screen 1", "screen", 0, 0, WidthOfScreen(screen), HeightOfScreen(screen)});
    }
}

void add_windows(Display* display, std::vector<ScreenSource>& sources) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    auto list = XInternAtom(display, "_NET_CLIENT_LIST", False);
    if (XGetWindowProperty(display, DefaultRootWindow(display), list, 0, 65536, False, XA_WINDOW, &actual, &format,
                           &count, &left, &data) != Success ||
        !data)
        return;
    // Xlib delivers 32-bit items as an array of C longs, 8 bytes each on 64-bit Linux, which is
    // also the size of Window.
    auto windows = reinterpret_cast<Window*>(data);
    // Window ids and monitor indexes are separate number ranges in one field, so an id means
    // something only together with its kind.
    for (unsigned long i = 0; format == 32 && i < count; ++i)
        sources.push_back(ScreenSource{windows[i], window_title(display, windows[i]), "window"});
    XFree(data);
}

}  // namespace

std::expected<std::vector<ScreenSource>, std::string> list_screen_sources() {
    // The portal's own dialog picks the screen or window; X11 would only see
    // the windows XWayland draws.
    if (wayland_session())
        return std::vector<ScreenSource>{{0, "Screen or window (chosen in the system dialog)", "screen"}};
    DisplayPtr display(XOpenDisplay(nullptr));
    if (!display) return std::unexpected("screen-capture-unavailable");
    std::vector<ScreenSource> sources;
    add_screens(display.get(), sources);
    add_windows(display.get(), sources);
    return sources;
}

Json to_json(const ScreenSource& source) {
    Json record = Json::object();
    // Text keeps all 64 bits, where a JSON number read as a double is exact only up to 2^53.
    record["id"] = std::to_string(source.id);
    record["title"] = source.title;
    record["kind"] = source.kind;
    return record;
}

}  // namespace plinthwick::calls
