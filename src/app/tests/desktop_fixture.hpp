#pragma once

// The fixture application with its main window up and the page API present.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app_process.hpp"

namespace plinthwick::testing {

class DesktopTest : public ::testing::Test {
protected:
    AppProcess app;

    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (scripts/test runs ctest under xvfb-run)";
        ASSERT_TRUE(app.start()) << "the application did not start";
        ASSERT_TRUE(app.wait_for_visible("main", true)) << "the main window was not shown after its first load";
        ASSERT_TRUE(app.wait_until("return typeof window.__PLINTHWICK_SHELL__ === 'object'"));
    }

    Json eval(const std::string& script, const std::string& label = "main") {
        auto answer = app.eval(script, label);
        EXPECT_TRUE(answer) << script << ": " << answer.error();
        return answer ? *answer : Json();
    }

    // Opens a window of the fixture page from the main page and waits for its
    // page API. The persona window is there from the start.
    void open_window(const std::string& label) {
        if (label != "desktop-avatar") {
            EXPECT_EQ(eval("return await window.__PLINTHWICK_SHELL__.shell('webview.create', {label: '" + label +
                           "', url: '/board-window', width: 400, height: 300})"),
                      Json(nullptr));
        }
        ASSERT_TRUE(app.wait_until("return typeof window.__PLINTHWICK_SHELL__ === 'object'", label)) << label;
    }

    // The page's answer to a call that must fail: its rejection value.
    Json rejection(const std::string& call, const std::string& label = "main") {
        return eval(
            "try { await " + call + "; return 'resolved'; } catch (e) { return e instanceof Error ? e.message : e; }",
            label);
    }
};

}  // namespace plinthwick::testing
