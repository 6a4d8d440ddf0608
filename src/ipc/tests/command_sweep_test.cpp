// Every command of the standard table, called through the dispatcher with
// each required argument missing and with each argument (and each field
// inside a record argument) of a wrong type, must answer an invalid-arguments
// error without running its body, in whatever mode it runs, within a bound.
//
// What "wrong" means is read from the command's TypeScript declaration (the
// contract the pages are compiled against), not from the native checks under
// test: a value the declaration does not admit must be refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <chrono>
#include <future>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ipc/dispatcher.hpp"

namespace plinthwick::ipc {
namespace {

using namespace std::chrono_literals;

// Strips spaces only, not tabs or line breaks. The result is a view into the caller's text, so
// that text must outlive it.
std::string_view trim(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// Splits at `separator` where no bracket is open.
std::vector<std::string_view> split_top(std::string_view text, std::string_view separator) {
    // All bracket kinds share one depth counter. "{ a: string | null } | null" split at "|"
    // therefore gives two parts, because the first bar stands at depth 1.
    std::vector<std::string_view> parts;
    int depth = 0;
    bool quoted = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // A quote toggles the state, and nothing inside a string literal counts as a bracket or
        // separator, so the type "a|b" in quotes stays whole.
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (c == '{' || c == '[' || c == '<' || c == '(') ++depth;
        if (c == '}' || c == ']' || c == '>' || c == ')') --depth;
        if (depth == 0 && text.substr(i, separator.size()) == separator) {
            parts.push_back(trim(text.substr(start, i - start)));
            start = i + separator.size();
            // The loop's own ++i then lands exactly on `start`, the first character after the
            // separator.
            i = start - 1;
        }
    }
    // The rest is pushed even when empty, so the result has at least one part. Callers rely on
    // this when they read alternatives[0].
    parts.push_back(trim(text.substr(start)));
    return parts;
}

// The split guards against unions: "{ a: string } | { b: string }" also opens with "{" and closes
// with "}", but it has two top-level parts and is not one record.
bool wrapped(std::string_view text, std::string_view open, char close) {
    return text.starts_with(open) && text.ends_with(close) && split_top(text, "|").size() == 1;
}

// Key and type are copies, so a field does not depend on the declaration text it was parsed from.
struct Field {
    std::string key;
    std::string type;
    bool optional;
};

// "{ a: string; b?: number | null }" -> its fields.
std::vector<Field> object_fields(std::string_view text) {
    std::vector<Field> fields;
    for (auto part : split_top(trim(text.substr(1, text.size() - 2)), ";")) {
        // "{}" and a semicolon before the closing brace both produce an empty part, which is no
        // field.
        if (part.empty()) continue;
        // The first colon ends the key; later ones belong to the type. "a: { b: string }" gives
        // key "a" and type "{ b: string }".
        auto colon = part.find(':');
        auto key = trim(part.substr(0, colon));
        bool optional = key.ends_with('?');
        if (optional) key.remove_suffix(1);
        fields.push_back({std::string(key), std::string(trim(part.substr(colon + 1))), optional});
    }
    return fields;
}

// The element type of "T[]" or "Array<T>", or empty.
std::string_view element_of(std::string_view text) {
    if (wrapped(text, "Array<", '>')) return trim(text.substr(6, text.size() - 7));
    // Only the last "[]" is removed, so "string[][]" yields "string[]" and recursion handles the
    // rest. The split keeps "string | number[]" from being read as a list.
    if (text.ends_with("[]") && split_top(text, "|").size() == 1) return text.substr(0, text.size() - 2);
    return {};
}

// Whether a JSON value is of the declared TypeScript type.
bool admits(std::string_view type, const Json& value) {
    type = trim(type);
    auto alternatives = split_top(type, "|");
    if (alternatives.size() > 1) {
        // One matching alternative is enough. The split above is top-level only, so unions nested
        // in fields or items are met later, in the recursive calls.
        for (auto alternative : alternatives) {
            if (admits(alternative, value)) return true;
        }
        return false;
    }
    if (type == "unknown") return true;
    if (type == "null") return value.is_null();
    if (type == "string") return value.is_string();
    if (type == "number") return value.is_number();
    if (type == "boolean") return value.is_boolean();
    if (type.starts_with('"')) return value == Json(std::string(type.substr(1, type.size() - 2)));
    if (type == "ShellChannel") {
        return value.is_object() && value.contains(channel_key) && value[std::string(channel_key)].is_number_unsigned();
    }
    // The values of a Record are not examined: any object passes, whatever its type parameters
    // say.
    if (type.starts_with("Record<")) return value.is_object();
    // This must come before the tuple check: "[string, number][]" also begins with "[" and ends
    // with "]", and would be cut apart as a tuple. An empty array is admitted for any element
    // type.
    if (auto element = element_of(type); !element.empty()) {
        if (!value.is_array()) return false;
        for (const auto& item : value) {
            if (!admits(element, item)) return false;
        }
        return true;
    }
    if (wrapped(type, "[", ']')) {
        auto items = split_top(type.substr(1, type.size() - 2), ",");
        // A tuple has a fixed length, so for "[string, number]" both ["x"] and ["x", 1, 2] are
        // refused before any item is compared.
        if (!value.is_array() || value.size() != items.size()) return false;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (!admits(items[i], value[i])) return false;
        }
        return true;
    }
    if (wrapped(type, "{", '}')) {
        auto fields = object_fields(type);
        // A record may also come as the array of its values in declaration
        // order, trailing optional ones left out (the reader's array form).
        if (value.is_array()) {
            auto required = std::ranges::count_if(fields, [](const Field& field) { return !field.optional; });
            // For "{ a: string; b?: number }" one or two values are allowed: ["x"] and ["x", 1]
            // pass, [] and ["x", 1, 2] do not. The count is signed and the size unsigned, hence
            // std::cmp_less.
            if (std::cmp_less(value.size(), required) || value.size() > fields.size()) return false;
            for (std::size_t i = 0; i < value.size(); ++i) {
                if (!(fields[i].optional && value[i].is_null()) && !admits(fields[i].type, value[i])) return false;
            }
            return true;
        }
        if (!value.is_object()) return false;
        // The loop follows the declared fields, so extra keys in the value are ignored and do not
        // make it wrong.
        for (const auto& field : fields) {
            auto found = value.find(field.key);
            if (found == value.end() || found->is_null()) {
                if (!field.optional) return false;
                continue;
            }
            if (!admits(field.type, *found)) return false;
        }
        return true;
    }
    // A declaration form that the parser does not handle fails the test here, so a new kind of
    // type cannot drop out of the sweep unnoticed.
    ADD_FAILURE() << "the sweep does not know the declared type " << type;
    return false;
}

// A value of the declared type: the first alternative that is not null.
Json sample(std::string_view type) {
    type = trim(type);
    auto alternatives = split_top(type, "|");
    // "null | string" gives a string sample, as does "string | null". wrong_values picks its
    // alternative by the same rule; change both together, or the valid value and the type being
    // mutated no longer match.
    if (alternatives.size() > 1) return sample(alternatives[0] == "null" ? alternatives[1] : alternatives[0]);
    if (type == "string") return "x";
    if (type == "number") return 1;
    if (type == "boolean") return true;
    if (type == "unknown" || type == "null") return nullptr;
    if (type.starts_with('"')) return std::string(type.substr(1, type.size() - 2));
    if (type == "ShellChannel") return Json{{std::string(channel_key), 1}};
    if (type.starts_with("Record<")) return Json::object();
    // One item rather than none, because wrong_values needs an existing item to replace with a
    // wrong one.
    if (auto element = element_of(type); !element.empty()) return Json::array({sample(element)});
    if (wrapped(type, "[", ']')) {
        Json items = Json::array();
        for (auto item : split_top(type.substr(1, type.size() - 2), ",")) items.push_back(sample(item));
        return items;
    }
    Json object = Json::object();
    for (const auto& field : object_fields(type)) {
        // Optional fields are left out, so the sample is the smallest record of its type.
        // wrong_values adds such a field itself when it tests a wrong value for it.
        if (!field.optional) object[field.key] = sample(field.type);
    }
    return object;
}

// Values of every JSON kind, at the edges the native readers care about.
const std::vector<Json>& probes() {
    // Built once and shared by all the sweeps. The list need not suit a particular type, as
    // wrong_values drops the probes that the type admits.
    static const std::vector<Json> values = {
        nullptr,
        true,
        0,
        -1,
        1.5,
        70000,
        Json(18446744073709551615ull),
        "",
        "x",
        Json::array(),
        Json::array({1}),
        Json::object(),
        Json{{std::string(channel_key), "1"}},
        Json{{"x", 1}},
    };
    return values;
}

// `what` names the place and the bad value for failure messages. It grows outwards through the
// recursion: true in field b of field a reads ".a = .b = true".
struct Mutation {
    Json value;
    std::string what;
};

// Values of `type` wrong in one place: the value itself, a field of a record
// (missing or wrong) or an item of a list or tuple, to `depth` levels.
std::vector<Mutation> wrong_values(std::string_view type, const Json& valid, int depth = 3) {
    std::vector<Mutation> wrong;
    for (const auto& probe : probes()) {
        // For "string" this drops "" and "x" and keeps the other 12 of the 14 probes. For "number"
        // the five numeric probes are dropped, so -1 or 70000 is used only where no number
        // belongs.
        if (!admits(type, probe)) wrong.push_back({probe, probe.dump()});
    }
    // At depth 0 the value itself has still been probed; only the descent into its parts stops.
    // This bounds the number of calls for nested records.
    if (depth == 0) return wrong;
    type = trim(type);
    auto alternatives = split_top(type, "|");
    // `valid` was built by sample from this same alternative, so its shape fits `chosen`. The " |
    // null" that a caller appends for an optional argument does not change the choice.
    std::string_view chosen = alternatives[0] == "null" && alternatives.size() > 1 ? alternatives[1] : alternatives[0];
    if (wrapped(chosen, "{", '}') && valid.is_object()) {
        for (const auto& field : object_fields(chosen)) {
            if (!field.optional) {
                Json without = valid;
                without.erase(field.key);
                wrong.push_back({without, "without ." + field.key});
            }
            // The inner sample is made afresh instead of read from `valid`, where an optional
            // field is absent.
            for (auto& inner : wrong_values(field.type, sample(field.type), depth - 1)) {
                Json changed = valid;
                changed[field.key] = inner.value;
                // A value wrong for the field can still be right for the record. With "b?:
                // number", null is no number, yet { b: null } is admitted, so it must not be
                // expected to fail.
                if (!admits(type, changed)) wrong.push_back({changed, "." + field.key + " = " + inner.what});
            }
        }
    } else if (auto element = element_of(chosen); !element.empty() && valid.is_array() && !valid.empty()) {
        for (auto& inner : wrong_values(element, valid[0], depth - 1)) {
            Json changed = Json::array({inner.value});
            if (!admits(type, changed)) wrong.push_back({changed, "[0] = " + inner.what});
        }
    }
    return wrong;
}

// `answered` tells a timeout apart from a reply; while it is false, `result` holds nothing
// meaningful.
struct Outcome {
    bool answered = false;
    CommandResult result;
};

class CommandSweepTest : public ::testing::Test {
protected:
    CommandTable table = CommandTable::standard();
    TaskRuntime runtime{2};
    // Counts body runs per command. The counters are atomic because a body may run on a thread
    // other than the test's.
    std::map<std::string, std::atomic<int>> reached;

    void SetUp() override {
        for (const auto& command : table.commands()) reached[command.spec.name] = 0;
        for (const auto& command : table.commands()) {
            // A std::map does not move its nodes, so this pointer stays valid while further
            // counters are added.
            auto* counter = &reached[command.spec.name];
            // The stub takes the place of real work, so calling every command has no side effects.
            // Binding a name twice ends the process, so the table must arrive here without bodies.
            table.bind(command.spec.name, [counter](const CommandCall&) -> CommandResult {
                ++*counter;
                return Json(nullptr);
            });
        }
    }

    Outcome call(const std::string& name, Json args) {
        // Shared with the callback, because a reply may arrive after the wait below has given up
        // and this function has returned.
        auto promise = std::make_shared<std::promise<CommandResult>>();
        auto future = promise->get_future();
        auto replies = std::make_shared<std::atomic<int>>(0);
        Dispatcher dispatcher(table, runtime);
        bool known = dispatcher.dispatch(Invoke{name, std::move(args), "main", {}, [promise, replies](CommandResult r) {
                                                    // Only the first reply is stored. A second set_value
                                                    // on the same promise would throw inside the
                                                    // replying thread.
                                                    if ((*replies)++ == 0) promise->set_value(std::move(r));
                                                }});
        EXPECT_TRUE(known) << name;
        if (future.wait_for(5s) != std::future_status::ready) return {};
        return {true, future.get()};
    }

    static Json valid_arguments(const CommandSpec& spec) {
        Json args = Json::object();
        // Optional arguments are filled in too, unlike optional fields in sample, so each call
        // differs from a full one only in the argument under test.
        for (const auto& arg : spec.args) args[arg.key] = sample(arg.type.typescript);
        return args;
    }

    // The call must be refused as invalid arguments, its body never run.
    void expect_refused(const CommandSpec& spec, Json args, const std::string& what) {
        // The counter keeps running through the whole test, so the check compares against its
        // value before this call, not against zero.
        int before = reached[spec.name];
        auto outcome = call(spec.name, std::move(args));
        // A fatal assertion leaves only this helper. The calling sweep goes on with the next case.
        ASSERT_TRUE(outcome.answered) << spec.name << ' ' << what << ": no answer within 5 s";
        if (outcome.result) {
            ADD_FAILURE() << spec.name << ' ' << what << ": accepted";
        } else {
            EXPECT_EQ(outcome.result.error().code, ErrorCode::invalid_arguments) << spec.name << ' ' << what;
        }
        EXPECT_EQ(reached[spec.name], before) << spec.name << ' ' << what << ": the body ran";
    }
};

// The counterpart to the refusal sweeps: a dispatcher that refused everything would pass those,
// but not this. It also shows that the sample values are acceptable to the native readers.
TEST_F(CommandSweepTest, EveryCommandRunsWithArgumentsOfItsDeclaredTypes) {
    for (const auto& command : table.commands()) {
        const auto& spec = command.spec;
        auto outcome = call(spec.name, valid_arguments(spec));
        ASSERT_TRUE(outcome.answered) << spec.name << ": no answer within 5 s";
        EXPECT_TRUE(outcome.result) << spec.name << " refused " << valid_arguments(spec).dump() << ": "
                                    << (outcome.result ? "" : outcome.result.error().message);
    }
}

TEST_F(CommandSweepTest, EveryMissingRequiredArgumentIsRefused) {
    int swept = 0;
    for (const auto& command : table.commands()) {
        const auto& spec = command.spec;
        for (const auto& arg : spec.args) {
            // Leaving out an optional argument is legal, so there is nothing to refuse.
            if (arg.optional) continue;
            Json args = valid_arguments(spec);
            args.erase(arg.key);
            expect_refused(spec, std::move(args), "without " + arg.key);
            ++swept;
        }
        // With no required argument an empty object is a valid call, so these two extra calls are
        // made only when at least one is required. They are not included in `swept`.
        if (std::any_of(spec.args.begin(), spec.args.end(), [](const ArgSpec& arg) { return !arg.optional; })) {
            expect_refused(spec, Json::object(), "without arguments");
            expect_refused(spec, Json("x"), "with a string for its arguments");
        }
    }
    std::printf("missing arguments: %d calls over %zu commands\n", swept, table.size());
}

TEST_F(CommandSweepTest, EveryArgumentOfAWrongTypeIsRefused) {
    int swept = 0;
    for (const auto& command : table.commands()) {
        const auto& spec = command.spec;
        for (const auto& arg : spec.args) {
            // an optional argument may also be null: that means "not given"
            std::string declared = arg.type.typescript + (arg.optional ? " | null" : "");
            // The wrong values are judged against the type with null added, but the valid one is
            // sampled from the plain type, so it is a real value and not null.
            for (auto& wrong : wrong_values(declared, sample(arg.type.typescript))) {
                Json args = valid_arguments(spec);
                args[arg.key] = wrong.value;
                expect_refused(spec, std::move(args), arg.key + " = " + wrong.what);
                ++swept;
            }
        }
    }
    std::printf("wrong types: %d calls over %zu commands\n", swept, table.size());
}

}  // namespace
}  // namespace plinthwick::ipc
