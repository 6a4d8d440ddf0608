#include <gtest/gtest.h>

#include "app/menu_events.hpp"

namespace plinthwick::app {
namespace {

TEST(MenuEventsTest, TrayIdsAreLeftToTheTray) {
    for (const char* id : {"tray-open", "tray-quit", "tray-tobbin", "tray-project:42", "tray-project: x "}) {
        EXPECT_TRUE(is_tray_menu_id(id)) << id;
    }
    for (const char* id : {"tray-project:", "tray-project:   ", "tray-project:\t", "inspect", "file-reload",
                           "go-projects", "tray-opens", ""}) {
        EXPECT_FALSE(is_tray_menu_id(id)) << id;
    }
}

}  // namespace
}  // namespace plinthwick::app
