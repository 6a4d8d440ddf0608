/*
 * Gives is_software_rendering() hand-made environments, so the outcome depends neither on the
 * graphics hardware nor on the variables of the machine running the tests.
 */
#include <gtest/gtest.h>

#include "shell/software_rendering.hpp"

namespace plinthwick::shell {
namespace {

TEST(SoftwareRenderingTest, TheEnvironmentAndTheRenderNodeDecide) {
    // nullopt is an unset variable, as opposed to one set to an empty string.
    struct Case {
        std::optional<std::string> always_software;
        std::optional<std::string> gallium_driver;
        bool render_node;
        bool software;
    };
    // "0", "false" and an empty string do not ask for software drawing. In the last row neither
    // variable does, and the missing render node decides alone.
    for (const auto& [always_software, gallium_driver, render_node, software] : {
             Case{std::nullopt, std::nullopt, true, false},
             Case{std::nullopt, std::nullopt, false, true},
             Case{"1", std::nullopt, true, true},
             Case{"true", std::nullopt, true, true},
             Case{"0", std::nullopt, true, false},
             Case{"false", std::nullopt, true, false},
             Case{"", std::nullopt, true, false},
             Case{std::nullopt, "llvmpipe", true, true},
             Case{std::nullopt, "softpipe", true, true},
             Case{std::nullopt, "radeonsi", true, false},
             Case{"0", "iris", false, true},
         }) {
        EXPECT_EQ(is_software_rendering({always_software, gallium_driver, render_node}), software)
            << always_software.value_or("(unset)") << " " << gallium_driver.value_or("(unset)") << " " << render_node;
    }
}

}  // namespace
}  // namespace plinthwick::shell
