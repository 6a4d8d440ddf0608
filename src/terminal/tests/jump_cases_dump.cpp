// Prints every jump scrolling case as one JSON line: the output as read and
// what the page is sent, in base64, for jump_scroll_in_xterm.mjs to draw in
// xterm.js itself.
#include <iostream>

#include "common/base64.hpp"
#include "common/json.hpp"
#include "terminal/tests/jump_scroll_cases.hpp"

int main() {
    using namespace plinthwick;
    using namespace plinthwick::terminal::jump_cases;
    for (const auto& [name, stream] : cases()) {
        for (const std::size_t chunk : chunk_sizes) {
            for (std::size_t p = 0; p < behind_patterns.size(); ++p) {
                const Json line = {{"name", name},
                                   {"chunk", chunk},
                                   {"pattern", p},
                                   {"cols", size.cols},
                                   {"rows", size.rows},
                                   {"scrollback", scrollback},
                                   {"stream", encode_base64(stream)},
                                   {"sent", encode_base64(sent_to_page(stream, chunk, behind_patterns[p]))}};
                std::cout << line.dump() << '\n';
            }
        }
    }
}
