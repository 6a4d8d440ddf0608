// The page's dialogs answered as a user would, through the test control.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "desktop_fixture.hpp"

namespace plinthwick::testing {
namespace {

using namespace std::chrono_literals;

class DialogTest : public DesktopTest {
protected:
    // Starts `call` in the page; its settled value lands in window.__dialog.
    void start(const std::string& call, const std::string& label = "main") {
        eval("window.__dialog = undefined; " + call +
                 ".then(v => { window.__dialog = {value: v}; }, e => { window.__dialog = {error: e}; }); return true",
             label);
    }

    // Up to 30 s: a loaded machine's WebKit takes its time to hand a download over.
    bool wait_for_dialog(const std::string& title) {
        for (int attempt = 0; attempt < 600; ++attempt) {
            auto dialogs = app.request({{"op", "dialogs"}});
            if (dialogs) {
                for (const auto& dialog : *dialogs) {
                    if (dialog["title"] == title) return true;
                }
            }
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    // Answers the dialog, retrying while an open chooser is still selecting the path.
    void answer(const std::string& title, const std::string& response, const std::string& path = {}) {
        ASSERT_TRUE(wait_for_dialog(title)) << title;
        std::expected<Json, std::string> answered = std::unexpected(std::string());
        for (int attempt = 0; attempt < 100; ++attempt) {
            answered = app.request({{"op", "answer-dialog"}, {"title", title}, {"response", response}, {"path", path}});
            if (answered || answered.error() != "selection pending") break;
            std::this_thread::sleep_for(50ms);
        }
        ASSERT_TRUE(answered) << answered.error();
    }

    // The settled value of the call started last.
    Json settled(const std::string& label = "main") {
        EXPECT_TRUE(app.wait_until("return window.__dialog !== undefined", label));
        return eval("return window.__dialog", label);
    }

    // A link with a download name, as the web UI's exports make it: to a
    // file made in the page (a blob of `text`) unless `href` is given.
    // Answers the address the link pointed to.
    std::string start_download(const std::string& name, const std::string& text, const std::string& href = {}) {
        auto url = eval(
            "if (!window.__listening) { window.__listening = true; window.__settled = []; "
            "await __PLINTHWICK_SHELL__.listen('download-settled', (e) => window.__settled.push(e.payload)); }"
            "const url = " +
            (href.empty() ? "URL.createObjectURL(new Blob([" + Json(text).dump() + "], {type: 'text/csv'}))"
                          : "new URL(" + Json(href).dump() + ", location.href).href") +
            "; const link = document.createElement('a'); link.href = url; link.download = " + Json(name).dump() +
            "; document.body.append(link); link.click(); link.remove(); return url;");
        return url.is_string() ? url.get<std::string>() : "";
    }

    std::string make_file(const std::string& name) {
        auto path = (app.dir() / name).string();
        std::ofstream(path) << "x";
        return path;
    }
};

TEST_F(DialogTest, MessageDialogsAnswerWhetherTheUserConfirmed) {
    struct Case {
        const char* buttons;
        const char* response;
        bool confirmed;
    };
    for (const auto& [buttons, response, confirmed] : {Case{"Ok", "ok", true}, Case{"OkCancel", "cancel", false},
                                                       Case{"YesNo", "yes", true}, Case{"YesNo", "no", false}}) {
        start(std::string("__PLINTHWICK_SHELL__.shell('dialog.message', {message: 'Procedere?', title: 'Domanda', "
                          "kind: 'warning', buttons: '") +
              buttons + "'})");
        answer("Domanda", response);
        EXPECT_EQ(settled(), Json({{"value", confirmed}})) << buttons << " " << response;
    }
}

TEST_F(DialogTest, FileChoosersAnswerThePathsChosenOrNullWhenCancelled) {
    auto first = make_file("primo.txt");
    auto folder = app.dir().string();

    start("__PLINTHWICK_SHELL__.shell('dialog.open', {title: 'Apri uno', defaultPath: '" + folder + "'})");
    answer("Apri uno", "accept", first);
    EXPECT_EQ(settled(), Json({{"value", first}}));

    start("__PLINTHWICK_SHELL__.shell('dialog.open', {title: 'Apri tanti', multiple: true, defaultPath: '" + folder +
          "'})");
    answer("Apri tanti", "accept", first);
    EXPECT_EQ(settled(), Json({{"value", Json::array({first})}}));

    start("__PLINTHWICK_SHELL__.shell('dialog.open', {title: 'Cartella', directory: true})");
    answer("Cartella", "cancel");
    EXPECT_EQ(settled(), Json({{"value", nullptr}}));

    auto target = (app.dir() / "nuovo.txt").string();
    start("__PLINTHWICK_SHELL__.shell('dialog.save', {title: 'Salva come', defaultPath: '" + folder +
          "/bozza.txt', filters: [{name: 'Testo', extensions: ['txt']}]})");
    answer("Salva come", "accept", target);
    EXPECT_EQ(settled(), Json({{"value", target}}));
}

TEST_F(DialogTest, ADownloadIsSavedWhereTheSaveDialogSaysAndThePageHearsHowItEnded) {
    const std::string text =
        "\xEF\xBB\xBF"
        "external_id,name\r\n1,\"Alfa, \"\"uno\"\"\"\r\n";
    auto saved_url = start_download("../Progetto Alfa.csv", text);
    ASSERT_FALSE(saved_url.empty());
    auto target = app.dir() / "esportato.csv";
    answer("Salva il file", "accept", target.string());
    ASSERT_TRUE(app.wait_until("return window.__settled.length === 1"));
    EXPECT_EQ(
        eval("return window.__settled[0]"),
        Json({{"url", saved_url}, {"fileName", "Progetto Alfa.csv"}, {"outcome", "saved"}, {"path", target.string()}}));
    std::ifstream written(target, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), text);

    auto cancelled_url = start_download("annullato.csv", "x");
    answer("Salva il file", "cancel");
    ASSERT_TRUE(app.wait_until("return window.__settled.length === 2"));
    EXPECT_EQ(eval("return [window.__settled[1].url, window.__settled[1].outcome]"),
              Json::array({cancelled_url, "cancelled"}));
    EXPECT_FALSE(std::filesystem::exists(app.dir() / "annullato.csv"));

    // A download WebKit cannot read: nothing is asked, and the page hears that it failed.
    auto failed_url = start_download("mancante.csv", "", "/non-esiste.csv");
    ASSERT_TRUE(app.wait_until("return window.__settled.length === 3"));
    EXPECT_EQ(eval("return [window.__settled[2].url, window.__settled[2].outcome]"),
              Json::array({failed_url, "failed"}));
    EXPECT_EQ(app.request({{"op", "dialogs"}}).value_or(Json()), Json::array());
}

TEST_F(DialogTest, DialogsOfAWindowThatGoesAwayAreClosedAndTheShellGoesOn) {
    open_window("board-dialogs");
    start("__PLINTHWICK_SHELL__.shell('dialog.save', {title: 'Salva dalla bacheca'})", "board-dialogs");
    ASSERT_TRUE(wait_for_dialog("Salva dalla bacheca"));
    eval("__PLINTHWICK_SHELL__.shell('dialog.message', {message: 'x', title: 'Messaggio della bacheca'}); return true",
         "board-dialogs");
    ASSERT_TRUE(wait_for_dialog("Messaggio della bacheca"));

    ASSERT_TRUE(app.request({{"op", "destroy"}, {"label", "board-dialogs"}}));
    bool gone = false;
    for (int attempt = 0; attempt < 100 && !gone; ++attempt) {
        auto dialogs = app.request({{"op", "dialogs"}});
        gone = dialogs && dialogs->empty();
        if (!gone) std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(gone) << "the dialogs of the destroyed window are still up";
    EXPECT_EQ(eval("return await __PLINTHWICK_SHELL__.shell('app.name')"), "Plinthwick Office");
}

}  // namespace
}  // namespace plinthwick::testing
