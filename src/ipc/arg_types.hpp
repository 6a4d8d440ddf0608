#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.hpp"

namespace plinthwick::ipc {

// The declared type of one command argument. `check` answers nothing when the
// value has the type, or the JSON reader's message saying why not. Nothing is
// coerced: "true" is not a boolean, 1.5 is not an integer, 3 is not a string.
struct ArgType {
    std::string name;
    std::function<std::optional<std::string>(const Json&)> check;
    // The per-call event channel created by the page ({"__plinthwickChannel": id}).
    bool is_channel = false;
    // The same type as the page's TypeScript declarations write it (the
    // generated command contract).
    std::string typescript = "unknown";
};

// One field of a record type; an optional field may be absent or null.
struct RecordField {
    std::string key;
    ArgType type;
    bool optional = false;
};

ArgType string_type();
ArgType boolean_type();
ArgType u16_type();
ArgType i32_type();
ArgType u64_type();
ArgType any_json_type();
ArgType object_type(std::string name);
ArgType array_of(const ArgType& element);
ArgType string_pair_type();
ArgType string_enum(std::string name, std::vector<std::string> values);
ArgType record(std::string name, std::vector<RecordField> fields);
// A record whose array form carries every field, no more and no fewer.
ArgType record_or_tuple(std::string name, std::vector<RecordField> fields);
// Either of two types (the first one's message is reported when neither fits).
ArgType either(std::string name, const ArgType& first, const ArgType& second);
ArgType channel_type(std::string name);

// The key under which the page serialises a channel object.
inline constexpr std::string_view channel_key = "__plinthwickChannel";

// "string", "boolean", "null", ... as the reader's messages name JSON values.
std::string json_kind(const Json& value);

}  // namespace plinthwick::ipc
