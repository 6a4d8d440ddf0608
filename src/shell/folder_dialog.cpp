/*
 * Asks the user for one folder or one file in a native chooser that belongs to no window. The
 * request is posted to the main loop, and the answer goes out when the dialog responds: a path, or
 * nothing if it was not accepted.
 */
#include "shell/folder_dialog.hpp"

#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <string>

#include "shell/gobject_ptr.hpp"
#include "shell/shell.hpp"

namespace plinthwick::shell {

namespace {

// Lives from the dialog's creation until its response; the dialog holds the
// only pointer to it.
struct PendingChoice {
    GObjectPtr<GtkFileChooserNative> dialog;
    desktop::FolderAnswer answer;
};

std::optional<std::string> chosen_path(GtkFileChooser* chooser) {
    g_autoptr(GFile) file = gtk_file_chooser_get_file(chooser);
    // A choice without a local path counts as no choice.
    if (!file) return std::nullopt;
    g_autofree char* path = g_file_get_path(file);
    if (!path) return std::nullopt;
    return std::string(path);
}

void on_response(GtkNativeDialog*, gint response, gpointer data) {
    // Takes ownership back from the signal data, so the dialog and the answer are freed on return,
    // after the answer is sent.
    std::unique_ptr<PendingChoice> pending(static_cast<PendingChoice*>(data));
    std::optional<std::string> folder;
    if (response == GTK_RESPONSE_ACCEPT) folder = chosen_path(GTK_FILE_CHOOSER(pending->dialog.get()));
    pending->answer.send(std::move(folder));
}

void show_chooser(GtkFileChooserAction action, std::string_view title, desktop::FolderAnswer answer) {
    // The shared holder lets the posted callable be copied even if the answer can only be moved.
    auto pending = std::make_shared<std::optional<desktop::FolderAnswer>>(std::move(answer));
    post_to_main([action, title = std::string(title), pending] {
        GtkFileChooserNative* dialog = gtk_file_chooser_native_new(title.c_str(), nullptr, action, nullptr, nullptr);
        gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), FALSE);
        gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
        // Moves the answer out of the holder, so the posted callable may run only once.
        auto* choice = new PendingChoice{adopt(dialog), std::move(**pending)};
        g_signal_connect(dialog, "response", G_CALLBACK(on_response), choice);
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
    });
}

}  // namespace

void FolderDialog::choose_folder(std::string_view title, desktop::FolderAnswer answer) {
    show_chooser(GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, title, std::move(answer));
}

void FolderDialog::choose_file(std::string_view title, desktop::FolderAnswer answer) {
    show_chooser(GTK_FILE_CHOOSER_ACTION_OPEN, title, std::move(answer));
}

}  // namespace plinthwick::shell
