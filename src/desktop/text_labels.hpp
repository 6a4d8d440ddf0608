#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/json.hpp"

namespace plinthwick::desktop {

// A text the web UI sends in its language, with the Italian default shown
// while it sends none (or only white space).
struct LabelField {
    std::string_view key;
    std::string_view fallback;
};

// The value `values[i]` of the field whose key is `key`, trimmed, or that
// field's fallback when nothing is left; an unknown key answers itself.
std::string resolve_label(std::span<const LabelField> fields, std::span<const std::string> values,
                          std::string_view key);

// `value` as a label text into `into`, or the argument reader's message
// when it is not a JSON string.
std::optional<std::string> read_label_text(const Json& value, std::string& into);

}  // namespace plinthwick::desktop
