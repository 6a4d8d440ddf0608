#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/event_sink.hpp"

namespace plinthwick::env {

// Progress of a tool installation, sent to every window as the event
// "desktop-env-log" {tool, line}.
class InstallLog {
public:
    explicit InstallLog(EventSink& sink) : sink_(sink) {}

    // The line trimmed at both ends; an empty result is not sent.
    void line(std::string_view tool, std::string_view raw) const;

private:
    EventSink& sink_;
};

struct RunFailure {
    std::string text;
    // Set when the program ran and ended unsuccessfully (1 for a signal).
    std::optional<int> exit_code;
};

// Logs the command line, runs the program with both outputs piped and every
// line of each sent to the log while it runs (the two streams can
// interleave, each line intact), and waits for it. The failure texts:
// "Impossibile avviare <program>: <error>", "Installazione interrotta:
// <error>", "Installazione non riuscita (codice <n>)." (1 for a signal).
std::expected<void, RunFailure> run_logged(const InstallLog& log, std::string_view tool,
                                           const std::filesystem::path& program, const std::vector<std::string>& args);

}  // namespace plinthwick::env
