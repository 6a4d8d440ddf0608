/*
 * Checks how download_file_name() reduces a page's suggestion to one file name: folders go at
 * either kind of slash, then leading dots, outer blanks and control characters, and "download"
 * stands in when nothing is left.
 */
#include <gtest/gtest.h>

#include "shell/download_name.hpp"

namespace plinthwick::shell {
namespace {

TEST(DownloadNameTest, KeepsAPlainNameAndTakesNoFolderFromThePage) {
    for (auto [suggested, offered] : std::vector<std::pair<std::string, std::string>>{
             {"Progetto_Alfa.csv", "Progetto_Alfa.csv"},
             {"piano 2026 è pronto.csv", "piano 2026 è pronto.csv"},
             {"../../.bashrc", "bashrc"},
             {"/etc/passwd", "passwd"},
             {"..\\..\\win.ini", "win.ini"},
             {"cartella/", "download"},
             {"..", "download"},
             {"  .nascosto  ", "nascosto"},
             {"riga\nnuova\t.csv", "riganuova.csv"},
             {"", "download"},
         }) {
        EXPECT_EQ(download_file_name(suggested), offered) << suggested;
    }
}

TEST(DownloadNameTest, ALongNameIsCutAtACharacterBoundary) {
    std::string name;
    for (int i = 0; i < 200; ++i) name += "è";  // two bytes each
    auto offered = download_file_name(name);
    // The name has 400 bytes; 254 hold 127 whole characters, and a 255th would be half of the next
    // one.
    EXPECT_EQ(offered.size(), 254u);
    EXPECT_EQ(offered, name.substr(0, 254));
}

}  // namespace
}  // namespace plinthwick::shell
