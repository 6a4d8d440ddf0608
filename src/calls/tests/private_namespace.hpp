#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

namespace plinthwick::calls::testing {

constexpr const char* kInsideNamespace = "PLINTHWICK_CALLS_NETNS";

inline bool inside_private_namespace() {
    return std::getenv(kInsideNamespace) != nullptr;
}

// Runs one test of this binary again in a private network namespace that has
// only a loopback device, so the test reaches nothing beyond this process.
inline void run_in_private_namespace(const std::string& test) {
    if (geteuid() != 0) GTEST_SKIP() << "a private network namespace needs root";
    char self[PATH_MAX] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    std::string command = std::string(kInsideNamespace) + "=1 unshare --net -- '" + self + "' --gtest_filter=" + test;
    EXPECT_EQ(std::system(command.c_str()), 0) << test << " failed inside its namespace";
}

}  // namespace plinthwick::calls::testing
