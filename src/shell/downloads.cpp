// A page's download: the save dialog decides the destination, WebKit writes
// the file, and the page hears how it ended.
#include "shell/downloads.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "common/log.hpp"
#include "shell/download_name.hpp"
#include "shell/gobject_ptr.hpp"
#include "shell/shell_window.hpp"

namespace plinthwick::shell {

namespace {

constexpr const char* pending_key = "plinthwick-download";
constexpr const char* dialog_title = "Salva il file";

// One download from its start until WebKit lets it go: it lives on the
// download object, and so does its save dialog while that is open.
class PendingDownload {
public:
    PendingDownload(Downloads& owner, WebKitDownload* download) : owner_(owner), download_(download) {
        const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
        url_ = uri ? uri : "";
        // Taken at the start so that a download ending before its destination is asked for can
        // still be reported to a window.
        if (auto* window = owner.window_of(webkit_download_get_web_view(download))) label_ = window->label;
    }
    PendingDownload(const PendingDownload&) = delete;
    PendingDownload& operator=(const PendingDownload&) = delete;

    // Runs while the download object is being destroyed, so it must not use download_. Closing the
    // dialog here also removes the signal handler and the tracked action, both of which hold
    // `this`.
    ~PendingDownload() { close_dialog(); }

    // decide-destination: asks the user; WebKit waits until the answer.
    void ask(const char* suggested) {
        name_ = download_file_name(suggested ? suggested : "");
        auto* window = owner_.window_of(webkit_download_get_web_view(download_));
        if (!window) {
            // Its window is gone: no one is left to ask.
            webkit_download_cancel(download_);
            return;
        }
        label_ = window->label;
        dialog_ = adopt(gtk_file_chooser_native_new(dialog_title, GTK_WINDOW(window->window),
                                                    GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr));
        auto* chooser = GTK_FILE_CHOOSER(dialog_.get());
        gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog_.get()), TRUE);
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
        const char* downloads = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
        if (downloads && g_file_test(downloads, G_FILE_TEST_IS_DIR))
            gtk_file_chooser_set_current_folder(chooser, downloads);
        gtk_file_chooser_set_current_name(chooser, name_.c_str());
        g_signal_connect(dialog_.get(), "response", G_CALLBACK(+[](GtkNativeDialog*, gint response, gpointer data) {
                             static_cast<PendingDownload*>(data)->answered(response);
                         }),
                         this);
        // Runs when the dialog is closed from outside. The id is cleared first so that
        // close_dialog() does not forget an entry that is just being carried out; the cancel then
        // comes back through failed().
        tracked_ = owner_.dialogs().track(label_, [this] {
            tracked_ = 0;
            close_dialog();
            webkit_download_cancel(download_);
        });
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog_.get()));
    }

    void failed(const GError* error) {
        // WebKit emits "finished" after "failed" too; the flag keeps finished() from reporting
        // such a download as saved.
        settled_ = true;
        // Cancelling through webkit_download_cancel() also arrives as a failure, told apart only
        // by this error code, and is neither logged nor given a message.
        if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) {
            report({{"outcome", "cancelled"}});
            return;
        }
        auto message = std::string(error && error->message ? error->message : "errore sconosciuto");
        log::warn("shell", "Download of " + name_ + " failed: " + message);
        report({{"outcome", "failed"}, {"message", message}});
    }

    void finished() {
        if (settled_) return;
        settled_ = true;
        const char* destination = webkit_download_get_destination(download_);
        report({{"outcome", "saved"}, {"path", destination ? destination : ""}});
    }

private:
    void answered(gint response) {
        std::string path;
        if (response == GTK_RESPONSE_ACCEPT) {
            // The path is copied out before close_dialog(), which releases the chooser it comes
            // from.
            g_autoptr(GFile) file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog_.get()));
            g_autofree char* chosen = file ? g_file_get_path(file) : nullptr;
            if (chosen) path = chosen;
        }
        close_dialog();
        if (response != GTK_RESPONSE_ACCEPT) {
            // Nothing is reported here: the cancel makes WebKit emit "failed", and failed() tells
            // the page.
            webkit_download_cancel(download_);
            return;
        }
        if (path.empty() || !g_path_is_absolute(path.c_str()) || g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
            // Refused before WebKit writes anything; its own cancel report is not the user's.
            settled_ = true;
            report({{"outcome", "failed"}, {"message", "Destinazione non valida: " + path}});
            webkit_download_cancel(download_);
            return;
        }
        // The dialog already asked before replacing a file.
        webkit_download_set_allow_overwrite(download_, TRUE);
        webkit_download_set_destination(download_, path.c_str());
    }

    // Can be called repeatedly and with no dialog open: the id and the pointer are cleared as they
    // are released, so a second call does nothing.
    void close_dialog() {
        if (tracked_) owner_.dialogs().forget(tracked_);
        tracked_ = 0;
        if (!dialog_) return;
        // The handler goes before the dialog is hidden, so that no response can arrive for a
        // dialog already dealt with. Releasing it from within its own response is possible because
        // the signal emission holds a reference.
        g_signal_handlers_disconnect_by_data(dialog_.get(), this);
        gtk_native_dialog_hide(GTK_NATIVE_DIALOG(dialog_.get()));
        dialog_.reset();
    }

    void report(Json payload) {
        // An empty label means no window was found for the download, so there is no page to tell.
        if (label_.empty()) return;
        payload["url"] = url_;
        // This is the cleaned suggestion, not the name the user may have typed in the dialog, and
        // it is empty if the download ended before ask() ran.
        payload["fileName"] = name_;
        owner_.report(label_, payload);
    }

    Downloads& owner_;
    // Not a counted reference: the download owns this object, and holding it in return would keep
    // both alive for good.
    WebKitDownload* download_;
    std::string url_;
    std::string label_;
    std::string name_;
    GObjectPtr<GtkFileChooserNative> dialog_;
    // 0 stands for "nothing tracked".
    std::uint64_t tracked_ = 0;
    bool settled_ = false;
};

// Valid only for downloads that went through on_download_started(), which stores the pointer
// before connecting the signals that read it.
PendingDownload* pending_of(WebKitDownload* download) {
    return static_cast<PendingDownload*>(g_object_get_data(G_OBJECT(download), pending_key));
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
    auto* pending = new PendingDownload(*static_cast<Downloads*>(data), download);
    // Ties the lifetime to the download: the object is deleted when WebKit drops its last
    // reference, so no handler has to free it.
    g_object_set_data_full(
        G_OBJECT(download), pending_key, pending, +[](gpointer held) { delete static_cast<PendingDownload*>(held); });
    g_signal_connect(download, "decide-destination",
                     G_CALLBACK(+[](WebKitDownload* download, gchar* suggested, gpointer) -> gboolean {
                         pending_of(download)->ask(suggested);
                         // TRUE marks the signal as handled, so no default destination is chosen
                         // while the dialog is open.
                         return TRUE;
                     }),
                     nullptr);
    g_signal_connect(download, "failed", G_CALLBACK(+[](WebKitDownload* download, GError* error, gpointer) {
                         pending_of(download)->failed(error);
                     }),
                     nullptr);
    g_signal_connect(download, "finished",
                     G_CALLBACK(+[](WebKitDownload* download, gpointer) { pending_of(download)->finished(); }),
                     nullptr);
}

}  // namespace

// The connection keeps a plain pointer to this object, which must therefore outlive the context's
// downloads. Attach a context once, as a second call would set up each download twice.
void Downloads::attach(WebKitWebContext* context) {
    g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), this);
}

}  // namespace plinthwick::shell
