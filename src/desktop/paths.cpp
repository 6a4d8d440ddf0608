#include "desktop/paths.hpp"

#include <cstdlib>
#include <optional>
#include <string>

#include "common/utf8_text.hpp"

#ifndef PLINTHWICK_REPO_ROOT
#error "PLINTHWICK_REPO_ROOT must name the checkout (set by CMake)"
#endif

namespace plinthwick::desktop {
namespace {

std::optional<std::string> unicode_variable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || !unicode::is_valid_utf8(value)) return std::nullopt;
    return std::string{value};
}

}  // namespace

std::filesystem::path home_dir() {
    if (auto home = unicode_variable("HOME")) return *home;
    if (auto profile = unicode_variable("USERPROFILE")) return *profile;
    return ".";
}

std::filesystem::path repo_root() {
    return PLINTHWICK_REPO_ROOT;
}

}  // namespace plinthwick::desktop
