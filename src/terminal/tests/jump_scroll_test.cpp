#include "terminal/jump_scroll.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/tests/jump_scroll_cases.hpp"

namespace plinthwick::terminal {
namespace {

using namespace jump_cases;

// Our own copy fed with what the page is sent, against one fed with every
// byte: the screens, the scrollback and the cursor (all in one repaint) must
// match, and the output must have been jumped over.
TEST(JumpScrollTest, ThePageEndsAsIfItHadBeenSentEveryByte) {
    for (const auto& [name, stream] : cases()) {
        for (const std::size_t chunk : chunk_sizes) {
            for (std::size_t p = 0; p < behind_patterns.size(); ++p) {
                const std::string sent = sent_to_page(stream, chunk, behind_patterns[p]);
                ScreenMirror page(size, scrollback);
                ScreenMirror reference(size, scrollback);
                page.start_recording();
                reference.start_recording();
                page.feed(sent);
                reference.feed(stream);
                EXPECT_EQ(page.repaint(), reference.repaint()) << name << ", chunks of " << chunk << ", pattern " << p;
                if (p == 0 && chunk == 4096) {
                    EXPECT_LT(sent.size(), stream.size()) << name;
                }
            }
        }
    }
}

TEST(JumpScrollTest, APageThatKeepsUpGetsEveryByteAsRead) {
    JumpScroll jump(size, scrollback);
    const std::string stream = coloured_flood() + "\x1b[?1049h\x1b(0q\x1b]0;t\x07";
    std::string sent;
    for (std::size_t at = 0; at < stream.size(); at += 333) sent += jump.take(stream.substr(at, 333), false);
    EXPECT_EQ(sent, stream);
    EXPECT_EQ(jump.catch_up(), "");
}

// Held-back output resumes exactly where the repaint stopped: right after
// the last carriage return, even inside a character cut in two.
TEST(JumpScrollTest, TheOutputAfterTheRepaintPointFollowsTheRepaint) {
    JumpScroll jump(size, scrollback);
    EXPECT_EQ(jump.take("one\r\n", true), "one\r");
    EXPECT_TRUE(jump.jumping());
    EXPECT_EQ(jump.take("two\r\nthr\xc3", true), "");
    std::string sent = jump.take(
        "\xa0"
        "e",
        true);
    sent += jump.catch_up();
    EXPECT_TRUE(
        sent.ends_with("\x1b[3;1Hthr\xc3\xa0"
                       "e"))
        << sent;
    EXPECT_NE(sent.find("two"), std::string::npos);
}

TEST(JumpScrollTest, AResizeEndsTheJumpAndTheCopyIsTrustedOnlyAfterRowsScrolledBy) {
    JumpScroll jump(size, scrollback);
    (void)jump.take(lines(20, "a "), true);
    ASSERT_TRUE(jump.jumping());
    const std::string repaint = jump.resize({30, 6});
    EXPECT_FALSE(jump.jumping());
    EXPECT_TRUE(repaint.starts_with("\x1b[0m\x1b[H")) << repaint;

    const std::string few = lines(5, "b ");
    EXPECT_EQ(jump.take(few, true), few);
    EXPECT_FALSE(jump.jumping());
    (void)jump.take(lines(12, "c "), true);
    (void)jump.take("x\r\n", true);
    EXPECT_TRUE(jump.jumping());
}

}  // namespace
}  // namespace plinthwick::terminal
