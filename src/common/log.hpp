#pragma once

// The native side's diagnostic lines on standard error: "[tag] message".
// PLINTHWICK_LOG (error, warn, info or debug; info when unset or unknown)
// sets the least severe level that is written.
#include <optional>
#include <string_view>

namespace plinthwick::log {

enum class Level { error, warn, info, debug };

std::optional<Level> parse_level(std::string_view name);

// The level read from the environment on first use.
Level threshold();

void write(Level level, std::string_view tag, std::string_view message);

inline void error(std::string_view tag, std::string_view message) {
    write(Level::error, tag, message);
}
inline void warn(std::string_view tag, std::string_view message) {
    write(Level::warn, tag, message);
}
inline void info(std::string_view tag, std::string_view message) {
    write(Level::info, tag, message);
}
inline void debug(std::string_view tag, std::string_view message) {
    write(Level::debug, tag, message);
}

}  // namespace plinthwick::log
