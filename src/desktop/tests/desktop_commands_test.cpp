#include "desktop/desktop_commands.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace plinthwick::desktop {
namespace {

class AnsweringPicker : public DirectoryPicker {
public:
    void choose_folder(std::string_view, FolderAnswer answer) override { answer.send("/chosen"); }
    void choose_file(std::string_view, FolderAnswer answer) override { answer.send("/chosen-file"); }
};

const ipc::CommandBody& body_named(const std::vector<NamedCommandBody>& bodies, std::string_view name) {
    const auto found = std::ranges::find(bodies, name, &NamedCommandBody::name);
    EXPECT_NE(found, bodies.end()) << name;
    return found->body;
}

TEST(DesktopCommandBodies, EveryCommandIsBoundAndReachesItsBody) {
    const auto bodies = desktop_command_bodies(std::make_shared<AnsweringPicker>(),
                                               std::make_shared<InputStateReader>(":9999"));
    std::vector<std::string_view> names;
    for (const auto& named : bodies) names.push_back(named.name);
    EXPECT_EQ(names, (std::vector<std::string_view>{"available_project_directories", "pick_directory",
                                                     "pick_node_binary", "open_external_url", "open_local_path",
                                                     "desktop_computer_name", "board_drag_buttons"}));

    const Json no_args = Json::object();
    EXPECT_EQ(std::get<Json>(*body_named(bodies, "pick_directory")({no_args, "main", nullptr})), "/chosen");
    EXPECT_EQ(std::get<Json>(*body_named(bodies, "pick_node_binary")({no_args, "main", nullptr})), "/chosen-file");
    EXPECT_EQ(body_named(bodies, "board_drag_buttons")({no_args, "desktop-avatar", nullptr}).error(),
              "Trascinamento non disponibile in questa finestra");
    EXPECT_TRUE(body_named(bodies, "board_drag_buttons")({no_args, "board-1", nullptr}).has_value());
    const Json url = {{"url", "mailto:x"}};
    EXPECT_EQ(body_named(bodies, "open_external_url")({url, "main", nullptr}).error(), "URL non consentito");
    const Json path = {{"path", "relative"}};
    EXPECT_EQ(body_named(bodies, "open_local_path")({path, "main", nullptr}).error(), "Percorso non valido");
    const Json pairs = {{"paths", Json::array({Json::array({"root", "/"})})}};
    EXPECT_EQ(std::get<Json>(*body_named(bodies, "available_project_directories")({pairs, "main", nullptr})),
              Json::array({"root"}));
    EXPECT_TRUE(std::get<Json>(*body_named(bodies, "desktop_computer_name")({no_args, "main", nullptr})).is_string());
}

}  // namespace
}  // namespace plinthwick::desktop
