#pragma once

// Output streams for jump scrolling, shared by the native tests and the tool
// that hands them to xterm.js: each is sent through JumpScroll to a page that
// is always or now and then behind, and the page must end as if it had been
// sent every byte.
#include <string>
#include <vector>

#include "terminal/jump_scroll.hpp"

namespace plinthwick::terminal::jump_cases {

constexpr TerminalSize size{40, 8};
constexpr std::size_t scrollback = 60;

inline std::string lines(int count, const std::string& prefix) {
    std::string out;
    for (int n = 0; n < count; ++n) out += prefix + std::to_string(n) + " àèìòù €\r\n";
    return out;
}

inline std::string coloured_flood() {
    std::string out;
    for (int n = 0; n < 300; ++n) {
        out += "\x1b[" + std::to_string(31 + n % 7) + "mline " + std::to_string(n) + "\x1b[0m \x1b[1;44mbold\x1b[0m";
        out += " \x1b[38;5;" + std::to_string(16 + n % 200) + "m256\x1b[38;2;10;20;" + std::to_string(n % 256) +
               "mrgb\x1b[39m\r\n";
        if (n % 37 == 0) out += std::string(95, 'w') + "\r\n";  // wraps twice
        if (n % 41 == 0) out += "\x1b[42m\x1b[Kgreen to the end\x1b[0m\r\n";
    }
    return out;
}

struct Case {
    const char* name;
    std::string stream;
};

inline std::vector<Case> cases() {
    const std::string full_screen_program = "\x1b[?1049h\x1b[2J\x1b[1;1Htop\x1b[5;10Hmiddle\x1b[?25l\x1b[?1049l";
    std::string progress;
    for (int n = 0; n < 500; ++n) progress += "\r" + std::to_string(n) + "%\t[###\b\b-]\x1b[K";
    return {
        {"plain lines", lines(400, "row ")},
        {"colours, attributes, wrapped lines and coloured erases", coloured_flood()},
        {"a full-screen program between two floods",
         lines(200, "before ") + full_screen_program + lines(300, "after ")},
        {"a title and a scrolling region among the lines", lines(100, "a ") + "\x1b]0;title\x07" + lines(100, "b ") +
                                                               "\x1b[2;5r\x1b[5;1H\n\n\n\x1b[r" + lines(200, "c ")},
        {"line drawing characters and an erased screen",
         lines(100, "d ") + "\x1b(0lqqk\x1b(B\r\n\x1b[2J\x1b[H" + lines(150, "e ")},
        {"progress lines redrawn with carriage returns, backspaces and tabs", progress + "\r\n" + lines(100, "done ")},
        {"a cursor waiting to wrap when the line is erased", lines(50, "f ") + std::string(40, 'x') + "\x1b[K\r\n" +
                                                                 std::string(40, 'y') + "\x1b[1K\r\n" +
                                                                 lines(50, "g ")},
        {"wide characters, combining marks and a broken character",
         lines(50, "h ") + "漢字 e\xcc\x81 \xe2\x82\r\n" + lines(400, "i ")},
    };
}

// What the page is sent when the output comes in reads of `chunk` bytes and
// the page is behind at the reads `behind_pattern` marks (repeating); a jump
// also ends every fifth read and at the end.
inline std::string sent_to_page(const std::string& stream, std::size_t chunk, const std::vector<bool>& behind_pattern) {
    JumpScroll jump(size, scrollback);
    std::string sent;
    for (std::size_t at = 0, n = 0; at < stream.size(); at += chunk, ++n) {
        sent += jump.take(std::string_view(stream).substr(at, chunk), behind_pattern[n % behind_pattern.size()]);
        if (jump.jumping() && n % 5 == 4) sent += jump.catch_up();
    }
    sent += jump.catch_up();
    return sent;
}

inline const std::vector<std::size_t> chunk_sizes = {7, 100, 4096};
inline const std::vector<std::vector<bool>> behind_patterns = {{true}, {true, false, false}, {false, true}};

}  // namespace plinthwick::terminal::jump_cases
