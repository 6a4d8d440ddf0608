#include "desktop/computer_name.hpp"

#include <unistd.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "common/utf8_text.hpp"

namespace plinthwick::desktop {
namespace {

constexpr const char* machine_info_file = "/etc/machine-info";

// The value of an environment-style assignment as systemd writes it:
// double quotes (with backslash escapes), single quotes (literal), or
// unquoted with backslash escapes.
std::string unquote_value(std::string_view raw) {
    std::string value;
    char open_quote = '\0';
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        const bool literal = open_quote == '\'';
        if (c == open_quote) {
            open_quote = '\0';
        } else if (!literal && c == '\\' && i + 1 < raw.size()) {
            value += raw[++i];
        } else if (open_quote == '\0' && (c == '"' || c == '\'')) {
            open_quote = c;
        } else {
            value += c;
        }
    }
    return value;
}

std::optional<std::string> non_blank(std::optional<std::string> candidate) {
    if (!candidate || !unicode::is_valid_utf8(*candidate)) return std::nullopt;
    const std::string_view trimmed = unicode::trim_unicode_space(*candidate);
    if (trimmed.empty()) return std::nullopt;
    return std::string{trimmed};
}

std::optional<std::string> read_machine_info() {
    std::ifstream file(machine_info_file);
    if (!file) return std::nullopt;
    const std::string contents{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    return pretty_host_name_from_machine_info(contents);
}

std::optional<std::string> read_environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string{value};
}

std::optional<std::string> read_host_name() {
    std::array<char, HOST_NAME_MAX + 1> buffer{};
    if (::gethostname(buffer.data(), buffer.size() - 1) != 0) return std::nullopt;
    return std::string{buffer.data()};
}

}  // namespace

std::optional<std::string> pretty_host_name_from_machine_info(std::string_view contents) {
    constexpr std::string_view key = "PRETTY_HOSTNAME=";
    std::optional<std::string> found;
    std::istringstream lines{std::string{contents}};
    for (std::string line; std::getline(lines, line);) {
        std::string_view view = unicode::trim_unicode_space(line);
        if (!view.starts_with(key)) continue;
        view.remove_prefix(key.size());
        found = unquote_value(view);  // a later assignment wins, as in a shell
    }
    return found;
}

ComputerNameSources system_computer_name_sources() {
    return {read_machine_info, read_environment, read_host_name};
}

std::string computer_name(const ComputerNameSources& sources) {
    if (auto name = non_blank(sources.pretty_host_name())) return *name;
    if (auto name = non_blank(sources.environment_variable("COMPUTERNAME"))) return *name;
    if (auto name = non_blank(sources.host_name())) return *name;
    if (auto name = non_blank(sources.environment_variable("HOSTNAME"))) return *name;
    return "Computer";
}

ipc::CommandResult desktop_computer_name() {
    return Json(computer_name(system_computer_name_sources()));
}

}  // namespace plinthwick::desktop
