#pragma once

#include <functional>
#include <string>

#include "common/json.hpp"
#include "shell/open_dialogs.hpp"

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebView WebKitWebView;

namespace plinthwick::shell {

struct ShellWindow;

// The pages' downloads (a file the page made, offered through a link with a
// "download" name): each asks where to save it in the system's save dialog,
// modal to its window, and tells the page how it ended with the event
// "download-settled" {url, fileName, outcome: "saved" | "cancelled" |
// "failed", path (saved), message (failed)}. Main thread only.
class Downloads {
public:
    using WindowOfView = std::function<ShellWindow*(WebKitWebView*)>;
    using Report = std::function<void(const std::string& window_label, const Json& payload)>;

    Downloads(OpenDialogs& dialogs, WindowOfView window_of, Report report)
        : dialogs_(dialogs), window_of_(std::move(window_of)), report_(std::move(report)) {}

    // Handles every download of the context's views from then on.
    void attach(WebKitWebContext* context);

    // Internal plumbing for the GTK callbacks.
    OpenDialogs& dialogs() { return dialogs_; }
    ShellWindow* window_of(WebKitWebView* view) const { return window_of_(view); }
    void report(const std::string& window_label, const Json& payload) const { report_(window_label, payload); }

private:
    OpenDialogs& dialogs_;
    WindowOfView window_of_;
    Report report_;
};

inline constexpr const char* download_settled_event = "download-settled";

}  // namespace plinthwick::shell
