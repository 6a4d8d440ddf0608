/*
 * Checks encode_base64 against known pairs with two, one and no padding characters.
 */
#include "common/base64.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plinthwick {
namespace {

TEST(Base64, EncodesEveryPaddingCaseAndAnyByte) {
    // The case starting with \0 states its length, 4, because a string built from the bare literal
    // would end at that byte and be empty.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\0\xff\xfe\x80", 4), "AP/+gA=="},
        {"\xe2\x82", "4oI="},  // half a character is carried as it is
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(encode_base64(bytes), text) << text;
}

}  // namespace
}  // namespace plinthwick
