// Menus built by a page (its native context menu): menu.new, menu.popup and
// resources.close. A chosen action item is reported by its id like a click in
// the application menu.
#include "shell/shell.hpp"
#include "shell/shell_window.hpp"

namespace plinthwick::shell {

namespace {

using Result = std::expected<Json, std::string>;

const std::map<std::string, const char*>& edit_commands() {
    static const std::map<std::string, const char*> commands = {
        {"Undo", WEBKIT_EDITING_COMMAND_UNDO}, {"Redo", WEBKIT_EDITING_COMMAND_REDO},
        {"Cut", WEBKIT_EDITING_COMMAND_CUT},   {"Copy", WEBKIT_EDITING_COMMAND_COPY},
        {"Paste", WEBKIT_EDITING_COMMAND_PASTE}, {"SelectAll", WEBKIT_EDITING_COMMAND_SELECT_ALL},
    };
    return commands;
}

const std::map<std::string, const char*>& edit_labels() {
    static const std::map<std::string, const char*> labels = {
        {"Undo", "Annulla"}, {"Redo", "Ripeti"}, {"Cut", "Taglia"},
        {"Copy", "Copia"},   {"Paste", "Incolla"}, {"SelectAll", "Seleziona tutto"},
    };
    return labels;
}

struct MenuContext {
    ShellDelegate* delegate;
    WebKitWebView* view;
};

struct ChosenItem {
    ShellDelegate* delegate;
    std::string id;
};

struct EditItem {
    WebKitWebView* view;
    const char* command;
};

std::expected<GtkWidget*, std::string> build_item(const Json& item, const MenuContext& context);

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

std::expected<GtkWidget*, std::string> build_item(const Json& item, const MenuContext& context) {
    if (!item.is_object()) return std::unexpected(std::string("ogni voce del menu è un oggetto"));
    if (item.contains("item")) {
        auto kind = item.at("item").get<std::string>();
        if (kind == "Separator") return gtk_separator_menu_item_new();
        auto command = edit_commands().find(kind);
        if (command == edit_commands().end()) return std::unexpected("voce predefinita sconosciuta: " + kind);
        auto text = item.value("text", std::string(edit_labels().at(kind)));
        GtkWidget* widget = gtk_menu_item_new_with_label(text.c_str());
        g_signal_connect_data(widget, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer data) {
                                  auto* edit = static_cast<EditItem*>(data);
                                  webkit_web_view_execute_editing_command(edit->view, edit->command);
                              }),
                              new EditItem{context.view, command->second},
                              +[](gpointer data, GClosure*) { delete static_cast<EditItem*>(data); },
                              GConnectFlags(0));
        return widget;
    }
    auto text = item.at("text").get<std::string>();
    GtkWidget* widget = gtk_menu_item_new_with_label(text.c_str());
    gtk_widget_set_sensitive(widget, item.value("enabled", true));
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
    if (id.empty()) return std::unexpected("la voce \"" + text + "\" non ha un id");
    g_signal_connect_data(widget, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer data) {
                              auto* chosen = static_cast<ChosenItem*>(data);
                              chosen->delegate->menu_item_chosen(chosen->id);
                          }),
                          new ChosenItem{context.delegate, id},
                          +[](gpointer data, GClosure*) { delete static_cast<ChosenItem*>(data); },
                          GConnectFlags(0));
    return widget;
}

}  // namespace

void Shell::register_menu_operations() {
    operations_["menu.new"] = [this](ShellWindow& caller, const Json& args) -> Result {
        auto menu = build_menu(args.value("items", Json::array()), MenuContext{&delegate_, caller.view});
        if (!menu) return std::unexpected("Menu non valido: " + menu.error());
        g_object_ref_sink(*menu);
        gtk_widget_show_all(*menu);
        auto id = next_resource_id_++;
        menus_.emplace(id, PageMenu{*menu, caller.label});
        return Json(id);
    };
    operations_["menu.popup"] = [this](ShellWindow& caller, const Json& args) -> Result {
        auto found = menus_.find(args.at("rid").get<std::uint64_t>());
        if (found == menus_.end()) return std::unexpected(std::string("Menu inesistente."));
        GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(caller.view));
        if (!window) return std::unexpected(std::string("La finestra non è visibile."));
        GdkRectangle point{args.value("x", 0), args.value("y", 0), 1, 1};
        gtk_menu_popup_at_rect(GTK_MENU(found->second.menu), window, &point, GDK_GRAVITY_NORTH_WEST,
                               GDK_GRAVITY_NORTH_WEST, nullptr);
        return Json(nullptr);
    };
    operations_["resources.close"] = [this](ShellWindow&, const Json& args) -> Result {
        auto id = args.at("rid").get<std::uint64_t>();
        if (!menus_.contains(id)) return std::unexpected(std::string("Risorsa inesistente."));
        close_menu(id);
        return Json(nullptr);
    };
}

void Shell::close_menu(std::uint64_t id) {
    auto found = menus_.find(id);
    if (found == menus_.end()) return;
    GtkWidget* menu = found->second.menu;
    menus_.erase(found);
    gtk_menu_popdown(GTK_MENU(menu));
    gtk_widget_destroy(menu);
    g_object_unref(menu);
}

}  // namespace plinthwick::shell
