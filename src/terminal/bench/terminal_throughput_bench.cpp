// Bytes per second of `cat` of a 50 MB file through a terminal session (the
// reader thread and one event per delivery of bytes, written as the shell
// sends it to a page) against a bare loop reading the same
// command's output from a pseudo-terminal. The ratio is the first divided by
// the second.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>

#include "common/event_names.hpp"
#include "terminal/pty.hpp"
#include "terminal/terminal_state.hpp"

namespace {

using namespace plinthwick;
using namespace plinthwick::terminal;

constexpr std::size_t file_size = 50u * 1024 * 1024;

std::filesystem::path text_file() {
    static const auto path = [] {
        auto file = std::filesystem::temp_directory_path() / ("plinthwick-terminal-bench-" + std::to_string(getpid()));
        std::ofstream out(file, std::ios::binary);
        const std::string line = "0123456789 abcdefghijklmnopqrstuvwxyz àèìòù €\n";
        for (std::size_t written = 0; written < file_size; written += line.size()) out << line;
        return file;
    }();
    return path;
}

class CountingSink : public EventSink {
public:
    void emit_all(std::string_view event, const Json& payload) override {
        std::lock_guard lock(mutex_);
        if (event == events::terminal_exit) {
            ended_ = true;
            done_.notify_all();
            return;
        }
    }
    // Output events: drawn at once, as a page that keeps up would report
    // them. The payload is {"id":"…","bytes":"…"}; it is not parsed, as the
    // shell does not parse it either.
    void emit_all_json(std::string_view, std::string payload_json) override {
        const std::size_t id_start = payload_json.find(':') + 2;
        const std::string id = payload_json.substr(id_start, payload_json.find('"', id_start) - id_start);
        std::lock_guard lock(mutex_);
        if (shown_) shown_(id, payload_json.size() / 4 * 3);
    }
    void on_shown(std::function<void(const std::string&, std::size_t)> shown) { shown_ = std::move(shown); }
    void emit_to(std::string_view, std::string_view, const Json&) override {}
    void wait_end() {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return ended_; });
        ended_ = false;
    }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    std::function<void(const std::string&, std::size_t)> shown_;
    bool ended_ = false;
};

void BM_TerminalSessionCat(benchmark::State& state) {
    auto sink = std::make_shared<CountingSink>();
    const std::string file = text_file().string();
    TerminalState terminals(sink, {.home = std::filesystem::temp_directory_path(),
                                   .base_path = [] { return std::string("/usr/bin:/bin"); },
                                   .shell =
                                       [file] {
                                           return ShellCommand{"/bin/cat", {file}};
                                       }});
    sink->on_shown([&terminals](const std::string& id, std::size_t units) { terminals.acknowledge(id, units); });
    for (auto _ : state) {
        if (!terminals.open({200, 50})) state.SkipWithError("open failed");
        sink->wait_end();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file_size));
}

void BM_BarePtyCat(benchmark::State& state) {
    const std::string file = text_file().string();
    for (auto _ : state) {
        auto pty = open_pty({200, 50});
        if (!pty) state.SkipWithError("open failed");
        auto pid = spawn_on_pty(*pty, {"/bin/cat", {file}, {}, std::filesystem::temp_directory_path()});
        if (!pid) state.SkipWithError("spawn failed");
        ShellProcess process(*pid);
        char buffer[8192];
        for (;;) {
            pollfd ready{pty->master.get(), POLLIN, 0};
            poll(&ready, 1, -1);
            auto got = read_some(pty->master.get(), buffer);
            if (!got && got.error() == EAGAIN) continue;
            if (!got || *got == 0) break;
            benchmark::DoNotOptimize(buffer);
        }
        (void)process.wait();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file_size));
}

BENCHMARK(BM_TerminalSessionCat)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BarePtyCat)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove(text_file());
}
