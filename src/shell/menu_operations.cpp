// Menus built by a page (its native context menu): menu.new, menu.popup, the
// item edits that address an item by its id, and resources.close. A chosen
// action item is reported by its id like a click in the application menu.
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

// Where an item's id is kept on its widget, so edits can find it.
constexpr const char* item_id_key = "plinthwick-item-id";
// Where the accelerator text a page set is kept, to be read back as given.
constexpr const char* accelerator_key = "plinthwick-item-accelerator";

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
    const bool check = item.contains("checked") && !item.at("checked").is_null();
    if (check && item.contains("items")) return std::unexpected("la voce \"" + text + "\" non può avere sottovoci");
    GtkWidget* widget = check ? gtk_check_menu_item_new_with_label(text.c_str()) : gtk_menu_item_new_with_label(text.c_str());
    if (check) gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), item.at("checked").get<bool>());
    gtk_widget_set_sensitive(widget, item.value("enabled", true));
    if (item.contains("id")) {
        g_object_set_data_full(G_OBJECT(widget), item_id_key, g_strdup(item.at("id").get<std::string>().c_str()), g_free);
    }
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

std::string id_of(GtkWidget* widget) {
    auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(widget), item_id_key));
    return id ? id : "";
}

std::vector<GtkWidget*> children_of(GtkWidget* menu) {
    std::vector<GtkWidget*> children;
    GList* list = gtk_container_get_children(GTK_CONTAINER(menu));
    for (GList* node = list; node; node = node->next) children.push_back(GTK_WIDGET(node->data));
    g_list_free(list);
    return children;
}

// The item with that id in the menu or any of its submenus.
GtkWidget* find_item(GtkWidget* menu, const std::string& id) {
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
    if (GTK_IS_CHECK_MENU_ITEM(item)) {
        description["kind"] = "check";
        description["checked"] = static_cast<bool>(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item)));
    } else if (gtk_menu_item_get_submenu(GTK_MENU_ITEM(item))) {
        description["kind"] = "submenu";
    } else {
        description["kind"] = id_of(item).empty() ? "predefined" : "item";
    }
    return description;
}

// "CmdOrCtrl+Shift+K" as GTK's key and modifiers; Cmd means Ctrl here.
std::expected<std::pair<guint, GdkModifierType>, std::string> parse_accelerator(const std::string& text) {
    static const std::map<std::string, GdkModifierType> modifiers = {
        {"cmdorctrl", GDK_CONTROL_MASK}, {"commandorcontrol", GDK_CONTROL_MASK}, {"ctrl", GDK_CONTROL_MASK},
        {"control", GDK_CONTROL_MASK},   {"cmd", GDK_CONTROL_MASK},              {"command", GDK_CONTROL_MASK},
        {"shift", GDK_SHIFT_MASK},       {"alt", GDK_MOD1_MASK},                 {"option", GDK_MOD1_MASK},
        {"super", GDK_SUPER_MASK},       {"meta", GDK_META_MASK},
    };
    auto invalid = std::unexpected("Scorciatoia non valida: " + text);
    GdkModifierType mask = static_cast<GdkModifierType>(0);
    std::string rest = text;
    for (auto plus = rest.find('+'); plus != std::string::npos && plus + 1 < rest.size(); plus = rest.find('+')) {
        std::string part = rest.substr(0, plus);
        for (char& letter : part) letter = g_ascii_tolower(letter);
        auto modifier = modifiers.find(part);
        if (modifier == modifiers.end()) return invalid;
        mask = static_cast<GdkModifierType>(mask | modifier->second);
        rest = rest.substr(plus + 1);
    }
    std::string name = rest.size() == 1 ? std::string(1, g_ascii_tolower(rest[0])) : rest;
    guint key = gdk_keyval_from_name(name.c_str());
    if (key == GDK_KEY_VoidSymbol || key == 0) return invalid;
    return std::pair{key, mask};
}

}  // namespace

std::expected<GtkWidget*, std::string> Shell::page_menu(const Json& args) const {
    auto found = menus_.find(args.at("rid").get<std::uint64_t>());
    if (found == menus_.end()) return std::unexpected(std::string("Menu inesistente."));
    return found->second.menu;
}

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
        if (menus_.contains(id)) {
            close_menu(id);
        } else if (images_.contains(id)) {
            close_image(id);
        } else {
            return std::unexpected(std::string("Risorsa inesistente."));
        }
        return Json(nullptr);
    };
    register_menu_item_operations();
}

void Shell::register_menu_item_operations() {
    // Adds args.items at a position of the menu (-1: the end).
    auto add_items = [this](ShellWindow& caller, const Json& args, int position) -> Result {
        auto menu = page_menu(args);
        if (!menu) return std::unexpected(menu.error());
        auto built = build_menu(args.at("items"), MenuContext{&delegate_, caller.view});
        if (!built) return std::unexpected("Menu non valido: " + built.error());
        for (GtkWidget* item : children_of(*built)) {
            g_object_ref(item);
            gtk_container_remove(GTK_CONTAINER(*built), item);
            if (position < 0) {
                gtk_menu_shell_append(GTK_MENU_SHELL(*menu), item);
            } else {
                gtk_menu_shell_insert(GTK_MENU_SHELL(*menu), item, position++);
            }
            gtk_widget_show_all(item);
            g_object_unref(item);
        }
        gtk_widget_destroy(*built);
        return Json(nullptr);
    };
    operations_["menu.append"] = [add_items](ShellWindow& caller, const Json& args) -> Result {
        return add_items(caller, args, -1);
    };
    operations_["menu.prepend"] = [add_items](ShellWindow& caller, const Json& args) -> Result {
        return add_items(caller, args, 0);
    };
    operations_["menu.insert"] = [add_items](ShellWindow& caller, const Json& args) -> Result {
        auto position = args.at("position").get<int>();
        if (position < 0) return std::unexpected(std::string("position non può essere negativa."));
        return add_items(caller, args, position);
    };
    operations_["menu.items"] = [this](ShellWindow&, const Json& args) -> Result {
        auto menu = page_menu(args);
        if (!menu) return std::unexpected(menu.error());
        Json items = Json::array();
        for (GtkWidget* item : children_of(*menu)) items.push_back(describe(item));
        return items;
    };
    operations_["menu.get"] = [this](ShellWindow&, const Json& args) -> Result {
        auto menu = page_menu(args);
        if (!menu) return std::unexpected(menu.error());
        GtkWidget* item = find_item(*menu, args.at("id").get<std::string>());
        return item ? describe(item) : Json(nullptr);
    };
    operations_["menu.removeAt"] = [this](ShellWindow&, const Json& args) -> Result {
        auto menu = page_menu(args);
        if (!menu) return std::unexpected(menu.error());
        auto position = args.at("position").get<int>();
        auto items = children_of(*menu);
        if (position < 0 || position >= static_cast<int>(items.size())) return Json(nullptr);
        Json removed = describe(items[position]);
        gtk_widget_destroy(items[position]);
        return removed;
    };
    // The edits of one item, found by args.id anywhere in the menu.
    auto on_item = [this](std::function<Result(GtkWidget*, const Json&)> edit) {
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
    operations_["menu.remove"] = on_item([](GtkWidget* item, const Json&) -> Result {
        gtk_widget_destroy(item);
        return Json(nullptr);
    });
    operations_["menu.text"] = on_item([](GtkWidget* item, const Json&) -> Result {
        return Json(gtk_menu_item_get_label(GTK_MENU_ITEM(item)));
    });
    operations_["menu.setText"] = on_item([](GtkWidget* item, const Json& args) -> Result {
        gtk_menu_item_set_label(GTK_MENU_ITEM(item), args.at("text").get<std::string>().c_str());
        return Json(nullptr);
    });
    operations_["menu.isEnabled"] = on_item([](GtkWidget* item, const Json&) -> Result {
        return Json(static_cast<bool>(gtk_widget_get_sensitive(item)));
    });
    operations_["menu.setEnabled"] = on_item([](GtkWidget* item, const Json& args) -> Result {
        gtk_widget_set_sensitive(item, args.at("value").get<bool>());
        return Json(nullptr);
    });
    // Shown next to the item's text; a page menu binds no key of its own.
    operations_["menu.setAccelerator"] = on_item([](GtkWidget* item, const Json& args) -> Result {
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(item));
        if (!GTK_IS_ACCEL_LABEL(child)) return std::unexpected(std::string("La voce non ha un testo."));
        auto* label = GTK_ACCEL_LABEL(child);
        const auto& value = args.at("accelerator");
        if (value.is_null()) {
            gtk_accel_label_set_accel(label, 0, static_cast<GdkModifierType>(0));
            g_object_set_data(G_OBJECT(item), accelerator_key, nullptr);
            return Json(nullptr);
        }
        auto text = value.get<std::string>();
        auto accelerator = parse_accelerator(text);
        if (!accelerator) return std::unexpected(accelerator.error());
        gtk_accel_label_set_accel(label, accelerator->first, accelerator->second);
        g_object_set_data_full(G_OBJECT(item), accelerator_key, g_strdup(text.c_str()), g_free);
        return Json(nullptr);
    });
    operations_["menu.isChecked"] = on_item([check_item](GtkWidget* item, const Json&) -> Result {
        auto check = check_item(item);
        if (!check) return std::unexpected(check.error());
        return Json(static_cast<bool>(gtk_check_menu_item_get_active(*check)));
    });
    operations_["menu.setChecked"] = on_item([check_item](GtkWidget* item, const Json& args) -> Result {
        auto check = check_item(item);
        if (!check) return std::unexpected(check.error());
        gtk_check_menu_item_set_active(*check, args.at("value").get<bool>());
        return Json(nullptr);
    });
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
