/*
 * Pins down which window may call which operation. A window's label puts it in group A, group B or
 * none, and is_granted() answers for a capability and a label. The tests go from the labels to the
 * whole table and then to single operations where the two groups differ.
 */
#include <gtest/gtest.h>

#include <set>

#include "shell/capabilities.hpp"

namespace plinthwick::shell {
namespace {

TEST(CapabilitiesTest, GroupsFollowTheWindowLabel) {
    EXPECT_EQ(group_of("main"), WindowGroup::A);
    EXPECT_EQ(group_of("call-cameras"), WindowGroup::A);
    // Board windows carry an id after "board-", so the label is matched by prefix; "boards" below
    // lacks the hyphen and gets no group, and "Main" shows that case matters.
    EXPECT_EQ(group_of("board-6f1c2e4a-1b2c-4d5e-8f90-123456789abc"), WindowGroup::A);
    EXPECT_EQ(group_of("board-preview-6f1c2e4a-1b2c-4d5e-8f90-123456789abc"), WindowGroup::A);
    EXPECT_EQ(group_of("desktop-avatar"), WindowGroup::B);
    EXPECT_EQ(group_of("Main"), WindowGroup::None);
    EXPECT_EQ(group_of("boards"), WindowGroup::None);
    EXPECT_EQ(group_of("settings"), WindowGroup::None);
}

TEST(CapabilitiesTest, TableHoldsTheGrantedOperationsOnce) {
    std::set<std::string> operations, grants;
    for (const auto& capability : capabilities()) {
        // insert() reports false for an operation already seen, so a duplicate row fails here with
        // its name.
        EXPECT_TRUE(operations.insert(capability.operation).second) << capability.operation;
        grants.insert(capability.facility + ":" + capability.permission);
    }
    // Operations sharing a facility and permission count once, so this is the number of distinct
    // grants, not of rows. Granting or withdrawing a permission means changing it.
    EXPECT_EQ(grants.size(), 135u);
}

TEST(CapabilitiesTest, PersonaWindowMayResizeItsMaximumButNotCloseCentreMaximiseOrUseDialogs) {
    struct Case {
        const char* operation;
        bool main;
        bool persona;
    };
    for (auto [operation, main, persona] : {
             Case{"window.show", true, true},
             Case{"window.setFocus", true, true},
             Case{"window.setMaxSize", false, true},
             Case{"window.frame", true, true},
             Case{"window.close", true, false},
             Case{"window.center", true, false},
             Case{"window.maximize", true, false},
             Case{"window.toggleMaximize", true, false},
             Case{"window.internalToggleMaximize", true, true},
             Case{"dialog.open", true, false},
             Case{"notification.notify", true, false},
             Case{"webview.create", true, false},
             Case{"event.emitTo", true, true},
             Case{"path.appDataDir", true, true},
             Case{"tray.setTooltip", true, true},
         }) {
        const Capability* capability = find_capability(operation);
        ASSERT_NE(capability, nullptr) << operation;
        EXPECT_EQ(is_granted(*capability, "main"), main) << operation;
        // A board window is in the same group as "main" and must get the same answer.
        EXPECT_EQ(is_granted(*capability, "board-x"), main) << operation;
        EXPECT_EQ(is_granted(*capability, "desktop-avatar"), persona) << operation;
        EXPECT_FALSE(is_granted(*capability, "elsewhere")) << operation;
    }
    // An operation outside the table yields a null pointer, and names must match exactly:
    // "window.setFocus" exists, "window.set_focus" does not.
    EXPECT_EQ(find_capability("window.minimize"), nullptr);
    EXPECT_EQ(find_capability("window.set_focus"), nullptr);
}

}  // namespace
}  // namespace plinthwick::shell
