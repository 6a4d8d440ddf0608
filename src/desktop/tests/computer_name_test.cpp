/*
 * Checks the order in which sources for the computer's name are tried, the parsing of
 * PRETTY_HOSTNAME and the command's answer on the real machine. The order test uses fake sources:
 * each table row becomes three callbacks, so the machine's own name plays no part. The rows expect
 * the pretty name first, then COMPUTERNAME, the host name, HOSTNAME and at last the fixed
 * "Computer".
 */
#include "desktop/computer_name.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace plinthwick::desktop {
namespace {

using Maybe = std::optional<std::string>;

struct NameCase {
    const char* name;
    Maybe pretty;
    std::map<std::string, std::string> environment;
    Maybe host;
    std::string expected;
};

// The callbacks keep a reference to the case, so it must outlive the returned sources.
ComputerNameSources sources_for(const NameCase& c) {
    return {
        [&c] { return c.pretty; },
        [&c](const char* name) -> Maybe {
            const auto found = c.environment.find(name);
            // An unset variable gives nullopt, while one set to "" gives an empty string; the
            // cases expect both to be passed over.
            return found == c.environment.end() ? std::nullopt : Maybe{found->second};
        },
        [&c] { return c.host; },
    };
}

TEST(ComputerName, FirstNonBlankSourceWins) {
    // These bytes can never occur in UTF-8. A source that holds them is skipped as a blank one is.
    const std::string invalid_utf8 = "\xff\xfe";
    // Blank covers Unicode spaces too: a HOSTNAME of U+3000 falls through to "Computer". In the
    // "blank computername" row the host name "myhost" wins over HOSTNAME "h", which comes after
    // it.
    const std::vector<NameCase> cases = {
        {"pretty", "Anna's Laptop", {{"COMPUTERNAME", "env"}}, "host", "Anna's Laptop"},
        {"pretty trimmed", "  Studio\u00a0", {}, "host", "Studio"},
        {"blank pretty", "  \t", {{"COMPUTERNAME", " Ufficio "}}, "host", "Ufficio"},
        {"no pretty", std::nullopt, {{"COMPUTERNAME", "Ufficio"}}, "host", "Ufficio"},
        {"blank computername", "", {{"COMPUTERNAME", " "}, {"HOSTNAME", "h"}}, "myhost", "myhost"},
        {"invalid computername", std::nullopt, {{"COMPUTERNAME", invalid_utf8}}, "myhost", "myhost"},
        {"blank host", std::nullopt, {{"HOSTNAME", " box \n"}}, "  ", "box"},
        {"no host", std::nullopt, {{"HOSTNAME", "box"}}, std::nullopt, "box"},
        {"invalid pretty and host", invalid_utf8, {{"HOSTNAME", "box"}}, invalid_utf8, "box"},
        {"nothing", std::nullopt, {}, std::nullopt, "Computer"},
        {"all blank", "", {{"COMPUTERNAME", ""}, {"HOSTNAME", "\u3000"}}, "", "Computer"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(computer_name(sources_for(c)), c.expected);
    }
}

TEST(ComputerName, MachineInfoPrettyHostName) {
    // The last assignment wins, and the key must match whole, so XPRETTY_HOSTNAME is ignored. An
    // empty quoted value gives "", not nullopt, which is kept for a missing key.
    const std::vector<std::pair<std::string, Maybe>> cases = {
        {"PRETTY_HOSTNAME=\"Anna's Laptop\"\n", "Anna's Laptop"},
        {"PRETTY_HOSTNAME='Il \"mio\" Mac'\n", "Il \"mio\" Mac"},
        {"PRETTY_HOSTNAME=Plain\n", "Plain"},
        {"PRETTY_HOSTNAME=Two\\ words\n", "Two words"},
        {"PRETTY_HOSTNAME=\"say \\\"hi\\\" \\\\ ok\"\n", "say \"hi\" \\ ok"},
        {"# PRETTY_HOSTNAME=commented\nCHASSIS=laptop\nPRETTY_HOSTNAME=\"Real\"\n", "Real"},
        {"  PRETTY_HOSTNAME=\"Indented\"  \n", "Indented"},
        {"PRETTY_HOSTNAME=\"\"\n", ""},
        {"PRETTY_HOSTNAME=\"Città di Sopra\"", "Città di Sopra"},
        {"PRETTY_HOSTNAME=first\nPRETTY_HOSTNAME=second\n", "second"},
        {"DEPLOYMENT=production\nXPRETTY_HOSTNAME=no\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [contents, expected] : cases) {
        SCOPED_TRACE(contents);
        EXPECT_EQ(pretty_host_name_from_machine_info(contents), expected);
    }
}

TEST(ComputerName, CommandAnswersANonBlankString) {
    const auto result = desktop_computer_name();
    ASSERT_TRUE(result.has_value());
    const Json& name = std::get<Json>(*result);
    ASSERT_TRUE(name.is_string());
    // The real name differs between machines, so only its being there can be checked.
    EXPECT_FALSE(name.get<std::string>().empty());
}

}  // namespace
}  // namespace plinthwick::desktop
