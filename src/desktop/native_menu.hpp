#pragma once

#include <array>
#include <expected>
#include <string>
#include <string_view>

#include "common/json.hpp"

namespace plinthwick::desktop {

// The 25 texts of the application menu's own items, in the web UI's
// language. An empty field stands for its Italian default.
struct NativeMenuLabels {
    static constexpr std::size_t count = 25;
    std::array<std::string, count> fields;
};

// The labels from the command argument: an object with camelCase keys (any
// missing, others ignored) or an array of up to 25 strings in field order.
// A value that is not a string is refused with the reader's message.
std::expected<NativeMenuLabels, std::string> read_native_menu_labels(const Json& value);

// The field `key` trimmed, or its default when that leaves nothing.
std::string resolve_menu_label(const NativeMenuLabels& labels, std::string_view key);

struct AboutDetails {
    std::string name;
    std::string version;
    std::string copyright;  // empty: none shown
    std::string publisher;  // empty: no authors shown
};

// The whole menu bar, top-level submenus left to right, as menu items of
// the shell's page-menu form: action items {id, text, accelerator?},
// standard items {item, text?} and submenus {text, items}. Standard items
// with no counterpart on this desktop (the services menu, hiding the other
// applications) are left out.
Json native_menu_items(const NativeMenuLabels& labels, const AboutDetails& about);

}  // namespace plinthwick::desktop
