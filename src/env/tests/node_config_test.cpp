/*
 * Checks how the Node.js settings file is written, read back and turned into a choice of binary.
 * The storage tests go through a scratch folder and compare both the raw text and the parsed
 * value. The preference table is tested on plain values with no files, and the last test joins the
 * two halves by storing a path and resolving it from disk.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "env/node_config.hpp"
#include "scratch_dir.hpp"

using namespace plinthwick::env;
namespace fs = std::filesystem;

namespace {

// Owns the scratch folder that the paths from places() point into, so it must outlive their use.
struct ConfigFixture {
    test_support::ScratchDir dir;
    Places places() const {
        return Places{dir.path() / "home", dir.path() / "product", std::nullopt, dir.path() / "repo"};
    }
    // A file that cannot be opened gives an empty string, not an error.
    std::string file_text() const {
        std::ifstream stream(places().node_settings_file());
        std::stringstream content;
        content << stream.rdbuf();
        return content.str();
    }
};

}  // namespace

TEST(NodeConfig, WritesSortedPrettyJsonAndDeletesWhenEmpty) {
    ConfigFixture fixture;
    auto places = fixture.places();
    ASSERT_TRUE(write_node_config(places, {"/x/node", "system"}));
    // The exact text is compared: keys in alphabetical order, two-space indent and no newline at
    // the end.
    EXPECT_EQ(fixture.file_text(), "{\n  \"path\": \"/x/node\",\n  \"preference\": \"system\"\n}");
    EXPECT_EQ(read_node_config(places), (NodeConfig{"/x/node", "system"}));

    // A path of blanks counts as clearing the custom path, and the stored preference moves from
    // "system" to "bundled" with it.
    ASSERT_TRUE(write_custom_node_path(places, std::string{"   "}));
    EXPECT_EQ(read_node_config(places), (NodeConfig{std::nullopt, "bundled"}));

    // An empty configuration must remove the file, not leave an empty object behind.
    ASSERT_TRUE(write_node_config(places, {}));
    EXPECT_FALSE(fs::exists(places.node_settings_file()));
}

TEST(NodeConfig, ReadsMalformedFilesAsEmpty) {
    ConfigFixture fixture;
    auto places = fixture.places();
    // The inputs are valid JSON of the wrong shape, text that does not parse, and an object whose
    // path is a number and whose preference is blank. None may raise an error or leave a partly
    // filled result.
    for (auto text : {"[\"path\"]", "{not json", "{\"path\": 3, \"preference\": \"  \"}"}) {
        fixture.dir.write("product/pi/node.json", text);
        EXPECT_EQ(read_node_config(places), NodeConfig{}) << text;
    }
}

TEST(NormalizeNodePath, ExpandsHomeAndFolders) {
    ConfigFixture fixture;
    auto places = fixture.places();
    // The file is executable and sits in bin/node, so the folder "~/tools/node20" can be completed
    // to it. The blanks around the input are dropped first.
    auto inner = fixture.dir.write("home/tools/node20/bin/node", "", true);
    EXPECT_EQ(normalize_node_path(places, " ~/tools/node20 "), inner);
    EXPECT_EQ(normalize_node_path(places, "~"), places.home);
    EXPECT_EQ(normalize_node_path(places, "relative/node"), fs::path{"relative/node"});
    EXPECT_EQ(normalize_node_path(places, "  "), fs::path{});
}

TEST(ResolveNodeChoice, FollowsThePreferenceTable) {
    const fs::path custom = "/c", own = "/o", detected = "/d";
    using Opt = std::optional<fs::path>;
    // A row fills either expected or failure; failure is read only when expected is empty.
    struct Case {
        std::optional<std::string> preference;
        Opt custom, own, detected;
        std::optional<NodeChoice> expected;
        const char* failure;
    };
    const char* system_failure = "Node.js non trovato sul computer. Installalo oppure scegli Node di Plinthwick.";
    const char* bundled_failure = "Node di Plinthwick non trovato. Installalo da questa schermata.";
    const char* auto_failure =
        "Ambiente locale non trovato. Impostalo in Plinthwick Office oppure reinstalla l\u2019app.";
    // With no preference, own wins over detected, and detected is used when own is missing.
    // "system" passes over own even when nothing else exists, so that row fails. "bundled"
    // likewise fails without own although custom and detected are both there.
    const Case cases[] = {
        {std::nullopt, {}, own, detected, NodeChoice{own, "bundled"}, nullptr},
        {"system", {}, own, detected, NodeChoice{detected, "detected"}, nullptr},
        {"system", custom, own, detected, NodeChoice{custom, "custom"}, nullptr},
        {"system", {}, own, {}, std::nullopt, system_failure},
        {"bundled", custom, {}, detected, std::nullopt, bundled_failure},
        {"System", custom, own, detected, NodeChoice{custom, "custom"}, nullptr},
        {std::nullopt, {}, {}, detected, NodeChoice{detected, "detected"}, nullptr},
        {std::nullopt, {}, {}, {}, std::nullopt, auto_failure},
    };
    for (const auto& c : cases) {
        auto result = resolve_node_choice(c.preference, c.custom, c.own, c.detected);
        if (c.expected) {
            // The assertion stops the test before *result is read on a failed result, and error()
            // is evaluated only when there is one.
            ASSERT_TRUE(result) << result.error();
            EXPECT_EQ(*result, *c.expected);
        } else {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error(), c.failure);
        }
    }
}

TEST(ResolveNodeBinary, IgnoresADeletedCustomPath) {
    ConfigFixture fixture;
    auto places = fixture.places();
    auto own = fixture.dir.write("product/runtime/node/bin/node", "", true);
    // The stored path was never created, so resolution must pass over it and settle on the
    // executable placed in the product folder.
    ASSERT_TRUE(write_node_config(places, {(fixture.dir.path() / "gone/node").string(), std::nullopt}));
    auto choice = resolve_node_binary(places);
    ASSERT_TRUE(choice) << choice.error();
    EXPECT_EQ(*choice, (NodeChoice{own, "bundled"}));
}
