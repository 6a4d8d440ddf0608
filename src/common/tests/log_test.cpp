/*
 * Checks which level names are accepted, and the exact text that reaches standard error.
 */
#include "common/log.hpp"

#include <gtest/gtest.h>

namespace plinthwick::log {
namespace {

TEST(LogLevel, NamesParseAndUnknownNamesAreRefused) {
    EXPECT_EQ(parse_level("error"), Level::error);
    EXPECT_EQ(parse_level("warn"), Level::warn);
    EXPECT_EQ(parse_level("info"), Level::info);
    EXPECT_EQ(parse_level("debug"), Level::debug);
    // Names match in lower case only.
    EXPECT_EQ(parse_level("DEBUG"), std::nullopt);
    EXPECT_EQ(parse_level(""), std::nullopt);
}

TEST(LogLevel, AMessageIsWrittenAsTagAndTextUpToTheThreshold) {
    // threshold() keeps its first answer for the whole process, so the test cannot set the level
    // itself and skips when it is not info.
    if (threshold() != Level::info) GTEST_SKIP() << "PLINTHWICK_LOG sets another level";
    ::testing::internal::CaptureStderr();
    write(Level::warn, "tray", "Could not open chat: gone");
    // Comparing the whole captured text below also shows that this line left nothing behind.
    write(Level::debug, "tray", "not shown at the default level");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[tray] Could not open chat: gone\n");
}

}  // namespace
}  // namespace plinthwick::log
