/*
 * Compares the whole text that response_head returns, so header order, line endings and the
 * closing blank line all count.
 */
#include "http_server.hpp"

#include <gtest/gtest.h>

using namespace plinthwick::backend;

TEST(ResponseHead, WritesTheStatusTheLastOfEachHeaderAndTheLength) {
    // Names match regardless of case and the last duplicate wins, in its own spelling and place;
    // the 999 gives way to the length argument 2.
    HttpResponse answer{201,
                        {{"Content-Type", "text/plain"},
                         {"Content-Range", "0-0/*"},
                         {"content-type", "application/json"},
                         {"Content-Length", "999"}},
                        "{}"};
    EXPECT_EQ(response_head(answer, 2, true),
              "HTTP/1.1 201 Created\r\n"
              "Content-Range: 0-0/*\r\n"
              "content-type: application/json\r\n"
              "Content-Length: 2\r\n\r\n");
    // A false third argument adds the Connection: close line.
    EXPECT_EQ(response_head({204, {}, ""}, 0, false),
              "HTTP/1.1 204 No Content\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
}

TEST(ResponseHead, LeavesOutAHeaderThatWouldEndTheHeadEarly) {
    // A line break in either the name or the value drops that header whole.
    HttpResponse answer{200, {{"Location", "/a\r\nSet-Cookie: x=1"}, {"X-Bad\nName", "v"}, {"X-Ok", "1"}}, ""};
    EXPECT_EQ(response_head(answer, 0, true), "HTTP/1.1 200 OK\r\nX-Ok: 1\r\nContent-Length: 0\r\n\r\n");
}
