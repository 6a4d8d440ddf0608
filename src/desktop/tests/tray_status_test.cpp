#include "desktop/tray_status.hpp"

#include <gtest/gtest.h>

namespace plinthwick::desktop {
namespace {

std::vector<TrayProject> projects(std::size_t count) {
    std::vector<TrayProject> list;
    for (std::size_t i = 0; i < count; ++i) list.push_back({"p" + std::to_string(i), "Progetto " + std::to_string(i)});
    return list;
}

std::vector<std::string> ids(const Json& items) {
    std::vector<std::string> list;
    for (const auto& item : items) list.push_back(item.contains("id") ? item["id"].get<std::string>() : "-");
    return list;
}

TEST(TrayStatus, ProjectLabelsCollapseSpaceFallBackAndCutAtFortyEightCharacters) {
    struct Case {
        std::string name, fallback, shown;
    };
    const std::string accented48 = std::string(47, 'a') + "à";
    const std::string accented49 = std::string(48, 'a') + "à";
    for (const auto& [name, fallback, shown] : std::vector<Case>{
             {"  Sito   nuovo\t web ", "", "Sito nuovo web"},
             {" \t ", "  Senza nome ", "Senza nome"},
             {"", " ", "Progetto"},
             {accented48, "", accented48},
             {accented49, "", std::string(47, 'a') + "…"},
             {std::string(30, 'x') + "  " + std::string(30, 'y'), "",
              std::string(30, 'x') + " " + std::string(16, 'y') + "…"},
         }) {
        EXPECT_EQ(tray_project_label(name, fallback), shown) << name;
    }
}

TEST(TrayStatus, MenuListsFifteenProjectsThenTheDisabledMoreRow) {
    TrayLabels defaults;
    EXPECT_EQ(ids(tray_menu_items({}, defaults)),
              (std::vector<std::string>{"tray-open", "tray-tobbin", "-", "tray-empty", "-", "tray-quit"}));
    auto empty = tray_menu_items({}, defaults);
    EXPECT_EQ(empty[3], Json({{"id", "tray-empty"}, {"text", "Nessun progetto in corso"}, {"enabled", false}}));

    auto fifteen = tray_menu_items(projects(15), defaults);
    EXPECT_EQ(fifteen.size(), 3u + 15u + 2u);
    auto sixteen = tray_menu_items(projects(16), defaults);
    ASSERT_EQ(sixteen.size(), 3u + 15u + 1u + 2u);
    EXPECT_EQ(sixteen[3]["id"], "tray-project:p0");
    EXPECT_EQ(sixteen[18], Json({{"id", "tray-more"}, {"text", "+ altri 1"}, {"enabled", false}}));

    TrayLabels fixed;
    fixed.fields[3] = "and some more";  // "more" without the placeholder
    EXPECT_EQ(tray_menu_items(projects(40), fixed)[18]["text"], "and some more");
    EXPECT_EQ(tray_more_label("{count} / {count}", 7), "7 / 7");
    // the id goes out exactly as received, spaces included
    EXPECT_EQ(tray_menu_items({{" a b ", "x"}}, defaults)[3]["id"], "tray-project: a b ");
}

TEST(TrayStatus, ReportsAreReadWithTheReadersMessages) {
    EXPECT_EQ(read_tray_projects(Json::parse(R"([{"id":"a"}])")).error(), "missing field `name`");
    EXPECT_EQ(read_tray_projects(Json::parse(R"([{"id":"a","name":3}])")).error(),
              "field `name`: invalid type: integer `3`, expected a string");
    auto read = read_tray_projects(Json::parse(R"([{"id":"a","name":"A","extra":true}])"));
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, (std::vector<TrayProject>{{"a", "A"}}));
    auto labels = read_tray_labels(Json::parse(R"({"quit":"  Quit  ","other":1})"));
    ASSERT_TRUE(labels);
    EXPECT_EQ(resolve_tray_label(*labels, "quit"), "Quit");
    EXPECT_EQ(resolve_tray_label(*labels, "open"), "Apri Plinthwick Office");
    EXPECT_FALSE(read_tray_labels(Json::parse(R"({"quit":false})")));
}

TEST(TrayStatus, PulseFramesFallFromFullOpacityToFortyPercentAndBack) {
    const std::vector<std::uint8_t> pixel{10, 20, 30, 250, 1, 2};  // a trailing incomplete pixel
    auto frames = animation_frames(pixel);
    ASSERT_EQ(frames.size(), 8u);
    std::vector<int> alphas;
    for (const auto& frame : frames) {
        ASSERT_EQ(frame.size(), 4u);
        EXPECT_EQ((std::vector<std::uint8_t>(frame.begin(), frame.begin() + 3)),
                  (std::vector<std::uint8_t>{10, 20, 30}));
        alphas.push_back(frame[3]);
    }
    // 250 × 1, 0.912, 0.7, 0.488, 0.4, ...
    EXPECT_EQ(alphas, (std::vector<int>{250, 228, 175, 122, 100, 122, 175, 228}));
    EXPECT_EQ(pulse_icon_rgba(std::vector<std::uint8_t>{0, 0, 0, 255}, 2.0f)[3], 255);
    EXPECT_EQ(pulse_icon_rgba(std::vector<std::uint8_t>{0, 0, 0, 1}, 0.5f)[3], 1);  // a half rounds away from zero

    auto icon = tray_base_icon();
    ASSERT_EQ(icon.size(), 36u * 36u * 4u);
    std::size_t opaque = 0, soft = 0;
    for (std::size_t i = 0; i < icon.size(); i += 4) {
        EXPECT_EQ(icon[i] | icon[i + 1] | icon[i + 2], 0);
        opaque += icon[i + 3] == 255;
        soft += icon[i + 3] > 0 && icon[i + 3] < 255;
    }
    EXPECT_GT(opaque, 100u);
    EXPECT_GT(soft, 20u);
    EXPECT_EQ(icon[3], 0);                         // the corners stay transparent
    EXPECT_EQ(icon[(18 * 36 + 18) * 4 + 3], 0);    // under the roof too
    EXPECT_EQ(icon[(10 * 36 + 18) * 4 + 3], 255);  // the apex is drawn
}

TEST(TrayStatus, RepeatedReportsChangeNothingAndTheNextPulseStartsAtFrameZero) {
    TrayRuntime tray(animation_frames(tray_base_icon()));
    EXPECT_EQ(tray.tick(), std::nullopt);  // idle: no pulse

    auto first = tray.set_status(true, projects(2), std::nullopt);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->tooltip, "Plinthwick Office — run in corso");
    EXPECT_FALSE(first->show_first_frame);
    EXPECT_FALSE(tray.set_status(true, projects(2), std::nullopt));
    EXPECT_FALSE(tray.set_status(true, projects(2), TrayLabels{}));
    EXPECT_EQ(tray.tick(), 0u);
    EXPECT_EQ(tray.tick(), 1u);

    auto idle = tray.set_status(false, projects(2), std::nullopt);
    ASSERT_TRUE(idle);
    EXPECT_EQ(idle->tooltip, "Plinthwick Office");
    EXPECT_TRUE(idle->show_first_frame);
    EXPECT_EQ(tray.tick(), std::nullopt);
    ASSERT_TRUE(tray.set_status(true, projects(2), std::nullopt));
    EXPECT_EQ(tray.tick(), 0u);

    // labels given once stay when a later report has none
    TrayLabels english;
    english.fields[0] = "Open";
    english.fields[5] = "Working";
    auto labelled = tray.set_status(true, projects(1), english);
    ASSERT_TRUE(labelled);
    EXPECT_EQ(labelled->menu_items[0]["text"], "Open");
    auto kept = tray.set_status(true, projects(3), std::nullopt);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->menu_items[0]["text"], "Open");
    EXPECT_EQ(kept->tooltip, "Working");
}

}  // namespace
}  // namespace plinthwick::desktop
