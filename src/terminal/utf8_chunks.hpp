#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace plinthwick::terminal {

// The text of `pending` followed by `bytes`, for one output event. A
// multi-byte character cut at the end of a read stays in `pending` until the
// next read completes it, so no event ever carries half a character; any other
// invalid byte becomes U+FFFD and nothing is kept.
std::string take_utf8(std::string& pending, std::string_view bytes);

// How many UTF-16 code units the page's string of `text` (valid UTF-8) has:
// one per character, two for one outside the Basic Multilingual Plane.
std::size_t utf16_length(std::string_view text);

}  // namespace plinthwick::terminal
