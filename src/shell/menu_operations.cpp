// Menus built by a page: its native context menu (menu.new, menu.popup), the
// item edits that address an item by its id, and the menu bars a page menu
// becomes (menu.setAsAppMenu, menu.setAsWindowMenu). A chosen action item is
// reported by its id like a click in the application menu.
#include <algorithm>

#include "shell/page_menus.hpp"
#include "shell/shell.hpp"
#include "shell/shell_window.hpp"

namespace plinthwick::shell {

namespace {

using Result = std::expected<Json, std::string>;

// The items every menu may hold without an id: the web view's edit actions
// and the actions of the window the menu is shown in.
struct Predefined {
    const char* label;
    const char* edit_command;  // null for a window action
};

// The keys are the names a page writes in "item". A window action has no command here and is
// carried out by name in run_predefined, so a new one needs a branch there: a name without one
// falls to the last branch, which closes the window. Separator is handled by build_predefined and
// is not in the table.
const std::map<std::string, Predefined>& predefined_items() {
    static const std::map<std::string, Predefined> items = {
        {"Undo", {"Annulla", WEBKIT_EDITING_COMMAND_UNDO}},
        {"Redo", {"Ripeti", WEBKIT_EDITING_COMMAND_REDO}},
        {"Cut", {"Taglia", WEBKIT_EDITING_COMMAND_CUT}},
        {"Copy", {"Copia", WEBKIT_EDITING_COMMAND_COPY}},
        {"Paste", {"Incolla", WEBKIT_EDITING_COMMAND_PASTE}},
        {"SelectAll", {"Seleziona tutto", WEBKIT_EDITING_COMMAND_SELECT_ALL}},
        {"Minimize", {"Riduci a icona", nullptr}},
        {"Maximize", {"Ingrandisci", nullptr}},
        {"CloseWindow", {"Chiudi finestra", nullptr}},
        {"Fullscreen", {"Schermo intero", nullptr}},
        {"Hide", {"Nascondi", nullptr}},
        {"About", {"Informazioni", nullptr}},
        {"Quit", {"Esci", nullptr}},
    };
    return items;
}

// The usual menus of a desktop application's menu bar.
const Json& default_menu_items() {
    static const Json items = Json::parse(R"([
        {"text": "Modifica", "items": [
            {"item": "Undo"}, {"item": "Redo"}, {"item": "Separator"},
            {"item": "Cut"}, {"item": "Copy"}, {"item": "Paste"}, {"item": "Separator"},
            {"item": "SelectAll"}]},
        {"text": "Finestra", "items": [
            {"item": "Minimize"}, {"item": "Maximize"}, {"item": "Separator"}, {"item": "CloseWindow"}]}])");
    return items;
}

// The about panel of an "About" item: {name, version, copyright?, authors?}.
void show_about(GtkWindow* parent, const Json& about) {
    auto text = [&about](const char* key) { return about.value(key, std::string()); };
    std::vector<std::string> authors = about.value("authors", std::vector<std::string>());
    std::vector<const char*> author_texts;
    // These pointers lead into authors, so that list must stay unchanged until the dialog has been
    // filled; the null marks the end of the list for GTK.
    for (const auto& author : authors) author_texts.push_back(author.c_str());
    author_texts.push_back(nullptr);
    auto name = text("name");
    auto version = text("version");
    auto copyright = text("copyright");
    gtk_show_about_dialog(parent, "program-name", name.c_str(), "version", version.c_str(), "copyright",
                          copyright.empty() ? nullptr : copyright.c_str(), "authors",
                          authors.empty() ? nullptr : author_texts.data(), nullptr);
}

void run_predefined(WebKitWebView* view, const std::string& kind, const Json& about) {
    // at throws for an unknown name; build_predefined has already refused those, and copies take
    // the name from an item it built.
    const auto& item = predefined_items().at(kind);
    if (item.edit_command) {
        webkit_web_view_execute_editing_command(view, item.edit_command);
        return;
    }
    if (kind == "Quit") {
        // The shell's own exit: the run loop ends and the application exits.
        gtk_main_quit();
        return;
    }
    // The window is looked up at the moment of the click, from the view, so the action falls on
    // the window that holds the view then.
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
    if (!GTK_IS_WINDOW(toplevel)) return;
    auto* window = GTK_WINDOW(toplevel);
    if (kind == "Minimize") {
        gtk_window_iconify(window);
    } else if (kind == "Maximize") {
        gtk_window_is_maximized(window) ? gtk_window_unmaximize(window) : gtk_window_maximize(window);
    } else if (kind == "Fullscreen") {
        GdkWindow* gdk = gtk_widget_get_window(toplevel);
        // GTK 3 has no direct question for full screen, so the state is read from the GDK window,
        // which is null until the window is realized; it then counts as not full screen.
        bool fullscreen = gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_FULLSCREEN);
        fullscreen ? gtk_window_unfullscreen(window) : gtk_window_fullscreen(window);
    } else if (kind == "Hide") {
        gtk_widget_hide(toplevel);
    } else if (kind == "About") {
        show_about(window, about);
    } else {
        // CloseWindow: asks for the close as the title bar's button does, so the window's own
        // close handling still runs.
        gtk_window_close(window);
    }
}

using Chosen = std::function<void(const std::string& id)>;

// Passed down unchanged through build_menu and build_item into each submenu, so all action items
// of a menu report to one place. The image lookup is used while building; chosen is copied into
// each action item.
struct MenuContext {
    // Where a chosen action item's id goes.
    Chosen chosen;
    // The web view predefined items act on; null for a menu of the
    // application's own, whose predefined items act only in its bars.
    WebKitWebView* view;
    // The page's image by resource id, or null.
    std::function<GdkPixbuf*(std::uint64_t)> image;
};

// A page's menu: its clicks are the application's menu clicks.
MenuContext page_context(ShellDelegate& delegate, WebKitWebView* view, std::function<GdkPixbuf*(std::uint64_t)> image) {
    // The handler holds a reference to the delegate, which must therefore outlive each menu built
    // with it.
    return MenuContext{[&delegate](const std::string& id) { delegate.menu_item_chosen(id); }, view, std::move(image)};
}

// What one action item's click handler needs. It belongs to the signal connection and is deleted
// with it.
struct ChosenItem {
    Chosen chosen;
    std::string id;
};

// The view is watched: a menu a tray shows may outlive its window.
struct PredefinedItem {
    WebKitWebView* view;
    std::string kind;
    Json about;
};

// Where an item's id is kept on its widget, so edits can find it.
constexpr const char* item_id_key = "plinthwick-item-id";
// Where the accelerator text a page set is kept, to be read back as given.
constexpr const char* accelerator_key = "plinthwick-item-accelerator";
// Where a predefined item keeps its kind, so a menu bar's copy can act on its own window.
constexpr const char* predefined_key = "plinthwick-item-predefined";
// Where an "About" item keeps the details of its panel (JSON text).
constexpr const char* about_key = "plinthwick-item-about";

// Keeps a copy of `text` (or nothing, for null) on the widget under `key`;
// the widget frees it as it goes.
void keep_text(GtkWidget* widget, const char* key, const char* text) {
    g_object_set_data_full(G_OBJECT(widget), key, g_strdup(text), g_free);
}

Json about_of(GtkWidget* widget) {
    auto* text = static_cast<const char*>(g_object_get_data(G_OBJECT(widget), about_key));
    return text ? Json::parse(text, nullptr, false) : Json::object();
}

// Set while the program (not a click) toggles a check item.
constexpr const char* programmatic_key = "plinthwick-item-programmatic";

// GTK toggles a check item by activating it, which would look like a click:
// while the program does so the item's click handlers stand aside.
void set_checked_quietly(GtkCheckMenuItem* item, bool checked) {
    // The mark only has to be non-null. set_active runs the item's handlers before it returns, so
    // the mark covers exactly them; left in place it would silence later clicks too.
    g_object_set_data(G_OBJECT(item), programmatic_key, GINT_TO_POINTER(1));
    gtk_check_menu_item_set_active(item, checked);
    g_object_set_data(G_OBJECT(item), programmatic_key, nullptr);
}

bool changed_by_program(GtkMenuItem* item) {
    return g_object_get_data(G_OBJECT(item), programmatic_key) != nullptr;
}

void connect_predefined(GtkWidget* widget, WebKitWebView* view, const std::string& kind) {
    // The details are read from the widget here, so about_key must be set before this call;
    // build_predefined and copy_item both do so.
    auto* item = new PredefinedItem{view, kind, about_of(widget)};
    // With no view, as in a menu of the application's own, a click does nothing; the copy in a
    // window's bar is connected with that bar's view.
    if (view) g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&item->view));
    g_signal_connect_data(
        widget, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer data) {
            auto* chosen = static_cast<PredefinedItem*>(data);
            if (chosen->view) run_predefined(chosen->view, chosen->kind, chosen->about);
        }),
        item,
        +[](gpointer data, GClosure*) {
            auto* chosen = static_cast<PredefinedItem*>(data);
            // The registration points into this struct. Removing it before the delete keeps
            // GObject from writing null into freed memory when the view goes later.
            if (chosen->view) {
                g_object_remove_weak_pointer(G_OBJECT(chosen->view), reinterpret_cast<gpointer*>(&chosen->view));
            }
            delete chosen;
        },
        GConnectFlags(0));
}

// Action items and submenus can carry an icon, so they are image menu items:
// deprecated in GTK 3 but the one menu item that shows an image.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS
GtkWidget* new_image_item(const char* text) {
    GtkWidget* widget = gtk_image_menu_item_new_with_label(text);
    gtk_image_menu_item_set_always_show_image(GTK_IMAGE_MENU_ITEM(widget), TRUE);
    return widget;
}

// Null removes the icon. Larger images are scaled down to the menu's icon size.
void set_item_icon(GtkWidget* item, GdkPixbuf* pixbuf) {
    if (!pixbuf) {
        gtk_image_menu_item_set_image(GTK_IMAGE_MENU_ITEM(item), nullptr);
        return;
    }
    int side_width = 16;
    int side_height = 16;
    gtk_icon_size_lookup(GTK_ICON_SIZE_MENU, &side_width, &side_height);
    const int width = gdk_pixbuf_get_width(pixbuf);
    const int height = gdk_pixbuf_get_height(pixbuf);
    g_autoptr(GdkPixbuf) sized = nullptr;
    // A fitting image is used as it is, never enlarged. The extra reference lets sized be released
    // the same way in both branches.
    if (width <= side_width && height <= side_height) {
        sized = GDK_PIXBUF(g_object_ref(pixbuf));
    } else {
        // The smaller ratio keeps the proportions within both sides. With 16 × 16, a 64 × 32 image
        // gives min(0.25, 0.5) = 0.25, so 16 × 8. A 512 × 16 strip gives 0.03125 and a height of
        // 0.5, cut to 0 and raised to 1, since a side of 0 is not a valid size.
        const double scale =
            std::min(static_cast<double>(side_width) / width, static_cast<double>(side_height) / height);
        sized = gdk_pixbuf_scale_simple(pixbuf, std::max(1, static_cast<int>(width * scale)),
                                        std::max(1, static_cast<int>(height * scale)), GDK_INTERP_BILINEAR);
    }
    // The image widget holds its own reference, so the icon stays after the page closes the image
    // it came from.
    GtkWidget* image = gtk_image_new_from_pixbuf(sized);
    gtk_image_menu_item_set_image(GTK_IMAGE_MENU_ITEM(item), image);
}

// Lends the pixbuf shown, already scaled. Check items, separators and the predefined items of a
// page's menu are no image items and answer null.
GdkPixbuf* item_icon(GtkWidget* item) {
    if (!GTK_IS_IMAGE_MENU_ITEM(item)) return nullptr;
    GtkWidget* image = gtk_image_menu_item_get_image(GTK_IMAGE_MENU_ITEM(item));
    return GTK_IS_IMAGE(image) ? gtk_image_get_pixbuf(GTK_IMAGE(image)) : nullptr;
}
G_GNUC_END_IGNORE_DEPRECATIONS

std::expected<GtkWidget*, std::string> build_item(const Json& item, const MenuContext& context);

// All or nothing: one bad entry destroys the menu with the entries built so far, and the error
// goes up through each enclosing submenu.
std::expected<GtkWidget*, std::string> build_menu(const Json& items, const MenuContext& context) {
    if (!items.is_array()) return std::unexpected(std::string("items: atteso un elenco"));
    GtkWidget* menu = gtk_menu_new();
    for (const auto& item : items) {
        auto widget = build_item(item, context);
        if (!widget) {
            gtk_widget_destroy(menu);
            return widget;
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), *widget);
    }
    return menu;
}

std::expected<GtkWidget*, std::string> build_predefined(const Json& item, const MenuContext& context) {
    auto kind = item.at("item").get<std::string>();
    if (kind == "Separator") return gtk_separator_menu_item_new();
    auto predefined = predefined_items().find(kind);
    if (predefined == predefined_items().end()) return std::unexpected("voce predefinita sconosciuta: " + kind);
    auto text = item.value("text", std::string(predefined->second.label));
    GtkWidget* widget = gtk_menu_item_new_with_label(text.c_str());
    // The name lets copy_item connect the copy to its own bar's view, and the details must be on
    // the widget before connect_predefined reads them.
    keep_text(widget, predefined_key, kind.c_str());
    if (item.contains("about")) keep_text(widget, about_key, item.at("about").dump().c_str());
    connect_predefined(widget, context.view, kind);
    return widget;
}

// The image an item description names with "icon" (a resource id; null or absent: none).
std::expected<GdkPixbuf*, std::string> icon_of(const Json& item, const std::string& text, const MenuContext& context) {
    // Three outcomes: a null pointer for no icon, a pixbuf lent by the lookup, or an error when
    // the id leads nowhere.
    if (!item.contains("icon") || item.at("icon").is_null()) return nullptr;
    auto id = item.at("icon").get<std::uint64_t>();
    GdkPixbuf* pixbuf = context.image(id);
    if (!pixbuf) return std::unexpected("l'icona della voce \"" + text + "\" non è un'immagine esistente");
    return pixbuf;
}

std::expected<void, std::string> set_item_accelerator(GtkWidget* item, const Json& text);

std::expected<GtkWidget*, std::string> build_item(const Json& item, const MenuContext& context) {
    if (!item.is_object()) return std::unexpected(std::string("ogni voce del menu è un oggetto"));
    // A predefined item is settled here, so keys such as id, enabled or accelerator have no effect
    // on it.
    if (item.contains("item")) return build_predefined(item, context);
    auto text = item.at("text").get<std::string>();
    // The key's value decides the type: "checked": false gives a check item without its mark, null
    // or no key an ordinary item.
    const bool check = item.contains("checked") && !item.at("checked").is_null();
    if (check && item.contains("items")) return std::unexpected("la voce \"" + text + "\" non può avere sottovoci");
    auto icon = icon_of(item, text, context);
    if (!icon) return std::unexpected(icon.error());
    if (check && *icon) return std::unexpected("la voce con spunta \"" + text + "\" non può avere un'icona");
    GtkWidget* widget = check ? gtk_check_menu_item_new_with_label(text.c_str()) : new_image_item(text.c_str());
    // Set before any click handler is connected, so the starting state is not reported as a
    // choice.
    if (check) gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), item.at("checked").get<bool>());
    if (*icon) set_item_icon(widget, *icon);
    gtk_widget_set_sensitive(widget, item.value("enabled", true));
    if (item.contains("accelerator") && !item.at("accelerator").is_null()) {
        if (auto set = set_item_accelerator(widget, item.at("accelerator")); !set) {
            gtk_widget_destroy(widget);
            return std::unexpected(set.error());
        }
    }
    if (item.contains("id")) {
        keep_text(widget, item_id_key, item.at("id").get<std::string>().c_str());
    }
    // A submenu returns before the handler is connected: opening it is not a choice and reports
    // nothing.
    if (item.contains("items")) {
        auto submenu = build_menu(item.at("items"), context);
        if (!submenu) {
            gtk_widget_destroy(widget);
            return submenu;
        }
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), *submenu);
        return widget;
    }
    auto id = item.value("id", std::string());
    // A choice is reported by id alone, so an action item without one could not be told apart.
    if (id.empty()) {
        gtk_widget_destroy(widget);
        return std::unexpected("la voce \"" + text + "\" non ha un id");
    }
    g_signal_connect_data(
        widget, "activate", G_CALLBACK(+[](GtkMenuItem* item, gpointer data) {
            // A toggle made by set_checked_quietly also arrives as activate and is dropped here.
            if (changed_by_program(item)) return;
            auto* chosen = static_cast<ChosenItem*>(data);
            chosen->chosen(chosen->id);
        }),
        new ChosenItem{context.chosen, id}, +[](gpointer data, GClosure*) { delete static_cast<ChosenItem*>(data); },
        GConnectFlags(0));
    return widget;
}

std::string id_of(GtkWidget* widget) {
    auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(widget), item_id_key));
    return id ? id : "";
}

// A snapshot, in menu order: callers can remove or destroy items while walking it, which would
// upset the container's own list. Releasing the GList frees its nodes, not the widgets.
std::vector<GtkWidget*> children_of(GtkWidget* menu) {
    std::vector<GtkWidget*> children;
    g_autoptr(GList) list = gtk_container_get_children(GTK_CONTAINER(menu));
    for (GList* node = list; node; node = node->next) children.push_back(GTK_WIDGET(node->data));
    return children;
}

// The item with that id in the menu or any of its submenus.
GtkWidget* find_item(GtkWidget* menu, const std::string& id) {
    // Depth first, an item before its own submenu, so with a repeated id the first in that order
    // is the one edited.
    for (GtkWidget* child : children_of(menu)) {
        if (id_of(child) == id) return child;
        GtkWidget* submenu = GTK_IS_MENU_ITEM(child) ? gtk_menu_item_get_submenu(GTK_MENU_ITEM(child)) : nullptr;
        if (submenu) {
            if (GtkWidget* found = find_item(submenu, id)) return found;
        }
    }
    return nullptr;
}

Json describe(GtkWidget* item) {
    if (GTK_IS_SEPARATOR_MENU_ITEM(item)) return Json{{"kind", "separator"}};
    Json description{{"text", gtk_menu_item_get_label(GTK_MENU_ITEM(item))},
                     {"enabled", static_cast<bool>(gtk_widget_get_sensitive(item))}};
    if (auto id = id_of(item); !id.empty()) description["id"] = id;
    if (auto* accelerator = static_cast<const char*>(g_object_get_data(G_OBJECT(item), accelerator_key))) {
        description["accelerator"] = accelerator;
    }
    if (item_icon(item)) description["icon"] = true;
    if (GTK_IS_CHECK_MENU_ITEM(item)) {
        description["kind"] = "check";
        description["checked"] = static_cast<bool>(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item)));
    } else if (gtk_menu_item_get_submenu(GTK_MENU_ITEM(item))) {
        description["kind"] = "submenu";
    } else {
        // build_item refuses an action item without an id, so an entry without one that is neither
        // check nor submenu is predefined.
        description["kind"] = id_of(item).empty() ? "predefined" : "item";
    }
    return description;
}

// "CmdOrCtrl+Shift+K" as GTK's key and modifiers; Cmd means Ctrl here.
std::expected<std::pair<guint, GdkModifierType>, std::string> parse_accelerator(const std::string& text) {
    static const std::map<std::string, GdkModifierType> modifiers = {
        {"cmdorctrl", GDK_CONTROL_MASK}, {"commandorcontrol", GDK_CONTROL_MASK},
        {"ctrl", GDK_CONTROL_MASK},      {"control", GDK_CONTROL_MASK},
        {"cmd", GDK_CONTROL_MASK},       {"command", GDK_CONTROL_MASK},
        {"shift", GDK_SHIFT_MASK},       {"alt", GDK_MOD1_MASK},
        {"option", GDK_MOD1_MASK},       {"super", GDK_SUPER_MASK},
        {"meta", GDK_META_MASK},
    };
    auto invalid = std::unexpected("Scorciatoia non valida: " + text);
    GdkModifierType mask = static_cast<GdkModifierType>(0);
    std::string rest = text;
    // Takes modifiers off the front. "CmdOrCtrl+Shift+K" has its first plus at 9: "cmdorctrl" adds
    // Ctrl, then "shift" adds Shift, and "K" is left as the key. A plus in last place is no
    // divider, so "Ctrl++" ends with "+" as the key, while "Ctrl+" stays whole and finds no key of
    // that name.
    for (auto plus = rest.find('+'); plus != std::string::npos && plus + 1 < rest.size(); plus = rest.find('+')) {
        std::string part = rest.substr(0, plus);
        for (char& letter : part) letter = g_ascii_tolower(letter);
        auto modifier = modifiers.find(part);
        if (modifier == modifiers.end()) return invalid;
        mask = static_cast<GdkModifierType>(mask | modifier->second);
        rest = rest.substr(plus + 1);
    }
    guint key = 0;
    if (rest.size() == 1 && !g_ascii_isalnum(rest[0])) {
        key = gdk_unicode_to_keyval(static_cast<guint32>(static_cast<unsigned char>(rest[0])));  // "," and the like
    } else {
        // A single letter is lowered, so "K" and "k" mean the same key and Shift comes from the
        // mask alone. Longer names go to GDK as written, capitals included, as in "F5" or
        // "Return".
        std::string name = rest.size() == 1 ? std::string(1, g_ascii_tolower(rest[0])) : rest;
        key = gdk_keyval_from_name(name.c_str());
    }
    if (key == GDK_KEY_VoidSymbol || key == 0) return invalid;
    return std::pair{key, mask};
}

// Shows `text` ("CmdOrCtrl+Shift+K", or null to clear) next to the item's text,
// kept to be read back as given; menu bars bind it to its key.
std::expected<void, std::string> set_item_accelerator(GtkWidget* item, const Json& text) {
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(item));
    if (!GTK_IS_ACCEL_LABEL(child)) return std::unexpected(std::string("La voce non ha un testo."));
    auto* label = GTK_ACCEL_LABEL(child);
    if (text.is_null()) {
        gtk_accel_label_set_accel(label, 0, static_cast<GdkModifierType>(0));
        g_object_set_data(G_OBJECT(item), accelerator_key, nullptr);
        return {};
    }
    // Parsed before anything changes, so refused text leaves the previous accelerator on the item.
    auto accelerator = parse_accelerator(text.get<std::string>());
    if (!accelerator) return std::unexpected(accelerator.error());
    gtk_accel_label_set_accel(label, accelerator->first, accelerator->second);
    keep_text(item, accelerator_key, text.get<std::string>().c_str());
    return {};
}

// Windows are transparent (their page paints the background), so a bar
// paints its own in the theme's colour.
void paint_opaque(GtkWidget* menu_bar) {
    g_autoptr(GtkCssProvider) provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, "menubar { background-color: @theme_bg_color; }", -1, nullptr);
    // Added to this bar's style context alone, which keeps its own reference; other menu bars of
    // the process are untouched.
    gtk_style_context_add_provider(gtk_widget_get_style_context(menu_bar), GTK_STYLE_PROVIDER(provider),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

// A menu bar shows copies of a page menu's items (one widget has one parent,
// and every window may show the same menu). A copy forwards its click to the
// page's item, except a predefined one, which acts on the bar's own window.
// The window a bar is shown in: its web view, and the keys its bar binds.
struct BarTarget {
    WebKitWebView* view;
    GtkAccelGroup* keys;
};

GtkWidget* copy_item(GtkWidget* source, const BarTarget& bar);

GtkWidget* copy_submenu(GtkWidget* source_menu, const BarTarget& bar) {
    GtkWidget* menu = gtk_menu_new();
    gtk_menu_set_accel_group(GTK_MENU(menu), bar.keys);
    for (GtkWidget* item : children_of(source_menu)) gtk_menu_shell_append(GTK_MENU_SHELL(menu), copy_item(item, bar));
    return menu;
}

// Shown next to the copy's text and, in a bar, bound to its key.
void copy_accelerator(GtkWidget* source, GtkWidget* copy, GtkAccelGroup* keys) {
    GtkWidget* source_label = gtk_bin_get_child(GTK_BIN(source));
    GtkWidget* copy_label = gtk_bin_get_child(GTK_BIN(copy));
    if (!GTK_IS_ACCEL_LABEL(source_label) || !GTK_IS_ACCEL_LABEL(copy_label)) return;
    guint key = 0;
    GdkModifierType modifiers = static_cast<GdkModifierType>(0);
    gtk_accel_label_get_accel(GTK_ACCEL_LABEL(source_label), &key, &modifiers);
    if (!key) return;
    gtk_accel_label_set_accel(GTK_ACCEL_LABEL(copy_label), key, modifiers);
    // The key activates the copy, so it takes the same way as a click: forwarded to the page's
    // item, or run on the bar's view.
    if (keys) gtk_widget_add_accelerator(copy, "activate", keys, key, modifiers, GTK_ACCEL_VISIBLE);
}

void forward_clicks(GtkWidget* copy, GtkWidget* source) {
    // A click on a check copy runs so: the copy toggles, this handler activates the page's item,
    // that toggles and reports its id, and follow_check sets the copies to match. Those settings
    // activate the other copies, marked as programmatic; without the test each would be sent back
    // to the source. The connection holds a reference to the source, so the object is there as
    // long as the copy can forward to it.
    g_signal_connect_data(
        copy, "activate", G_CALLBACK(+[](GtkMenuItem* item, gpointer source_item) {
            if (!changed_by_program(item)) gtk_menu_item_activate(GTK_MENU_ITEM(source_item));
        }),
        g_object_ref(source), +[](gpointer source_item, GClosure*) { g_object_unref(source_item); }, GConnectFlags(0));
}

// A copied check item follows its page item, however that was toggled
// (a click in any bar, the context menu, a tray, menu.setChecked), until the
// copy is destroyed (its bar rebuilt or gone).
struct FollowedCheck {
    GObjectPtr<GtkWidget> source;
    gulong handler;
};

void follow_check(GtkWidget* copy, GtkWidget* source) {
    // The handler on the source has the bare copy as its data, so it must be gone before the copy
    // is. The destroy signal takes it off; the closure's release does it if that signal never
    // came, then frees the struct. Setting handler to 0 keeps the second from disconnecting twice.
    auto* followed = new FollowedCheck{adopt(GTK_WIDGET(g_object_ref(source))), 0};
    followed->handler =
        g_signal_connect(source, "toggled", G_CALLBACK(+[](GtkCheckMenuItem* item, gpointer copied) {
                             set_checked_quietly(GTK_CHECK_MENU_ITEM(copied), gtk_check_menu_item_get_active(item));
                         }),
                         copy);
    g_signal_connect_data(
        copy, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
            auto* check = static_cast<FollowedCheck*>(data);
            if (check->handler) g_signal_handler_disconnect(check->source.get(), std::exchange(check->handler, 0));
        }),
        followed,
        +[](gpointer data, GClosure*) {
            auto* check = static_cast<FollowedCheck*>(data);
            if (check->handler) g_signal_handler_disconnect(check->source.get(), check->handler);
            delete check;
        },
        GConnectFlags(0));
}

GtkWidget* copy_item(GtkWidget* source, const BarTarget& bar) {
    if (GTK_IS_SEPARATOR_MENU_ITEM(source)) return gtk_separator_menu_item_new();
    const char* text = gtk_menu_item_get_label(GTK_MENU_ITEM(source));
    GtkWidget* copy = nullptr;
    if (GTK_IS_CHECK_MENU_ITEM(source)) {
        copy = gtk_check_menu_item_new_with_label(text);
        // Set before follow_check and forward_clicks connect anything, so copying the state does
        // not toggle the page's item.
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(copy),
                                       gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(source)));
        follow_check(copy, source);
    } else {
        copy = new_image_item(text);
        if (GdkPixbuf* icon = item_icon(source)) set_item_icon(copy, icon);
    }
    gtk_widget_set_sensitive(copy, gtk_widget_get_sensitive(source));
    if (auto id = id_of(source); !id.empty()) keep_text(copy, item_id_key, id.c_str());
    copy_accelerator(source, copy, bar.keys);
    // A submenu is copied whole, a predefined item acts on the bar's own view, and what remains is
    // sent to the page's item. The predefined name is looked for before forwarding because the
    // source may be bound to another window's view, or to none.
    if (GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(source))) {
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(copy), copy_submenu(submenu, bar));
    } else if (auto* kind = static_cast<const char*>(g_object_get_data(G_OBJECT(source), predefined_key))) {
        keep_text(copy, about_key, static_cast<const char*>(g_object_get_data(G_OBJECT(source), about_key)));
        connect_predefined(copy, bar.view, kind);
    } else {
        forward_clicks(copy, source);
    }
    return copy;
}

// A bar's entries with their submenus and the keys they are bound to.
Json describe_tree(GtkWidget* shell) {
    Json items = Json::array();
    for (GtkWidget* item : children_of(shell)) {
        Json described = describe(item);
        GtkWidget* label = GTK_IS_BIN(item) ? gtk_bin_get_child(GTK_BIN(item)) : nullptr;
        guint key = 0;
        GdkModifierType modifiers = static_cast<GdkModifierType>(0);
        // describe reports the text a page set where accelerator_key is kept; copies in a bar lack
        // it, so the key they show is read from the label.
        if (GTK_IS_ACCEL_LABEL(label)) gtk_accel_label_get_accel(GTK_ACCEL_LABEL(label), &key, &modifiers);
        if (key) {
            g_autofree gchar* name = gtk_accelerator_name(key, modifiers);
            described["key"] = name;
        }
        if (GtkWidget* submenu = GTK_IS_MENU_ITEM(item) ? gtk_menu_item_get_submenu(GTK_MENU_ITEM(item)) : nullptr) {
            described["items"] = describe_tree(submenu);
        }
        items.push_back(std::move(described));
    }
    return items;
}

}  // namespace

// Takes a reference of its own, which the deleter gives back after destroying the menu. The
// destroy takes the items apart even where a copy still holds a reference to one. Widgets start
// hidden in GTK 3, so show_all is needed before the first popup.
HeldMenu hold_menu(GtkWidget* menu) {
    g_object_ref_sink(menu);
    gtk_widget_show_all(menu);
    return HeldMenu(menu, [](GtkWidget* held) {
        gtk_widget_destroy(held);
        g_object_unref(held);
    });
}

// A page's menu carries its window's label and goes with that window; the application's main menu
// is kept with an empty one.
std::uint64_t PageMenus::keep(HeldMenu menu, std::string window_label) {
    auto id = ids_.take();
    menus_.emplace(id, PageMenu{std::move(menu), std::move(window_label)});
    return id;
}

HeldMenu PageMenus::find(std::uint64_t id) const {
    auto found = menus_.find(id);
    // The main menu sits in the same map but is hidden from pages: the operations that take a rid,
    // and close, pass through here, so it cannot be edited or closed by its id.
    if (found == menus_.end() || id == main_menu_) return nullptr;
    return found->second.menu;
}

std::expected<GtkWidget*, std::string> PageMenus::page_menu(const Json& args) const {
    auto menu = find(args.at("rid").get<std::uint64_t>());
    if (!menu) return std::unexpected(std::string("Menu inesistente."));
    // The shared hold taken by find ends here; the pointer stays valid because the map still holds
    // the menu, so it must not be kept past the operation.
    return menu.get();
}

ShellWindow* PageMenus::window(std::string_view label) const {
    auto found = windows_.find(label);
    return found == windows_.end() ? nullptr : found->second.get();
}

std::function<GdkPixbuf*(std::uint64_t)> PageMenus::image_lookup() const {
    return [this](std::uint64_t image_id) { return images_.find(image_id); };
}

void PageMenus::register_operations(OperationTable& operations) {
    auto new_menu = [this](ShellWindow& caller, const Json& items) -> Result {
        // Built whole before it gets an id, so a refused description leaves nothing behind in the
        // map.
        auto menu = build_menu(items, page_context(delegate_, caller.view, image_lookup()));
        if (!menu) return std::unexpected("Menu non valido: " + menu.error());
        return Json(keep(hold_menu(*menu), caller.label));
    };
    operations.add("menu.new", [new_menu](ShellWindow& caller, const Json& args) -> Result {
        return new_menu(caller, args.value("items", Json::array()));
    });
    operations.add("menu.createDefault", [new_menu](ShellWindow& caller, const Json&) -> Result {
        return new_menu(caller, default_menu_items());
    });
    operations.add("menu.popup", [this](ShellWindow& caller, const Json& args) -> Result {
        auto menu = page_menu(args);
        if (!menu) return std::unexpected(menu.error());
        // The popup is placed against the view's GDK window, which does not exist before the view
        // is realized.
        GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(caller.view));
        if (!window) return std::unexpected(std::string("La finestra non è visibile."));
        // A rectangle of one pixel stands for the point; the menu's top left corner is laid on it,
        // in that window's coordinates, with 0 for a coordinate not given.
        GdkRectangle point{args.value("x", 0), args.value("y", 0), 1, 1};
        gtk_menu_popup_at_rect(GTK_MENU(*menu), window, &point, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST,
                               nullptr);
        return Json(nullptr);
    });
    register_item_operations(operations);
    register_bar_operations(operations);
}

void PageMenus::register_item_operations(OperationTable& operations) {
    // Adds args.items at a position of the menu (-1: the end).
    auto add_items = [this](ShellWindow& caller, const Json& args, int position) -> Result {
        auto menu = page_menu(args);
        if (!menu) return std::unexpected(menu.error());
        // Built first as a menu apart, so a refused entry leaves the page's menu as it was; then
        // the finished items move across one by one.
        auto built = build_menu(args.at("items"), page_context(delegate_, caller.view, image_lookup()));
        if (!built) return std::unexpected("Menu non valido: " + built.error());
        for (GtkWidget* item : children_of(*built)) {
            // Held while it has no parent.
            g_autoptr(GtkWidget) held = GTK_WIDGET(g_object_ref(item));
            // Removal drops the container's reference; without held the item could be destroyed
            // before it is inserted below.
            gtk_container_remove(GTK_CONTAINER(*built), item);
            if (position < 0) {
                gtk_menu_shell_append(GTK_MENU_SHELL(*menu), item);
            } else {
                // Moving on by one keeps the given order: two items inserted at 1 land at 1 and 2.
                gtk_menu_shell_insert(GTK_MENU_SHELL(*menu), item, position++);
            }
            // hold_menu showed the items present at the start; later ones have to be shown here.
            gtk_widget_show_all(item);
        }
        gtk_widget_destroy(*built);
        return Json(nullptr);
    };
    operations.add("menu.append", [add_items](ShellWindow& caller, const Json& args) -> Result {
        return add_items(caller, args, -1);
    });
    operations.add("menu.prepend",
                   [add_items](ShellWindow& caller, const Json& args) -> Result { return add_items(caller, args, 0); });
    operations.add("menu.insert", [add_items](ShellWindow& caller, const Json& args) -> Result {
        auto position = args.at("position").get<int>();
        // add_items reads a negative position as the end, so it must not get through from a page.
        if (position < 0) return std::unexpected(std::string("position non può essere negativa."));
        return add_items(caller, args, position);
    });
    operations.add("menu.items", [this](ShellWindow&, const Json& args) -> Result {
        auto menu = page_menu(args);
        if (!menu) return std::unexpected(menu.error());
        Json items = Json::array();
        for (GtkWidget* item : children_of(*menu)) items.push_back(describe(item));
        return items;
    });
    operations.add("menu.get", [this](ShellWindow&, const Json& args) -> Result {
        auto menu = page_menu(args);
        if (!menu) return std::unexpected(menu.error());
        GtkWidget* item = find_item(*menu, args.at("id").get<std::string>());
        return item ? describe(item) : Json(nullptr);
    });
    operations.add("menu.removeAt", [this](ShellWindow&, const Json& args) -> Result {
        auto menu = page_menu(args);
        if (!menu) return std::unexpected(menu.error());
        auto position = args.at("position").get<int>();
        auto items = children_of(*menu);
        if (position < 0 || position >= static_cast<int>(items.size())) return Json(nullptr);
        // Described before the destroy, since afterwards there is no item left to describe.
        Json removed = describe(items[position]);
        gtk_widget_destroy(items[position]);
        return removed;
    });
    // The edits of one item, found by args.id anywhere in the menu.
    auto on_item = [this](std::function<Result(GtkWidget*, const Json&)> edit) {
        // The edit is captured by value, because the returned handler lives on in the table after
        // this function ends. It runs with the item already found, so it need not look at the
        // menu.
        return [this, edit](ShellWindow&, const Json& args) -> Result {
            auto menu = page_menu(args);
            if (!menu) return std::unexpected(menu.error());
            auto id = args.at("id").get<std::string>();
            GtkWidget* item = find_item(*menu, id);
            if (!item) return std::unexpected("Voce " + id + " inesistente.");
            return edit(item, args);
        };
    };
    auto check_item = [](GtkWidget* item) -> std::expected<GtkCheckMenuItem*, std::string> {
        if (!GTK_IS_CHECK_MENU_ITEM(item)) return std::unexpected(std::string("La voce non è una voce con spunta."));
        return GTK_CHECK_MENU_ITEM(item);
    };
    operations.add("menu.remove", on_item([](GtkWidget* item, const Json&) -> Result {
                       gtk_widget_destroy(item);
                       return Json(nullptr);
                   }));
    operations.add("menu.text", on_item([](GtkWidget* item, const Json&) -> Result {
                       return Json(gtk_menu_item_get_label(GTK_MENU_ITEM(item)));
                   }));
    operations.add("menu.setText", on_item([](GtkWidget* item, const Json& args) -> Result {
                       gtk_menu_item_set_label(GTK_MENU_ITEM(item), args.at("text").get<std::string>().c_str());
                       return Json(nullptr);
                   }));
    operations.add("menu.isEnabled", on_item([](GtkWidget* item, const Json&) -> Result {
                       return Json(static_cast<bool>(gtk_widget_get_sensitive(item)));
                   }));
    operations.add("menu.setEnabled", on_item([](GtkWidget* item, const Json& args) -> Result {
                       gtk_widget_set_sensitive(item, args.at("value").get<bool>());
                       return Json(nullptr);
                   }));
    // Shown next to the item's text; a page menu binds no key of its own.
    operations.add("menu.setAccelerator", on_item([](GtkWidget* item, const Json& args) -> Result {
                       auto set = set_item_accelerator(item, args.at("accelerator"));
                       if (!set) return std::unexpected(set.error());
                       return Json(nullptr);
                   }));
    operations.add("menu.isChecked", on_item([check_item](GtkWidget* item, const Json&) -> Result {
                       auto check = check_item(item);
                       if (!check) return std::unexpected(check.error());
                       return Json(static_cast<bool>(gtk_check_menu_item_get_active(*check)));
                   }));
    operations.add("menu.setChecked", on_item([check_item](GtkWidget* item, const Json& args) -> Result {
                       auto check = check_item(item);
                       if (!check) return std::unexpected(check.error());
                       // Quietly, so the change is not reported as a click; toggled still goes out
                       // on a change and carries the state to the copies.
                       set_checked_quietly(*check, args.at("value").get<bool>());
                       return Json(nullptr);
                   }));
    operations.add("menu.setIcon", on_item([this](GtkWidget* item, const Json& args) -> Result {
                       if (GTK_IS_CHECK_MENU_ITEM(item))
                           return std::unexpected(std::string("Una voce con spunta non può avere un'icona."));
                       GdkPixbuf* pixbuf = nullptr;
                       if (!args.at("icon").is_null()) {
                           pixbuf = images_.find(args.at("icon").get<std::uint64_t>());
                           if (!pixbuf) return std::unexpected(std::string("Immagine inesistente."));
                       }
                       set_item_icon(item, pixbuf);
                       return Json(nullptr);
                   }));
    // Every edit shows at once in the menu bars that show the menu.
    for (const char* name :
         {"menu.append", "menu.prepend", "menu.insert", "menu.remove", "menu.removeAt", "menu.setText",
          "menu.setEnabled", "menu.setAccelerator", "menu.setChecked", "menu.setIcon"}) {
        // Takes a copy of the handler registered above and adds it again under its name with the
        // refresh around it, so this loop must stay after those registrations. A failed edit
        // leaves the bars alone.
        operations.add(name, [this, edit = *operations.find(name)](ShellWindow& caller, const Json& args) -> Result {
            auto result = edit(caller, args);
            if (result) refresh_menu_bars(args.at("rid").get<std::uint64_t>());
            return result;
        });
    }
}

void PageMenus::register_bar_operations(OperationTable& operations) {
    operations.add("menu.setAsAppMenu", [this](ShellWindow&, const Json& args) -> Result {
        auto menu = page_menu(args);
        if (!menu) return std::unexpected(menu.error());
        // An id is stored, not the widget, so refresh_menu_bar looks the menu up anew each time
        // and a closed one is simply not found.
        set_app_menu(args.at("rid").get<std::uint64_t>());
        return Json(nullptr);
    });
    operations.add("menu.setAsWindowMenu", [this](ShellWindow& caller, const Json& args) -> Result {
        auto menu = page_menu(args);
        if (!menu) return std::unexpected(menu.error());
        // A label that is no text, or none, means the calling window. contains comes first because
        // reading a missing key of a const Json is not allowed.
        ShellWindow* window = args.contains("label") && args["label"].is_string()
                                  ? this->window(args["label"].get<std::string>())
                                  : &caller;
        if (!window) return std::unexpected("Finestra " + args.at("label").get<std::string>() + " non trovata.");
        // From now on this window ignores the application menu, until drop sets the field back to
        // 0.
        window->window_menu = args.at("rid").get<std::uint64_t>();
        refresh_menu_bar(*window);
        return Json(nullptr);
    });
    // Designations of the macOS application menu; nothing to do on this desktop.
    for (const char* name : {"menu.setAsHelpMenuForNsapp", "menu.setAsWindowsMenuForNsapp"}) {
        operations.add(name, [this](ShellWindow&, const Json& args) -> Result {
            auto menu = page_menu(args);
            if (!menu) return std::unexpected(menu.error());
            return Json(nullptr);
        });
    }
}

void PageMenus::set_app_menu(std::uint64_t id) {
    // 0 means no application menu. Windows with a menu of their own show the same bar either way
    // and are skipped.
    app_menu_ = id;
    for (auto& [label, window] : windows_) {
        if (!window->window_menu) refresh_menu_bar(*window);
    }
}

void PageMenus::refresh_menu_bar(ShellWindow& window) {
    // The bar is rebuilt rather than edited. exchange clears the field before the destroy, so
    // nothing run by it sees a pointer to a bar on its way out.
    if (window.menu_bar) gtk_widget_destroy(std::exchange(window.menu_bar, nullptr));
    // A window going down still loses its bar but gets no new one, as its content is being taken
    // apart.
    if (gtk_widget_in_destruction(window.window)) return;
    // The window's own menu wins, then the application menu; the main menu is the last resort, for
    // the window labelled main alone. With window_menu 0, app_menu_ 7 and main_menu_ 3, main shows
    // 7, and 3 once the 7 is dropped.
    auto id = window.window_menu ? window.window_menu : app_menu_;
    if (!id && window.label == "main") id = main_menu_;
    auto found = menus_.find(id);
    if (found == menus_.end()) return;
    GtkWidget* menu_bar = gtk_menu_bar_new();
    paint_opaque(menu_bar);
    for (GtkWidget* item : children_of(found->second.menu.get())) {
        gtk_menu_shell_append(GTK_MENU_SHELL(menu_bar), copy_item(item, BarTarget{window.view, window.keys}));
    }
    gtk_box_pack_start(GTK_BOX(window.content), menu_bar, FALSE, FALSE, 0);
    gtk_widget_show_all(menu_bar);
    window.menu_bar = menu_bar;
}

void PageMenus::refresh_menu_bars(std::uint64_t id) {
    for (auto& [label, window] : windows_) {
        if ((window->window_menu ? window->window_menu : app_menu_) == id) refresh_menu_bar(*window);
    }
}

Json PageMenus::bar_items(const ShellWindow& window) const {
    if (!window.menu_bar) return nullptr;
    return describe_tree(window.menu_bar);
}

std::expected<void, std::string> PageMenus::set_main_menu(const Json& items) {
    auto menu = build_menu(
        items, MenuContext{[this](const std::string& id) { delegate_.menu_item_chosen(id); }, nullptr, image_lookup()});
    if (!menu) return std::unexpected("Menu non valido: " + menu.error());
    auto id = keep(hold_menu(*menu), "");
    // Order matters: the new id is in place before the bar is rebuilt, and the old menu is dropped
    // last, when no copy in the bar leads to its items any more.
    auto previous = std::exchange(main_menu_, id);
    if (auto* main = window("main")) refresh_menu_bar(*main);
    if (previous) drop(previous);
    return {};
}

// The menu gets no id and stays out of the map: whoever holds the result decides how long it
// lives, and bars and page operations do not see it. Its view is null, so predefined items in it
// do nothing.
std::expected<HeldMenu, std::string> PageMenus::build_own_menu(
    const Json& items, std::function<void(const std::string& id)> chosen) const {
    auto menu = build_menu(items, MenuContext{std::move(chosen), nullptr, image_lookup()});
    if (!menu) return std::unexpected("Menu non valido: " + menu.error());
    return hold_menu(*menu);
}

bool PageMenus::close(std::uint64_t id) {
    if (!find(id)) return false;
    drop(id);
    return true;
}

void PageMenus::close_window(std::string_view window_label) {
    for (auto it = menus_.begin(); it != menus_.end();) {
        // Steps on before the drop: erasing invalidates the iterator to that entry and leaves the
        // others usable.
        auto id = it++->first;
        if (menus_.at(id).window_label == window_label) drop(id);
    }
}

// Goes through drop instead of clearing the map, so windows showing a page's menu have their bars
// refreshed and open menus are closed.
void PageMenus::close_all() {
    while (!menus_.empty()) drop(menus_.begin()->first);
}

void PageMenus::drop(std::uint64_t id) {
    auto found = menus_.find(id);
    if (found == menus_.end()) return;
    // A tray showing it holds it on; it is destroyed with the last holder.
    HeldMenu menu = std::move(found->second.menu);
    // Erased before the refreshes below, so no bar can be rebuilt from it, while the local menu
    // keeps the items alive until the old copies have let go of them.
    menus_.erase(found);
    for (auto& [label, window] : windows_) {
        if (window->window_menu != id) continue;
        window->window_menu = 0;
        refresh_menu_bar(*window);
    }
    // A window reset above may have found this same id still in app_menu_ and stayed without a
    // bar; the refresh inside set_app_menu settles it.
    if (app_menu_ == id) set_app_menu(0);
    gtk_menu_popdown(GTK_MENU(menu.get()));
}

}  // namespace plinthwick::shell
