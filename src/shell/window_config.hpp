#pragma once

#include <optional>
#include <string>

namespace plinthwick::shell {

// What a window is built from: the configured main window, a call-camera
// pop-up, or a page's webview.create request.
struct WindowConfig {
    std::string label;
    std::string url;  // absolute URL of the application's origin
    std::string title;
    int width = 800;
    int height = 600;
    std::optional<int> x;
    std::optional<int> y;
    int min_width = 0;
    int min_height = 0;
    std::optional<int> max_width;
    std::optional<int> max_height;
    bool resizable = true;
    bool decorations = true;
    bool transparent = false;
    bool always_on_top = false;
    bool on_all_workspaces = false;
    bool visible = true;
    bool focus = true;
    bool center = false;
    bool skip_taskbar = false;
    bool closable = true;
    bool minimizable = true;
    // The window whose page asked for this one; empty for the shell's own.
    std::string opener;
};

}  // namespace plinthwick::shell
