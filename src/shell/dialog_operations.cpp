// The page's dialogs: dialog.message, dialog.open and dialog.save. Each is
// modal to the calling window and answers when the user closes it; the main
// loop keeps running meanwhile.
#include <memory>
#include <string>
#include <vector>

#include "shell/gobject_ptr.hpp"
#include "shell/open_dialogs.hpp"
#include "shell/shell_window.hpp"

namespace plinthwick::shell {

namespace {

using Done = std::function<void(std::expected<Json, std::string>)>;

// An absent key and an explicit null both give the fallback. Any other value goes to
// get<std::string>() without a type check here.
std::string text_arg(const Json& args, const char* key, const std::string& fallback = {}) {
    auto found = args.find(key);
    if (found == args.end() || found->is_null()) return fallback;
    return found->get<std::string>();
}

// Anything unrecognised would show as information, but show_message() has already refused unknown
// kinds, so only "info" reaches the last line.
GtkMessageType message_type(const std::string& kind) {
    if (kind == "warning") return GTK_MESSAGE_WARNING;
    if (kind == "error") return GTK_MESSAGE_ERROR;
    return GTK_MESSAGE_INFO;
}

GtkButtonsType buttons_type(const std::string& buttons) {
    if (buttons == "OkCancel") return GTK_BUTTONS_OK_CANCEL;
    if (buttons == "YesNo") return GTK_BUTTONS_YES_NO;
    return GTK_BUTTONS_OK;
}

// A message dialog's answer; the dialog owns it and answers "not confirmed"
// when it goes away unanswered (its window was closed under it).
struct PendingMessage {
    Done done;
    // The "response" handler answers and then destroys the dialog, which runs the "destroy"
    // handler too; this flag turns that second answer(false) into a no-op.
    bool answered = false;

    void answer(bool confirmed) {
        if (answered) return;
        // Set before the callback runs, so an answer arriving from within `done` is ignored.
        answered = true;
        done(Json(confirmed));
    }
};

// Shows the dialog; answers through `done`. Returns the dialog (null when
// the arguments were refused), which destroying answers "not confirmed".
GtkWidget* show_message(GtkWindow* parent, const Json& args, Done done) {
    auto kind = text_arg(args, "kind", "info");
    auto buttons = text_arg(args, "buttons", "Ok");
    // Both names are checked before any widget exists. On refusal `done` has already been called
    // by the time null is returned, so the caller must not answer again.
    if (kind != "info" && kind != "warning" && kind != "error") {
        done(std::unexpected("dialog.message: tipo sconosciuto " + kind));
        return nullptr;
    }
    if (buttons != "Ok" && buttons != "OkCancel" && buttons != "YesNo") {
        done(std::unexpected("dialog.message: pulsanti sconosciuti " + buttons));
        return nullptr;
    }
    // The text is the one required argument, and it is read before the dialog is created so that a
    // missing one leaves no widget behind.
    auto message = args.at("message").get<std::string>();
    // The message is passed as data for "%s", so percent signs in it are shown as they are.
    // DESTROY_WITH_PARENT makes the closing of the calling window destroy the dialog, which then
    // answers through its "destroy" handler.
    GtkWidget* dialog =
        gtk_message_dialog_new(parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                               message_type(kind), buttons_type(buttons), "%s", message.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), text_arg(args, "title", "Plinthwick Office").c_str());
    // Shared by both handlers below and freed by the second one alone; a destroy notify on the
    // first as well would free it twice.
    auto* pending = new PendingMessage{std::move(done)};
    g_signal_connect(
        dialog, "response", G_CALLBACK(+[](GtkDialog* dialog, gint response, gpointer data) {
            // Only OK and Yes confirm. Cancel, No and closing the dialog by its window frame all
            // arrive as other response codes and give false.
            static_cast<PendingMessage*>(data)->answer(response == GTK_RESPONSE_OK || response == GTK_RESPONSE_YES);
            // Must follow the answer: destroying first would let the "destroy" handler report "not
            // confirmed" for a dialog the user had confirmed.
            gtk_widget_destroy(GTK_WIDGET(dialog));
        }),
        pending);
    // The notify deletes `pending` when GObject drops this handler, after the handler itself has
    // run for the destroyed dialog.
    g_signal_connect_data(
        dialog, "destroy",
        G_CALLBACK(+[](GtkWidget*, gpointer data) { static_cast<PendingMessage*>(data)->answer(false); }), pending,
        +[](gpointer data, GClosure*) { delete static_cast<PendingMessage*>(data); }, GConnectFlags(0));
    // Only shows the dialog and returns, without a nested loop; the answer comes later from the
    // main loop.
    gtk_widget_show(dialog);
    return dialog;
}

struct Filter {
    std::string name;
    std::vector<std::string> patterns;
};

// Read whole before any dialog exists, so a bad entry leaves nothing behind.
std::vector<Filter> read_filters(const Json& args) {
    std::vector<Filter> filters;
    if (!args.contains("filters") || args.at("filters").is_null()) return filters;
    for (const auto& entry : args.at("filters")) {
        Filter filter{entry.at("name").get<std::string>(), {}};
        for (const auto& extension : entry.at("extensions")) {
            auto text = extension.get<std::string>();
            // "png" becomes "*.png". A lone "*" is kept, because "*.*" would leave out names
            // without a dot.
            filter.patterns.push_back(text == "*" ? "*" : "*." + text);
        }
        filters.push_back(std::move(filter));
    }
    return filters;
}

void add_filters(GtkFileChooser* chooser, const std::vector<Filter>& filters) {
    for (const auto& entry : filters) {
        // A new filter has a floating reference, which the chooser takes over when it is added, so
        // there is nothing to release here.
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, entry.name.c_str());
        for (const auto& pattern : entry.patterns) gtk_file_filter_add_pattern(filter, pattern.c_str());
        gtk_file_chooser_add_filter(chooser, filter);
    }
}

// Empty when the file has no local path, as with some remote locations; chosen() leaves such files
// out.
std::string file_path(GFile* file) {
    g_autofree char* path = g_file_get_path(file);
    return path ? path : "";
}

// The shape follows `multiple`, not the number of files: one path or null without it, and with it
// an array, even for a single file or none.
Json chosen(GtkFileChooser* chooser, bool multiple) {
    if (!multiple) {
        g_autoptr(GFile) file = gtk_file_chooser_get_file(chooser);
        if (!file) return nullptr;
        auto path = file_path(file);
        return path.empty() ? Json(nullptr) : Json(path);
    }
    Json paths = Json::array();
    // Both the list and the references in it belong to the caller; g_autoslist releases them
    // together.
    g_autoslist(GFile) files = gtk_file_chooser_get_files(chooser);
    for (GSList* node = files; node; node = node->next) {
        auto path = file_path(G_FILE(node->data));
        if (!path.empty()) paths.push_back(path);
    }
    return paths;
}

// A file chooser's answer, from its creation until it is answered: by the
// user, or with "cancelled" when its window goes away under it.
class PendingChooser {
public:
    PendingChooser(GtkFileChooserNative* dialog, bool multiple, Done done)
        : dialog_(adopt(dialog)), multiple_(multiple), done_(std::move(done)) {
        g_signal_connect(dialog_.get(), "response", G_CALLBACK(+[](GtkNativeDialog*, gint response, gpointer data) {
                             static_cast<PendingChooser*>(data)->responded(response);
                         }),
                         this);
    }

    // Set after construction because the tracking id that `forget` needs exists only once the
    // chooser has been tracked.
    void on_finish(std::function<void()> forget) { forget_ = std::move(forget); }

    void cancel() {
        // Disconnected before hiding, so that no late response can reach the object that finish()
        // deletes. The page gets null, the same as when the user cancels.
        g_signal_handlers_disconnect_by_data(dialog_.get(), this);
        gtk_native_dialog_hide(GTK_NATIVE_DIALOG(dialog_.get()));
        finish(nullptr);
    }

private:
    void responded(gint response) {
        Json result = nullptr;
        // The selection has to be read before finish(), which deletes this object and lets go of
        // its dialog.
        if (response == GTK_RESPONSE_ACCEPT) result = chosen(GTK_FILE_CHOOSER(dialog_.get()), multiple_);
        finish(std::move(result));
    }

    // Answers once and frees everything; `this` is gone afterwards.
    void finish(Json result) {
        // The callback is moved to a local because `delete this` destroys the member. Forgetting
        // comes before the deletion so that no tracked action is left pointing at a dead object,
        // and the callback runs last, touching no member.
        auto done = std::move(done_);
        if (forget_) forget_();
        delete this;
        done(std::move(result));
    }

    GObjectPtr<GtkFileChooserNative> dialog_;
    bool multiple_;
    Done done_;
    std::function<void()> forget_;
};

PendingChooser* show_chooser(GtkWindow* parent, GtkFileChooserAction action, const Json& args, Done done) {
    // A save names a single file, so "multiple" is ignored there.
    bool multiple = action != GTK_FILE_CHOOSER_ACTION_SAVE && args.value("multiple", false);
    auto default_path = text_arg(args, "defaultPath");
    auto filters = read_filters(args);
    // The last argument to be read; from here on only GTK calls follow, so bad arguments cannot
    // leave a half-built dialog.
    auto title = text_arg(args, "title", action == GTK_FILE_CHOOSER_ACTION_SAVE ? "Salva" : "Apri");
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(title.c_str(), parent, action, nullptr, nullptr);
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    gtk_file_chooser_set_select_multiple(chooser, multiple);
    if (action == GTK_FILE_CHOOSER_ACTION_SAVE) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    add_filters(chooser, filters);
    if (!default_path.empty()) {
        if (g_file_test(default_path.c_str(), G_FILE_TEST_IS_DIR)) {
            gtk_file_chooser_set_current_folder(chooser, default_path.c_str());
        } else if (action == GTK_FILE_CHOOSER_ACTION_SAVE) {
            // Saving to "/home/u/report.pdf", which is not a folder, opens "/home/u" with
            // "report.pdf" as the proposed name. If that folder does not exist, the name is still
            // proposed and GTK picks the folder.
            g_autofree char* folder = g_path_get_dirname(default_path.c_str());
            g_autofree char* name = g_path_get_basename(default_path.c_str());
            if (g_file_test(folder, G_FILE_TEST_IS_DIR)) gtk_file_chooser_set_current_folder(chooser, folder);
            gtk_file_chooser_set_current_name(chooser, name);
        } else {
            gtk_file_chooser_set_filename(chooser, default_path.c_str());
        }
    }
    // Owns itself from here and is deleted in finish(). The returned pointer is good only until
    // the answer, so the caller must register it before going back to the main loop.
    auto* pending = new PendingChooser(dialog, multiple, std::move(done));
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
    return pending;
}

}  // namespace

void OpenDialogs::register_operations(OperationTable& operations) {
    operations.add_async("dialog.message", [this](ShellWindow& caller, const Json& args, OperationTable::Done done) {
        // The callback has to be handed over before the dialog exists, and so before there is an
        // id to forget. The shared cell lets it read the id that is stored after show_message()
        // returns; for refused arguments it still holds 0.
        auto tracked = std::make_shared<std::uint64_t>(0);
        GtkWidget* dialog = show_message(GTK_WINDOW(caller.window), args, [this, tracked, done](auto result) {
            forget(*tracked);
            done(std::move(result));
        });
        // Closing the dialog from outside only destroys it; the "destroy" handler then sends the
        // answer.
        if (dialog) *tracked = track(caller.label, [dialog] { gtk_widget_destroy(dialog); });
    });
    auto chooser = [this](GtkFileChooserAction action) {
        return [this, action](ShellWindow& caller, const Json& args, OperationTable::Done done) {
            // "directory" counts only for an open; a save keeps its action whatever the page
            // passes.
            auto chosen_action = action == GTK_FILE_CHOOSER_ACTION_OPEN && args.value("directory", false)
                                     ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                     : action;
            PendingChooser* pending = show_chooser(GTK_WINDOW(caller.window), chosen_action, args, std::move(done));
            auto id = track(caller.label, [pending] { pending->cancel(); });
            pending->on_finish([this, id] { forget(id); });
        };
    };
    operations.add_async("dialog.open", chooser(GTK_FILE_CHOOSER_ACTION_OPEN));
    operations.add_async("dialog.save", chooser(GTK_FILE_CHOOSER_ACTION_SAVE));
}

}  // namespace plinthwick::shell
