/*
 * Checks how the shell command, the PATH and the environment entries of a terminal are put
 * together, by calling each function with literal values and comparing what it returns.
 */
#include "terminal/shell_launch.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace plinthwick::terminal {
namespace {

TEST(ShellCommand, TakesOnlyAnAbsoluteExistingShell) {
    EXPECT_EQ(shell_command("/bin/sh", std::nullopt), (ShellCommand{"/bin/sh", {"-l"}}));
    EXPECT_EQ(shell_command("sh", "/bin/sh"), (ShellCommand{"/bin/sh", {"-l"}}));
    EXPECT_EQ(shell_command("/no/such/shell", "/bin/sh"), (ShellCommand{"/bin/sh", {"-l"}}));
    const auto fallback = shell_command(std::nullopt, "/no/such/shell");
    // With neither candidate usable, the answer may be any of three shells, depending on the
    // machine.
    EXPECT_TRUE(fallback.program == "/bin/zsh" || fallback.program == "/bin/bash" || fallback.program == "/bin/sh");
    EXPECT_EQ(fallback.args, std::vector<std::string>{"-l"});
}

TEST(TerminalPath, PutsToolFoldersFirstAndKeepsFirstOccurrences) {
    // /h/.local/bin is already in the base path but comes out once, in its place among the tool
    // folders; the second /usr/bin goes too.
    EXPECT_EQ(terminal_path("/h", "/usr/bin:/h/.local/bin:/bin:/usr/bin"),
              "/h/.plinthwick/cli/bin:/h/.local/bin:/h/.cursor/bin:/usr/bin:/bin");
    EXPECT_EQ(terminal_path("/h", ""), "/h/.plinthwick/cli/bin:/h/.local/bin:/h/.cursor/bin");
    // A colon separates PATH entries, so a home containing one cannot be listed: only the base
    // path comes back.
    EXPECT_EQ(terminal_path("/a:b", "/usr/bin"), "/usr/bin");
}

TEST(ShellEnvironment, SetsTerminalVariablesAndKeepsAnInheritedLang) {
    auto has = [](const std::vector<std::string>& entries, const std::string& entry) {
        return std::ranges::find(entries, entry) != entries.end();
    };
    const auto with_lang = shell_environment({{"LANG=de_DE.UTF-8", "TERM=dumb", "HOME=/h"}, "/p"});
    EXPECT_TRUE(has(with_lang, "LANG=de_DE.UTF-8"));
    EXPECT_TRUE(has(with_lang, "TERM=xterm-256color"));
    EXPECT_FALSE(has(with_lang, "TERM=dumb"));
    EXPECT_TRUE(has(with_lang, "COLORTERM=truecolor"));
    EXPECT_TRUE(has(with_lang, "TERM_PROGRAM=Plinthwick"));
    EXPECT_TRUE(has(with_lang, "PATH=/p"));
    EXPECT_TRUE(has(with_lang, "HOME=/h"));
    EXPECT_TRUE(has(shell_environment({{}, "/p"}), "LANG=C.UTF-8"));
}

}  // namespace
}  // namespace plinthwick::terminal
