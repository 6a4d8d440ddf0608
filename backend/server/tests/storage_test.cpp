/*
 * Checks two parts of an upload: which object names are accepted, and how a multipart body is
 * split into its parts.
 */
#include "multipart.hpp"
#include "storage_handler.hpp"

#include <gtest/gtest.h>

using namespace plinthwick::backend;

TEST(StorageNames, RefusesNamesThatCouldLeaveTheFolder) {
    // Dots are refused only when they make up a whole segment, so `..y` passes while `..` does
    // not.
    for (const char* good : {"a.png", "acc/proj/task/file name.pdf", "x/..y/z", "ä/b"}) {
        EXPECT_TRUE(valid_object_name(good)) << good;
    }
    for (const char* bad : {"", "/abs", "..", "a/../b", "a/./b", "a//b", "a/", "a\\b", "a\nb"}) {
        EXPECT_FALSE(valid_object_name(bad)) << bad;
    }
    // Length alone is enough to refuse a name.
    EXPECT_FALSE(valid_object_name(std::string(1025, 'a')));
}

TEST(Multipart, ReadsTheStorageClientsForm) {
    std::string body =
        "--XyZ\r\nContent-Disposition: form-data; name=\"cacheControl\"\r\n\r\n3600\r\n"
        "--XyZ\r\nContent-Disposition: form-data; name=\"\"; filename=\"blob\"\r\nContent-Type: image/png\r\n\r\n"
        "\x89PNG\r\n--X\r\n"
        "--XyZ--\r\n";
    auto parts = parse_multipart("multipart/form-data; boundary=XyZ", body);
    ASSERT_TRUE(parts);
    ASSERT_EQ(parts->size(), 2u);
    EXPECT_EQ((*parts)[0].name, "cacheControl");
    EXPECT_EQ((*parts)[0].body, "3600");
    EXPECT_EQ((*parts)[1].name, "");
    EXPECT_EQ((*parts)[1].filename, "blob");
    EXPECT_EQ((*parts)[1].content_type, "image/png");
    // `--X` only begins like the boundary `--XyZ`, so it stays in the body along with the line
    // break before it.
    EXPECT_EQ((*parts)[1].body, "\x89PNG\r\n--X");
    EXPECT_FALSE(parse_multipart("multipart/form-data", body));
    // A body without its closing delimiter is refused whole.
    EXPECT_FALSE(parse_multipart("multipart/form-data; boundary=XyZ", "--XyZ\r\nno end"));
}
