/*
 * Pins the text users get when the agent host fails: its log is cut to a bounded tail, summarized
 * to a few telling lines and put under a fixed Italian message.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "agent/host_log.hpp"

using namespace plinthwick::agent;

TEST(HostLog, SummaryKeepsTheLastEightMeaningfulLines) {
    EXPECT_EQ(summarize_host_log("Error: boom\r\n    at run (file.js:1:1)\n  at x (node:internal/y)\n"
                                 "Node.js v20.19.0\n^\nthrow err;\n\n"),
              "Error: boom");
    std::string twelve;
    for (int i = 1; i <= 12; ++i) twelve += "line " + std::to_string(i) + "\n";
    EXPECT_EQ(summarize_host_log(twelve), "line 5\nline 6\nline 7\nline 8\nline 9\nline 10\nline 11\nline 12");
    EXPECT_EQ(connection_lost_message(""), "Connessione agli agenti interrotta");
    EXPECT_EQ(connection_lost_message("x\n"), "Connessione agli agenti interrotta\nx");
}

TEST(HostLog, KeepsTheTailOnACharacterBoundary) {
    HostLog ascii;
    ascii.push(std::string(20000, 'a'));
    EXPECT_EQ(ascii.copy().size(), HostLog::limit);

    HostLog wide;
    // 20000 - 16384 = 3616: byte 3616 is the second half of a two-byte character.
    wide.push(std::string(3615, 'a') + "\xC3\xA8" + std::string(20000 - 3617, 'b'));
    std::string kept = wide.copy();
    // A cut at byte 3616 would start on \xA8, so that byte goes too and 16383 bytes stay, which is
    // exactly the run of b.
    EXPECT_EQ(kept.size(), HostLog::limit - 1);
    EXPECT_EQ(kept.front(), 'b');
}

TEST(HostLog, ExplainsWriteFailures) {
    EXPECT_EQ(explain_host_io(EPIPE, ""), "Connessione agli agenti interrotta");
    EXPECT_EQ(explain_host_io(EPIPE, "Error: x\n"), "Il motore degli agenti si \u00e8 chiuso.\nError: x");
    // An error other than EPIPE is explained with the system's own text for that errno.
    EXPECT_EQ(explain_host_io(EBADF, ""), "Impossibile parlare con gli agenti: Bad file descriptor");
}
