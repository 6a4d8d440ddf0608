#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plinthwick::shell {

// Which shell operations a window may call depends on its label's group.
enum class WindowGroup { A, B, None };

// "main", "board-*" and "call-cameras" are group A, "desktop-avatar" group B,
// anything else is granted no shell operation.
WindowGroup group_of(std::string_view label);

struct Capability {
    std::string operation;   // the page's name, e.g. "window.setFocus"
    std::string facility;    // "window"
    std::string permission;  // the grant it needs, e.g. "set_focus"
    bool group_a = false;
    bool group_b = false;
};

// Every operation the page may name, with the grant it needs (134 grants;
// a few operations share one, e.g. the path shortcuts).
const std::vector<Capability>& capabilities();

const Capability* find_capability(std::string_view operation);

bool is_granted(const Capability& capability, std::string_view label);

}  // namespace plinthwick::shell
