#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <set>
#include <string>

#include "shell/gobject_ptr.hpp"

namespace plinthwick::shell {

class Shell;

// One window with its web view, as the shell keeps it (main thread only).
struct ShellWindow {
    Shell* shell = nullptr;
    std::string label;
    GtkWidget* window = nullptr;
    // The window's one child: a vertical box holding the menu bar (when a
    // page set one) above the web view.
    GtkWidget* content = nullptr;
    GtkWidget* menu_bar = nullptr;
    // The page menu set as this window's own bar (menu.setAsWindowMenu); 0
    // shows the application's menu, if there is one.
    std::uint64_t window_menu = 0;
    WebKitWebView* view = nullptr;
    // The keys the window's menu bar binds (held by the window).
    GtkAccelGroup* keys = nullptr;
    // Null for a pop-up, which shares its opener's (WebKit gives it no other).
    GObjectPtr<WebKitUserContentManager> ucm;
    // Handed to the view's bridge world alone and carried by each of its
    // messages, so those of a pop-up are told from its opener's.
    std::string token;
    // Events the current document listens for; a new document starts empty.
    std::set<std::string> listening;
    // Bumped by every new document, so late channel messages of an old one are dropped.
    std::uint64_t generation = 0;
    bool closable = true;
    bool minimizable = true;
    bool always_on_top = false;
    // The window whose page made this one (webview.create); empty otherwise.
    std::string opener;
    GdkGeometry geometry{};
    GdkWindowHints hints = static_cast<GdkWindowHints>(0);
};

}  // namespace plinthwick::shell
