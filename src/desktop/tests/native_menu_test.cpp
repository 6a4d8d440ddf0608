/*
 * Checks the menu bar that is built as JSON from a set of labels, and the reading of those labels
 * from JSON. Labels arrive as an object or as a positional array and are either read or refused
 * with an error text. The builder then fills in defaults for blank labels and keeps some texts
 * fixed whatever the labels say. The tests look items up by id, or by position where the order
 * matters.
 */
#include "desktop/native_menu.hpp"

#include <gtest/gtest.h>

namespace plinthwick::desktop {
namespace {

const AboutDetails about{"Plinthwick Office", "0.2.97", "", "Plinthwick"};

// Searches depth first and gives null when no item has the id. The pointer leads into the given
// JSON, so the bar must be kept in a variable while it is used. An item without an id counts as
// having an empty one.
const Json* find_item(const Json& items, std::string_view id) {
    for (const auto& item : items) {
        if (item.value("id", std::string()) == id) return &item;
        if (item.contains("items")) {
            if (const Json* found = find_item(item["items"], id)) return found;
        }
    }
    return nullptr;
}

std::vector<std::string> titles(const Json& bar) {
    std::vector<std::string> list;
    for (const auto& submenu : bar) list.push_back(submenu["text"]);
    return list;
}

TEST(NativeMenu, EmptyLabelsGiveTheItalianDefaultsAndTheFixedBar) {
    auto bar = native_menu_items(NativeMenuLabels{}, about);
    EXPECT_EQ(titles(bar), (std::vector<std::string>{"Plinthwick Office", "File", "Edit", "Vai", "View", "Account",
                                                     "Window", "Help"}));
    // Whole objects are compared, so an extra or missing key fails as well. The logout item below,
    // for one, must have no accelerator.
    EXPECT_EQ(*find_item(bar, "go-my-tasks"),
              Json({{"id", "go-my-tasks"}, {"text", "Le mie attività"}, {"accelerator", "CmdOrCtrl+4"}}));
    EXPECT_EQ(*find_item(bar, "go-code-settings"), Json({{"id", "go-code-settings"},
                                                         {"text", "Impostazioni Plinthwick Office..."},
                                                         {"accelerator", "CmdOrCtrl+,"}}));
    EXPECT_EQ(*find_item(bar, "inspect"),
              Json({{"id", "inspect"}, {"text", "Inspect"}, {"accelerator", "Alt+CmdOrCtrl+I"}}));
    EXPECT_EQ(*find_item(bar, "account-logout"), Json({{"id", "account-logout"}, {"text", "Esci dall'account"}}));
    // File: the product's items above the standard Close Window
    const auto& file = bar[1]["items"];
    // Positions are checked here because a lookup by id would not notice a changed order.
    EXPECT_EQ(file[0]["id"], "file-new-project");
    EXPECT_EQ(file[3]["id"], "file-reload");
    EXPECT_EQ(file.back(), Json({{"item", "CloseWindow"}}));
    EXPECT_EQ(bar[0]["items"][0]["about"],
              Json({{"name", "Plinthwick Office"}, {"version", "0.2.97"}, {"authors", Json::array({"Plinthwick"})}}));
    EXPECT_EQ(bar[7]["items"].size(), 2u);
}

TEST(NativeMenu, LabelsAreTrimmedBlankOnesTakeTheirDefaultAndFixedTextsNeverChange) {
    // "go" holds only blanks and falls back to "Vai", "inspect" is given but must have no effect,
    // and the unknown key is ignored rather than refused.
    auto labels = read_native_menu_labels(Json::parse(
        R"({"reload":"  Reload  ","go":" \t ","account":"Konto","inspect":"x","about":"About","unknown":"y"})"));
    ASSERT_TRUE(labels);
    auto bar = native_menu_items(*labels, about);
    EXPECT_EQ((*find_item(bar, "file-reload"))["text"], "Reload");
    EXPECT_EQ(titles(bar), (std::vector<std::string>{"Plinthwick Office", "File", "Edit", "Vai", "View", "Konto",
                                                     "Window", "Help"}));
    EXPECT_EQ((*find_item(bar, "inspect"))["text"], "Inspect");
    EXPECT_EQ(bar[0]["items"][0]["text"], "About");

    // An array fills the labels by position: "Search" is second and lands in searchProject. The
    // labels after the end of the array keep their defaults, as "reload" does.
    auto positional = read_native_menu_labels(Json::parse(R"(["New", "Search"])"));
    ASSERT_TRUE(positional);
    EXPECT_EQ(resolve_menu_label(*positional, "searchProject"), "Search");
    EXPECT_EQ(resolve_menu_label(*positional, "reload"), "Ricarica");
}

TEST(NativeMenu, LabelsThatAreNotStringsAreRefused) {
    // A null is an error and does not count as a missing label. The error texts are compared word
    // for word.
    EXPECT_EQ(read_native_menu_labels(Json::parse(R"({"reload":null})")).error(),
              "field `reload`: invalid type: null, expected a string");
    EXPECT_EQ(read_native_menu_labels(Json::parse(R"([1])")).error(), "invalid type: integer `1`, expected a string");
    // One string more than the 25 labels is refused, although the shorter array above was
    // accepted.
    EXPECT_EQ(read_native_menu_labels(Json(std::vector<std::string>(26, "x"))).error(),
              "invalid length 26, expected struct NativeMenuLabels with 25 elements");
}

}  // namespace
}  // namespace plinthwick::desktop
