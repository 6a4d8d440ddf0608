/*
 * Checks the commands that hand a local path or a URL to xdg-open. The fixture puts a fake
 * xdg-open first on PATH, a script that writes what it was started with to a file in the test's
 * folder. A test calls a command and then either expects a rejection text and no such file, or
 * waits for the file and compares it. Reading a record also removes it, so one test can run many
 * cases in turn. The last tests cover detaching, failed starts and malformed arguments.
 */
#include "desktop/open_commands.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "temp_folder.hpp"

namespace plinthwick::desktop {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnvironment;
using testing::TempFolder;

// These texts are compared whole, so a change of wording in the commands has to be made here too.
constexpr const char* invalid_path = "Percorso non valido";
constexpr const char* not_found = "Risorsa non trovata";
constexpr const char* not_file_or_folder = "Percorso non è un file o una cartella";
constexpr const char* runnable_file = "File eseguibile non consentito";
constexpr const char* url_not_allowed = "URL non consentito";

// What the fake opener saw: its arguments, where its standard streams
// pointed and whether it led a session of its own.
struct OpenerRecord {
    int argument_count = 0;
    std::string argument;
    std::vector<std::string> streams;
    bool session_leader = false;
};

// The temporary stream is closed at the end of its line, before the mode changes. This lets the
// file end up read-only, and a script still open for writing could not be executed. The given mode
// replaces the old one entirely.
void write_file(const std::string& path, const std::string& contents, fs::perms perms) {
    std::ofstream{path} << contents;
    fs::permissions(path, perms);
}

// A fake xdg-open first on PATH that records what it was started with, so
// that nothing really opens.
class OpenCommandsTest : public ::testing::Test {
protected:
    OpenCommandsTest() : path_("PATH", make_bin().c_str()) {}

    std::string make_bin() {
        fs::create_directory(folder_.path() / "bin");
        // The count and first argument are saved at once because "set --" later replaces the
        // positional parameters. Field 6 of /proc/PID/stat is the session id, which equals the
        // script's own pid when it leads a session; the split on blanks works because the name
        // "xdg-open" has none. $$ stays the script's pid inside $(...), so the streams read are
        // the script's own. The record is written under another name and then moved, so a waiting
        // test never sees half of it.
        write_file(folder_ / "bin/xdg-open",
                   "#!/bin/sh\n"
                   "count=$#\n"
                   "argument=$1\n"
                   "streams=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2)\n"
                   "read -r stat < /proc/$$/stat\n"
                   "set -- $stat\n"
                   "leader=no; [ \"$6\" = \"$$\" ] && leader=yes\n"
                   "printf '%s\\n%s\\n%s\\n%s\\n' \"$count\" \"$argument\" \"$leader\" \"$streams\" > '" +
                       record_path() +
                       ".part'\n"
                       "mv '" +
                       record_path() + ".part' '" + record_path() + "'\n",
                   fs::perms::owner_all);
        // The system folders stay on PATH because the script itself needs readlink and mv.
        return folder_ / "bin" + ":/usr/bin:/bin";
    }

    std::string record_path() const { return folder_ / "opened"; }

    std::optional<OpenerRecord> wait_for_record() const {
        // The opener runs on its own after the command has answered, so its record has to be
        // waited for. After ten seconds it counts as not started.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!fs::exists(record_path())) {
            if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::ifstream file{record_path()};
        OpenerRecord record;
        std::string line;
        // The lines are read in the order the script prints them: count, argument, leader, then
        // one line per stream. An argument with a line break in it would shift the later ones.
        std::getline(file, line);
        record.argument_count = std::stoi(line);
        std::getline(file, record.argument);
        std::getline(file, line);
        record.session_leader = line == "yes";
        while (std::getline(file, line)) record.streams.push_back(line);
        // A leftover record would make the next rejection look as if the opener had started, or be
        // taken for the next case's answer.
        fs::remove(record_path());
        return record;
    }

    // Checks one call: either the rejection text, or null and the opener
    // started with exactly `opened`.
    void expect_outcome(const ipc::CommandResult& result, const std::optional<std::string>& error,
                        const std::string& opened) {
        if (error) {
            // A failed ASSERT leaves only this helper, so the loops that call it still go on to
            // their next case.
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error(), *error);
            EXPECT_FALSE(fs::exists(record_path())) << "the opener must not start";
            return;
        }
        ASSERT_TRUE(result.has_value()) << result.error();
        EXPECT_EQ(std::get<Json>(*result), Json(nullptr));
        const std::optional<OpenerRecord> record = wait_for_record();
        ASSERT_TRUE(record) << "the opener did not start";
        // Exactly one argument means that no option was added and that the text was not split.
        EXPECT_EQ(record->argument_count, 1);
        EXPECT_EQ(record->argument, opened);
    }

    // Declared before path_ because members are built in this order, and make_bin() needs the
    // folder while path_ is being initialized.
    TempFolder folder_;
    ScopedEnvironment path_;
};

struct PathCase {
    std::string path;
    std::optional<std::string> error;  // none: opens `opened`
    std::string opened;
};

TEST_F(OpenCommandsTest, LocalPathCases) {
    const std::string file = folder_ / "file.txt";
    const std::string sub = folder_ / "sub";
    const std::string link_to_sub = folder_ / "link-to-sub";
    const std::string folder_named_launcher = folder_ / "folder.desktop";
    // No execute bit is set, since a file that has one is refused.
    write_file(file, "text", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_directory(sub);
    fs::create_directory(folder_named_launcher);
    fs::create_directory_symlink(sub, link_to_sub);
    // The link itself exists but its target does not. It must count as not found, which shows that
    // links are followed.
    fs::create_symlink(folder_ / "missing", folder_ / "dangling");
    ASSERT_EQ(::mkfifo((folder_ / "pipe").c_str(), 0600), 0);
    write_file(folder_ / "tool.sh", "#!/bin/sh\n", fs::perms::owner_all);
    // The owner cannot execute this file, only the group can, and it is still refused. The check
    // therefore may not ask just whether the current user could run it.
    write_file(folder_ / "group-exec", "x", fs::perms::owner_read | fs::perms::group_exec);
    write_file(folder_ / "launcher.desktop", "[Desktop Entry]\n", fs::perms::owner_read);
    // The extension counts in upper case too. It counts for files only: the folder named
    // folder.desktop opens.
    write_file(folder_ / "LAUNCHER.DESKTOP", "[Desktop Entry]\n", fs::perms::owner_read);
    // Must be refused for what it points to, since its own name shows no launcher.
    fs::create_symlink(folder_ / "launcher.desktop", folder_ / "innocent-name");

    // Paths are trimmed first, Unicode spaces included, and the opener gets the trimmed text. "
    // file.txt" is still relative after that. A link to a folder is passed on as given, not
    // resolved. The path with a NUL is refused because, as a C string, it would end there and name
    // the existing file.txt. A path below a regular file counts as not found.
    const std::vector<PathCase> cases = {
        {file, std::nullopt, file},
        {"  " + file + "\t\n", std::nullopt, file},
        {"\u00a0\u3000" + file + "\u2028", std::nullopt, file},
        {sub, std::nullopt, sub},
        {link_to_sub, std::nullopt, link_to_sub},
        {folder_named_launcher, std::nullopt, folder_named_launcher},
        {"", invalid_path, ""},
        {" \t ", invalid_path, ""},
        {"\u2003", invalid_path, ""},
        {"relative/file.txt", invalid_path, ""},
        {" file.txt", invalid_path, ""},
        {"./file.txt", invalid_path, ""},
        {file + std::string(1, '\0') + "x", invalid_path, ""},
        {folder_ / "missing", not_found, ""},
        {folder_ / "dangling", not_found, ""},
        {file + "/child", not_found, ""},
        {folder_ / "pipe", not_file_or_folder, ""},
        {"/dev/null", not_file_or_folder, ""},
        {folder_ / "tool.sh", runnable_file, ""},
        {folder_ / "group-exec", runnable_file, ""},
        {folder_ / "launcher.desktop", runnable_file, ""},
        {folder_ / "LAUNCHER.DESKTOP", runnable_file, ""},
        {folder_ / "innocent-name", runnable_file, ""},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE("path: \"" + c.path + "\"");
        expect_outcome(open_local_path(Json{{"path", c.path}}), c.error, c.opened);
    }
}

struct UrlCase {
    std::string url;
    bool allowed;
};

TEST_F(OpenCommandsTest, ExternalUrlCases) {
    // Unlike a path, a URL is not trimmed: a blank anywhere refuses it, also U+0085 or U+2028. The
    // scheme must be http or https in lower case with something after the slashes. Characters
    // outside ASCII pass without being encoded.
    const std::vector<UrlCase> cases = {
        {"https://a", true},
        {"http://example.com:8080/x?y=1&z=%20#frag", true},
        {"https://例え.jp/パス", true},
        {"HTTPS://a", false},
        {"Http://a", false},
        {"https://", false},
        {"http://", false},
        {"https:/a", false},
        {" https://a", false},
        {"https://a ", false},
        {"http://a b", false},
        {"https://a\tb", false},
        {"https://a\u00a0b", false},
        {"https://a\u0085b", false},
        {"https://a\u2028b", false},
        {"https://a\u3000", false},
        {"mailto:someone@example.com", false},
        {"file:///etc/passwd", false},
        {"plinthwick://board", false},
        {"ftp://a", false},
        {"", false},
        {"https://a" + std::string(1, '\0') + "b", false},
    };
    for (const UrlCase& c : cases) {
        SCOPED_TRACE("url: \"" + c.url + "\"");
        const std::optional<std::string> error = c.allowed ? std::nullopt : std::optional<std::string>{url_not_allowed};
        // The URL is also the expected argument, so an allowed one must reach the opener
        // unchanged.
        expect_outcome(open_external_url(Json{{"url", c.url}}), error, c.url);
    }
}

TEST_F(OpenCommandsTest, OpenerIsDetachedWithNullStreamsAndLeavesNoChild) {
    const std::string file = folder_ / "file.txt";
    write_file(file, "text", fs::perms::owner_read);
    ASSERT_TRUE(open_local_path(Json{{"path", file}}).has_value());

    const std::optional<OpenerRecord> record = wait_for_record();
    ASSERT_TRUE(record);
    // In a session of its own the opener is not reached by signals meant for this process's group
    // or terminal.
    EXPECT_TRUE(record->session_leader);
    EXPECT_EQ(record->streams, (std::vector<std::string>{"/dev/null", "/dev/null", "/dev/null"}));
    // The intermediate child is reaped and the opener belongs to init: this
    // process has no child left, running or zombie.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    // With a child still running waitpid would return 0, and with a zombie its pid. Keep calls
    // that could change errno from coming between the two checks.
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(OpenCommandsTest, OpenerThatCannotStartGivesTheSystemMessage) {
    const std::string file = folder_ / "file.txt";
    write_file(file, "text", fs::perms::owner_read);

    // Only the test's own folder, so that the system's xdg-open is not found.
    ScopedEnvironment only_own_bin{"PATH", (folder_ / "bin").c_str()};
    // PATH now holds only this folder, so once the script is gone the search finds nothing and
    // ends in ENOENT.
    fs::remove(folder_ / "bin/xdg-open");
    auto missing = open_local_path(Json{{"path", file}});
    ASSERT_FALSE(missing.has_value());
    // The failure must be known before the command answers, since it is the command's own error
    // and not a later event.
    EXPECT_EQ(missing.error(), std::generic_category().message(ENOENT));

    // Executable but neither a binary nor a script: execve itself fails.
    write_file(folder_ / "bin/xdg-open", std::string(64, '\x7f'), fs::perms::owner_all);
    auto unrunnable = open_external_url(Json{{"url", "https://a"}});
    ASSERT_FALSE(unrunnable.has_value());
    // ENOEXEC has to come back as it is. A start through execvp would instead retry the file as a
    // shell script.
    EXPECT_EQ(unrunnable.error(), std::generic_category().message(ENOEXEC));
}

// The fixture is not needed, since each call is rejected before anything could open. A missing
// key, a value of the wrong type and arguments that are not an object give the same text as a bad
// value.
TEST(OpenCommandArguments, MissingOrMistypedArgumentIsRejected) {
    EXPECT_EQ(open_local_path(Json::object()).error(), invalid_path);
    EXPECT_EQ(open_local_path(Json{{"path", 3}}).error(), invalid_path);
    EXPECT_EQ(open_external_url(Json(nullptr)).error(), url_not_allowed);
}

}  // namespace
}  // namespace plinthwick::desktop
