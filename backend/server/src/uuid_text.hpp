#pragma once

#include <common/json.hpp>

#include <cctype>
#include <string>

namespace plinthwick::backend {

// Text in the canonical 8-4-4-4-12 form of a UUID, hex digits in either case.
inline bool is_uuid_text(const std::string& text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
    }
    return true;
}

inline bool is_uuid_text(const Json& value) {
    return value.is_string() && is_uuid_text(value.get_ref<const std::string&>());
}

}  // namespace plinthwick::backend
