/*
 * Checks that binding the desktop commands fills seven entries of the standard command table and
 * that each name leads to its own body. Every call is chosen so that its answer tells the bodies
 * apart, such as a fake picker's path or a rejection text, and so that no dialog or outside
 * program starts.
 */
#include "desktop/desktop_commands.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace plinthwick::desktop {
namespace {

// Answers inside the call itself, so the command finds its answer ready. The two paths differ to
// show which dialog was asked for.
class AnsweringPicker : public DirectoryPicker {
public:
    void choose_folder(std::string_view, FolderAnswer answer) override { answer.send("/chosen"); }
    void choose_file(std::string_view, FolderAnswer answer) override { answer.send("/chosen-file"); }
};

TEST(DesktopCommandBodies, EveryCommandIsBoundAndReachesItsBody) {
    auto table = ipc::CommandTable::standard();
    // Only the difference is compared, so names that other modules bind do not matter.
    const auto unbound_before = table.unbound_names().size();
    bind_desktop_commands(table, std::make_shared<AnsweringPicker>(), std::make_shared<InputStateReader>(":9999"));
    EXPECT_EQ(unbound_before - table.unbound_names().size(), 7U);
    // The result of find is used unchecked, so ask only for names the table holds.
    auto body_named = [&](std::string_view name) -> const ipc::CommandBody& { return table.find(name)->body; };

    const Json no_args = Json::object();
    EXPECT_EQ(std::get<Json>(*body_named("pick_directory")({no_args, "main", nullptr})), "/chosen");
    EXPECT_EQ(std::get<Json>(*body_named("pick_node_binary")({no_args, "main", nullptr})), "/chosen-file");
    // The refusal shows that the calling window's label reaches the body; "board-1" then passes
    // the same check.
    EXPECT_EQ(body_named("board_drag_buttons")({no_args, "desktop-avatar", nullptr}).error(),
              "Trascinamento non disponibile in questa finestra");
    EXPECT_TRUE(body_named("board_drag_buttons")({no_args, "board-1", nullptr}).has_value());
    // The URL and the path below are ones the commands reject, so the opener is not started.
    const Json url = {{"url", "mailto:x"}};
    EXPECT_EQ(body_named("open_external_url")({url, "main", nullptr}).error(), "URL non consentito");
    const Json path = {{"path", "relative"}};
    EXPECT_EQ(body_named("open_local_path")({path, "main", nullptr}).error(), "Percorso non valido");
    const Json pairs = {{"paths", Json::array({Json::array({"root", "/"})})}};
    EXPECT_EQ(std::get<Json>(*body_named("available_project_directories")({pairs, "main", nullptr})),
              Json::array({"root"}));
    EXPECT_TRUE(std::get<Json>(*body_named("desktop_computer_name")({no_args, "main", nullptr})).is_string());
}

}  // namespace
}  // namespace plinthwick::desktop
