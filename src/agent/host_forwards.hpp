#pragma once

// The commands the agent host answers: for each, the host's method name and
// the argument keys passed on. The same table names the methods of the
// browser road ("/__pi"), where a page reaches the host without the desktop,
// so the web side takes its method names from here too (through the
// generated command contract).
#include <span>
#include <string_view>
#include <vector>

namespace plinthwick::agent {

enum class HostRoad {
    // Sent to the local host as {"method", ...keys}, each key filled as its
    // entry says when not given.
    local,
    // The same, sent to the kind of host that ran the session's latest
    // prompt (keys start with "sessionKey").
    session,
    // The desktop's body builds the request itself (session_commands.hpp);
    // only the method name is taken from here.
    own_body,
    // The call's "input" object is the request, with "method" set (an
    // "method" it holds is replaced); null stands for an empty object, any
    // other value is refused and nothing is sent.
    input_object,
};

// What a key carries when the call left it out or gave null; a given value
// travels as it came, except dependency lists, which are rewritten.
enum class KeyFill {
    null,
    false_flag,
    // [] when not given; each TaskDependencySource, whether the page wrote it
    // as an object or as [branch, headCommit], as {"branch", "headCommit"}.
    dependency_sources,
};

struct HostKey {
    std::string_view name;
    KeyFill fill = KeyFill::null;

    constexpr HostKey(const char* key) : name(key) {}
    constexpr HostKey(std::string_view key, KeyFill how) : name(key), fill(how) {}
};

struct HostForward {
    std::string_view command;
    std::string_view method;
    // Every one of them is in the request, given or not.
    std::vector<HostKey> keys;
    HostRoad road;
    // Whether a page outside the desktop sends it to the browser road; the
    // rest answer fixed values in a browser.
    bool in_browser;
};

std::span<const HostForward> host_forwards();

// The entry of `command`; a name not in the table is a programming error
// that ends the process with a message naming it.
const HostForward& host_forward(std::string_view command);

}  // namespace plinthwick::agent
