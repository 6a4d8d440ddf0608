// The shipped executable carries no test hook: the test control socket is
// linked only into the test builds.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string contents(const char* path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(ShippedBinary, HasNoTestControlWhileTheTestBuildHasIt) {
    const std::string product = contents(PLINTHWICK_PRODUCT_APP);
    const std::string fixture = contents(PLINTHWICK_FIXTURE_APP);
    ASSERT_FALSE(product.empty()) << PLINTHWICK_PRODUCT_APP;
    ASSERT_FALSE(fixture.empty()) << PLINTHWICK_FIXTURE_APP;
    // The variable it listens on, and its entry's name.
    for (const char* trace : {"PLINTHWICK_TEST_CONTROL", "start_test_control_if_asked"}) {
        EXPECT_EQ(product.find(trace), std::string::npos) << trace;
        EXPECT_NE(fixture.find(trace), std::string::npos) << trace;
    }
}

}  // namespace
