/*
 * Builds the argument types that commands declare, each pairing a check with the matching
 * TypeScript text. A check returns nothing on a match and otherwise a message; array and record
 * types call the checks of their parts and prefix the message with the index or field where it
 * arose. The closures copy what they need, since they outlive the builder call that made them.
 * Both record builders share one checker and differ in the shortest array they accept.
 */
#include "ipc/arg_types.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace plinthwick::ipc {

namespace {

std::string invalid_type(const Json& value, std::string_view expected) {
    return "invalid type: " + json_kind(value) + ", expected " + std::string(expected);
}

bool is_integer(const Json& value) {
    return value.is_number_integer() || value.is_number_unsigned();
}

// Separates a wrong kind from a wrong size: for u16, 1.5 gives an invalid type message, while
// 70000 exceeds 65535 and gives "invalid value: integer `70000`, expected u16".
std::optional<std::string> check_unsigned(const Json& value, std::uint64_t max, std::string_view expected) {
    if (!is_integer(value)) return invalid_type(value, expected);
    // is_number_integer() is also true for unsigned values, so the second test leaves the signed
    // ones. The sign must be checked before the unsigned read below, where -1 would become
    // 18446744073709551615 and pass as a u64.
    if (value.is_number_integer() && !value.is_number_unsigned() && value.get<std::int64_t>() < 0) {
        return "invalid value: integer `" + value.dump() + "`, expected " + std::string(expected);
    }
    if (value.get<std::uint64_t>() > max) {
        return "invalid value: integer `" + value.dump() + "`, expected " + std::string(expected);
    }
    return std::nullopt;
}

}  // namespace

std::string json_kind(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return "boolean `" + value.dump() + "`";
        case Json::value_t::string:
            // dump() already puts quotes around a string, so no backticks are added; arrays and
            // objects below are named by kind alone, which keeps their content out of the message.
            return "string " + value.dump();
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return "integer `" + value.dump() + "`";
        case Json::value_t::number_float:
            return "floating point `" + value.dump() + "`";
        case Json::value_t::array:
            return "sequence";
        case Json::value_t::object:
            return "map";
        default:
            return "value";
    }
}

namespace {

ArgType typed(std::string typescript, ArgType type) {
    type.typescript = std::move(typescript);
    return type;
}

// A space or bar marks text that a bare [] suffix could misread: "string | null" must become
// Array<string | null>, since string | null[] would mean a string or an array of nulls. Plain
// string becomes string[].
std::string array_typescript(const ArgType& element) {
    bool compound = element.typescript.find_first_of(" |") != std::string::npos;
    return compound ? "Array<" + element.typescript + ">" : element.typescript + "[]";
}

std::string enum_typescript(const std::vector<std::string>& values) {
    std::string text;
    for (const auto& value : values) text += (text.empty() ? "\"" : " | \"") + value + "\"";
    return text;
}

// A required string a and an optional number b give { a: string; b?: number | null }, because an
// optional field may be missing or null. No fields give {}.
std::string record_typescript(const std::vector<RecordField>& fields) {
    std::string text;
    for (const auto& field : fields) {
        text += text.empty() ? "{ " : "; ";
        text += field.key + (field.optional ? "?: " + field.type.typescript + " | null" : ": " + field.type.typescript);
    }
    return text.empty() ? "{}" : text + " }";
}

}  // namespace

ArgType string_type() {
    return typed("string", {"a string", [](const Json& v) -> std::optional<std::string> {
                                if (v.is_string()) return std::nullopt;
                                return invalid_type(v, "a string");
                            }});
}

ArgType boolean_type() {
    return typed("boolean", {"a boolean", [](const Json& v) -> std::optional<std::string> {
                                 if (v.is_boolean()) return std::nullopt;
                                 return invalid_type(v, "a boolean");
                             }});
}

ArgType u16_type() {
    return typed("number", {"u16", [](const Json& v) {
                                return check_unsigned(v, std::numeric_limits<std::uint16_t>::max(), "u16");
                            }});
}

ArgType i32_type() {
    return typed("number", {"i32", [](const Json& v) -> std::optional<std::string> {
                                if (!is_integer(v)) return invalid_type(v, "i32");
                                // Unsigned values are compared as unsigned: read as int64,
                                // 18446744073709551615 would turn into -1 and pass the range test.
                                bool in_range =
                                    v.is_number_unsigned()
                                        ? v.get<std::uint64_t>() <= std::numeric_limits<std::int32_t>::max()
                                        : v.get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
                                              v.get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max();
                                if (in_range) return std::nullopt;
                                return "invalid value: integer `" + v.dump() + "`, expected i32";
                            }});
}

// No 64-bit value can exceed this limit, so the check fails just on kind or sign.
ArgType u64_type() {
    return typed("number", {"u64", [](const Json& v) {
                                return check_unsigned(v, std::numeric_limits<std::uint64_t>::max(), "u64");
                            }});
}

ArgType any_json_type() {
    return typed("unknown", {"any value", [](const Json&) -> std::optional<std::string> { return std::nullopt; }});
}

// Checks only that the value is an object; the name serves the message, and the keys are not
// looked at.
ArgType object_type(std::string name) {
    auto expected = "struct " + name;
    return typed("Record<string, unknown>", {expected, [expected](const Json& v) -> std::optional<std::string> {
                                                 if (v.is_object()) return std::nullopt;
                                                 return invalid_type(v, expected);
                                             }});
}

ArgType array_of(const ArgType& element) {
    auto expected = "a sequence of " + element.name;
    auto check_element = element.check;
    return typed(array_typescript(element),
                 {expected, [expected, check_element](const Json& v) -> std::optional<std::string> {
                      if (!v.is_array()) return invalid_type(v, expected);
                      for (std::size_t i = 0; i < v.size(); ++i) {
                          // The first bad element ends the check: ["a", 3] against string gives
                          // "at index 1: invalid type: integer `3`, expected a string".
                          if (auto error = check_element(v[i])) {
                              return "at index " + std::to_string(i) + ": " + *error;
                          }
                      }
                      return std::nullopt;
                  }});
}

ArgType string_pair_type() {
    return typed("[string, string]", {"a tuple of 2 strings", [](const Json& v) -> std::optional<std::string> {
                                          if (!v.is_array()) return invalid_type(v, "a tuple of size 2");
                                          // The length is settled before the items, so [3] is
                                          // reported as invalid length 1, not as a wrong item
                                          // type.
                                          if (v.size() != 2) {
                                              return "invalid length " + std::to_string(v.size()) +
                                                     ", expected a tuple of size 2";
                                          }
                                          for (const auto& item : v) {
                                              if (!item.is_string()) return invalid_type(item, "a string");
                                          }
                                          return std::nullopt;
                                      }});
}

ArgType string_enum(std::string name, std::vector<std::string> values) {
    std::string listed;
    for (const auto& value : values) {
        listed += (listed.empty() ? "`" : ", `") + value + "`";
    }
    return typed(enum_typescript(values), {name, [values, listed](const Json& v) -> std::optional<std::string> {
                                               if (!v.is_string()) return invalid_type(v, "one of " + listed);
                                               const auto& text = v.get_ref<const std::string&>();
                                               // Matching is exact and case-sensitive, so A is an
                                               // unknown variant when only a is declared.
                                               if (std::ranges::find(values, text) != values.end()) return std::nullopt;
                                               return "unknown variant `" + text + "`, expected one of " + listed;
                                           }});
}

namespace {

// A null pointer means the key or position was absent, while a JSON null is a value. An optional
// field accepts both; a required one reports a missing field for the first and hands the second to
// its type, so a string refuses null and any_json_type() accepts it.
std::optional<std::string> check_field(const RecordField& field, const Json* value) {
    bool given = value != nullptr && !value->is_null();
    if (!given) {
        if (field.optional) return std::nullopt;
        if (value == nullptr) return "missing field `" + field.key + "`";
    }
    if (auto error = field.type.check(*value)) return "field `" + field.key + "`: " + *error;
    return std::nullopt;
}

// Tuple positions have no names, so an optional field keeps its place and adds null: a required
// string and an optional number give [string, number | null].
std::string tuple_typescript(const std::vector<RecordField>& fields) {
    std::string text;
    for (const auto& field : fields) {
        text += text.empty() ? "[" : ", ";
        text += field.type.typescript + (field.optional ? " | null" : "");
    }
    return text + "]";
}

// An object with the declared keys, or an array holding the values in
// declaration order with at least `shortest_array` of them.
ArgType record_of(std::string name, std::vector<RecordField> fields, std::size_t shortest_array,
                  std::string typescript) {
    auto expected = "struct " + name;
    return typed(std::move(typescript),
                 {expected, [expected, fields, shortest_array](const Json& v) -> std::optional<std::string> {
                      if (v.is_object()) {
                          // Fields are checked in declaration order, and undeclared keys are
                          // ignored.
                          for (const auto& field : fields) {
                              auto found = v.find(field.key);
                              if (auto error = check_field(field, found == v.end() ? nullptr : &*found)) {
                                  return error;
                              }
                          }
                          return std::nullopt;
                      }
                      if (v.is_array()) {
                          if (v.size() < shortest_array || v.size() > fields.size()) {
                              return "invalid length " + std::to_string(v.size()) + ", expected " + expected +
                                     " with " + std::to_string(fields.size()) + " elements";
                          }
                          for (std::size_t i = 0; i < fields.size(); ++i) {
                              // Positions past the end count as absent, which passes for optional
                              // fields. With an optional a before a required b, the array ["x"]
                              // meets the minimum length of one, fills a, and is refused with
                              // "missing field `b`".
                              if (auto error = check_field(fields[i], i < v.size() ? &v[i] : nullptr)) {
                                  return error;
                              }
                          }
                          return std::nullopt;
                      }
                      return invalid_type(v, expected);
                  }});
}

}  // namespace

// Trailing optional fields may be left out of the array form.
ArgType record(std::string name, std::vector<RecordField> fields) {
    // The count and the TypeScript text are both taken before fields is moved into record_of;
    // three fields with one optional give a minimum of 2.
    auto required =
        static_cast<std::size_t>(std::ranges::count_if(fields, [](const RecordField& f) { return !f.optional; }));
    auto typescript = record_typescript(fields);
    return record_of(std::move(name), std::move(fields), required, std::move(typescript));
}

// With the minimum equal to the field count, an optional value must be written as null in the
// array form rather than left out.
ArgType record_or_tuple(std::string name, std::vector<RecordField> fields) {
    auto typescript = record_typescript(fields) + " | " + tuple_typescript(fields);
    // Read into a variable first, because the order in which call arguments are evaluated is not
    // fixed and the move could empty fields before size() ran.
    auto size = fields.size();
    return record_of(std::move(name), std::move(fields), size, std::move(typescript));
}

ArgType either(std::string name, const ArgType& first, const ArgType& second) {
    auto check_first = first.check;
    auto check_second = second.check;
    return typed(first.typescript + " | " + second.typescript,
                 {name, [check_first, check_second](const Json& v) -> std::optional<std::string> {
                      auto error = check_first(v);
                      // The second check runs only when the first fails, and its own message is
                      // dropped.
                      if (!error || !check_second(v)) return std::nullopt;
                      return error;
                  }});
}

ArgType channel_type(std::string name) {
    auto expected = "a channel of " + name;
    ArgType type{expected, [expected](const Json& v) -> std::optional<std::string> {
                     if (!v.is_object()) return invalid_type(v, expected);
                     auto id = v.find(channel_key);
                     if (id == v.end()) return "missing field `" + std::string(channel_key) + "`";
                     // Accepts a non-negative id whether the JSON value is stored signed or
                     // unsigned: a parsed 7 is unsigned, while one built from a C++ int is signed.
                     if (!id->is_number_unsigned() && !(id->is_number_integer() && id->get<std::int64_t>() >= 0)) {
                         return "field `" + std::string(channel_key) + "`: " + invalid_type(*id, "u32");
                     }
                     return std::nullopt;
                 }};
    type.is_channel = true;
    type.typescript = "ShellChannel";
    return type;
}

}  // namespace plinthwick::ipc
