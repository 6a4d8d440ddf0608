/*
 * Filters messages by level and writes each as one line to standard error.
 */
#include "common/log.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace plinthwick::log {

std::optional<Level> parse_level(std::string_view name) {
    if (name == "error") return Level::error;
    if (name == "warn") return Level::warn;
    if (name == "info") return Level::info;
    if (name == "debug") return Level::debug;
    return std::nullopt;
}

Level threshold() {
    // Initialised once, even with several threads calling, so later changes to the variable have
    // no effect.
    static const Level level = [] {
        const char* name = std::getenv("PLINTHWICK_LOG");
        return parse_level(name ? name : "").value_or(Level::info);
    }();
    return level;
}

void write(Level level, std::string_view tag, std::string_view message) {
    // Levels compare in enum order, from error = 0 to debug = 3: with the threshold at info (2),
    // debug is dropped and warn (1) is written.
    if (level > threshold()) return;
    // One write per line, so lines of several threads do not interleave.
    std::string line = "[" + std::string(tag) + "] " + std::string(message) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace plinthwick::log
