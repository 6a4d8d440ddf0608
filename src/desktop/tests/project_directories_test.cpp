/*
 * Checks which ids are kept for a list of [id, path] pairs, using real folders, files and links in
 * a temporary folder. Malformed input must give a shorter or empty list and not an error.
 */
#include "desktop/project_directories.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "temp_folder.hpp"

namespace plinthwick::desktop {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

Json pair(const std::string& id, const std::string& path) {
    return Json::array({id, path});
}

Json answer_for(const Json& pairs) {
    auto result = available_project_directories(Json{{"paths", pairs}});
    EXPECT_TRUE(result.has_value());
    return std::get<Json>(*result);
}

TEST(AvailableProjectDirectories, KeepsIdsOfExistingAbsoluteFoldersInOrder) {
    TempFolder folder;
    const std::string project = folder / "project";
    fs::create_directory(project);
    std::ofstream{folder / "file.txt"} << "x";
    fs::create_directory_symlink(project, folder / "link");
    fs::create_symlink(folder / "missing", folder / "dangling");

    // "one" is listed twice and answered twice. The link counts because its target is a folder,
    // while the dangling link and the plain file drop out. The blank in front makes that path
    // relative, as nothing is trimmed, and the slash at the end of the last one does no harm.
    // Json::array is spelled out because a bare brace list of pairs that start with a string would
    // become an object.
    const Json pairs = Json::array({
        pair("one", project),
        pair("two", "relative/project"),
        pair("three", folder / "missing"),
        pair("one", project),
        pair("link", folder / "link"),
        pair("dangling", folder / "dangling"),
        pair("file", folder / "file.txt"),
        pair("untrimmed", " " + project),
        pair("nul", project + std::string(1, '\0') + "x"),
        pair("last", folder.path().string() + "/"),
    });
    EXPECT_EQ(answer_for(pairs), Json::array({"one", "one", "link", "last"}));
}

TEST(AvailableProjectDirectories, EmptyOrMalformedInput) {
    EXPECT_EQ(answer_for(Json::array()), Json::array());
    // Entries that are not [id, path] string pairs name no folder.
    EXPECT_EQ(answer_for(Json::array({Json::array({"a"}), Json::array({1, "/"}), Json::array({"b", "/", "c"}),
                                      Json("x"), pair("ok", "/")})),
              Json::array({"ok"}));
    // With no "paths" key at all the answer is still an empty list.
    EXPECT_EQ(std::get<Json>(*available_project_directories(Json::object())), Json::array());
}

}  // namespace
}  // namespace plinthwick::desktop
