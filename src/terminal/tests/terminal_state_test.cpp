#include "terminal/terminal_state.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <regex>
#include <thread>
#include <vector>

#include "common/event_names.hpp"

namespace plinthwick::terminal {
namespace {

using namespace std::chrono_literals;

// Standard base64 back to bytes; the test trusts its input.
std::string decode_base64(const std::string& text) {
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    std::uint32_t group = 0;
    int bits = 0;
    for (const char digit : text) {
        if (digit == '=') break;
        group = group << 6 | static_cast<std::uint32_t>(alphabet.find(digit));
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<char>(group >> bits & 0xFF));
        }
    }
    return bytes;
}

class RecordingSink : public EventSink {
public:
    void emit_all(std::string_view event, const Json& payload) override {
        std::lock_guard lock(mutex_);
        events_.emplace_back(std::string(event), payload);
        arrived_.notify_all();
    }
    // Output comes written by hand: it must be JSON of exactly {id, bytes}.
    void emit_all_json(std::string_view event, std::string payload_json) override {
        const Json payload = Json::parse(payload_json);
        EXPECT_EQ(event, events::terminal_data);
        EXPECT_EQ(payload.size(), 2u) << payload_json;
        std::lock_guard lock(mutex_);
        output_.emplace_back(payload.at("id").get<std::string>(), decode_base64(payload.at("bytes")));
        arrived_.notify_all();
    }
    void emit_to(std::string_view, std::string_view event, const Json& payload) override { emit_all(event, payload); }

    // Every output byte of the session so far, joined.
    std::string output(const std::string& id) {
        std::lock_guard lock(mutex_);
        return output_locked(id);
    }
    bool wait_output(const std::string& id, const std::string& text) {
        return wait_until(id, [&](const std::string& output) { return output.find(text) != std::string::npos; });
    }
    bool wait_until(const std::string& id, const std::function<bool(const std::string&)>& done) {
        std::unique_lock lock(mutex_);
        return arrived_.wait_for(lock, 30s, [&] { return done(output_locked(id)); });
    }
    std::optional<Json> wait_exit(const std::string& id) {
        std::unique_lock lock(mutex_);
        std::optional<Json> code;
        arrived_.wait_for(lock, 30s, [&] {
            for (const auto& [name, payload] : events_) {
                if (name == events::terminal_exit && payload["id"] == id) code = payload["code"];
            }
            return code.has_value();
        });
        return code;
    }

private:
    std::string output_locked(const std::string& id) {
        std::string bytes;
        for (const auto& [session, chunk] : output_) {
            if (session == id) bytes += chunk;
        }
        return bytes;
    }

    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<std::pair<std::string, Json>> events_;
    std::vector<std::pair<std::string, std::string>> output_;
};

class TerminalStateTest : public testing::Test {
protected:
    TerminalState& state_running(ShellCommand shell, std::chrono::milliseconds page_stall_limit = 5s) {
        TerminalOptions options{.home = std::filesystem::temp_directory_path(),
                                .base_path = [] { return std::string("/usr/bin:/bin"); },
                                .shell = [shell] { return shell; },
                                .kill_grace = 200ms,
                                .page_stall_limit = page_stall_limit};
        state_.emplace(sink_, std::move(options));
        return *state_;
    }
    std::string open(TerminalState& state, TerminalSize size = {80, 24}) {
        auto id = state.open(size);
        EXPECT_TRUE(id.has_value()) << (id ? "" : id.error().message);
        return id.value_or("");
    }

    std::shared_ptr<RecordingSink> sink_ = std::make_shared<RecordingSink>();
    std::optional<TerminalState> state_;
};

const ShellCommand interactive_sh{"/bin/sh", {}};

TEST_F(TerminalStateTest, RunsTypedCommandsInTheTerminalEnvironment) {
    auto& state = state_running(interactive_sh);
    const auto id = open(state);
    ASSERT_TRUE(state.write(id, "echo $((6*7)) $TERM_PROGRAM $TERM; pwd\r"));
    EXPECT_TRUE(sink_->wait_output(id, "42 Plinthwick xterm-256color"));
    EXPECT_TRUE(sink_->wait_output(id, std::filesystem::temp_directory_path().string()));
    state.close(id);
    EXPECT_TRUE(sink_->wait_exit(id));
}

TEST_F(TerminalStateTest, ResizeReachesTheShellWithTheSmallestSizeKept) {
    auto& state = state_running(interactive_sh);
    const auto id = open(state, {0, 0});
    ASSERT_TRUE(state.write(id, "stty size\r"));
    EXPECT_TRUE(sink_->wait_output(id, "2 10"));
    ASSERT_TRUE(state.resize(id, {123, 45}));
    ASSERT_TRUE(state.write(id, "stty size\r"));
    EXPECT_TRUE(sink_->wait_output(id, "45 123"));
    state.close(id);
}

TEST_F(TerminalStateTest, ReportsTheExitCodeAfterTheLastOutputAndThenRefusesInput) {
    auto& state = state_running({"/bin/sh", {"-c", "echo bye; exit 3"}});
    const auto id = open(state);
    EXPECT_EQ(sink_->wait_exit(id), Json(3));
    EXPECT_NE(sink_->output(id).find("bye"), std::string::npos);
    EXPECT_EQ(state.write(id, "x"), std::unexpected(ipc::CommandError("Terminale chiuso")));
    EXPECT_TRUE(state.resize(id, {80, 24}));
    state.close(id);
}

TEST_F(TerminalStateTest, CloseKillsAShellThatIgnoresTheHangUp) {
    auto& state = state_running({"/bin/sh", {"-c", "trap '' HUP; echo ready; while :; do sleep 1; done"}});
    const auto id = open(state);
    ASSERT_TRUE(sink_->wait_output(id, "ready"));
    state.close(id);
    EXPECT_EQ(sink_->wait_exit(id), Json(128 + SIGKILL));
    EXPECT_EQ(state.write(id, "x"), std::unexpected(ipc::CommandError("Terminale chiuso")));
}

// The foreground job has a process group of its own (job control), which the
// shell's hang-up does not reach when the job ignores it.
TEST_F(TerminalStateTest, CloseKillsTheForegroundJob) {
    auto& state = state_running(interactive_sh);
    const auto id = open(state);
    ASSERT_TRUE(state.write(id, "sh -c 'trap \"\" HUP; printf \"job:%d.\" $$; exec sleep 300'\r"));
    // The typed line is echoed too: only the job's own output has digits there.
    const std::regex printed("job:([0-9]+)\\.");
    std::string seen;
    std::smatch match;
    ASSERT_TRUE(sink_->wait_until(id, [&](const std::string& output) {
        seen = output;
        return std::regex_search(seen, match, printed);
    }));
    const pid_t job = std::stoi(match[1].str());
    state.close(id);
    ASSERT_TRUE(sink_->wait_exit(id));
    bool gone = false;
    for (int attempt = 0; attempt < 200 && !gone; ++attempt) {
        gone = kill(job, 0) != 0;
        if (!gone) std::this_thread::sleep_for(20ms);
    }
    EXPECT_TRUE(gone);
}

TEST_F(TerminalStateTest, CloseAllEndsEveryShell) {
    auto& state = state_running(interactive_sh);
    const auto first = open(state);
    const auto second = open(state);
    EXPECT_NE(first, second);
    state.close_all();
    EXPECT_TRUE(sink_->wait_exit(first));
    EXPECT_TRUE(sink_->wait_exit(second));
}

// The page's terminal decodes the text: bytes reach it exactly as the shell
// wrote them, a character cut between two writes and a byte that is no UTF-8
// at all included.
TEST_F(TerminalStateTest, DeliversTheBytesAsTheShellWroteThem) {
    auto& state = state_running(
        {"/bin/sh", {"-c", "printf 'a\\377'; sleep 0.3; printf '\\342'; sleep 0.3; printf '\\202\\254\\n'"}});
    const auto id = open(state);
    ASSERT_TRUE(sink_->wait_exit(id));
    EXPECT_EQ(sink_->output(id), "a\xFF\xE2\x82\xAC\r\n");
}

// A page that falls behind holds the shell back: reading stops a little past
// the two million bytes it may have undrawn, and goes on as the page
// reports what it has drawn.
TEST_F(TerminalStateTest, PacesOutputToWhatThePageReportsDrawn) {
    constexpr std::size_t window = 2 * 1024 * 1024;
    auto& state = state_running({"/bin/sh", {"-c", "head -c 6000000 /dev/zero | tr '\\0' a; echo; echo END"}}, 60s);
    const auto id = open(state);
    ASSERT_TRUE(sink_->wait_until(id, [&](const std::string& output) { return output.size() > window; }));
    std::this_thread::sleep_for(300ms);
    const std::size_t held = sink_->output(id).size();
    EXPECT_LT(held, 2 * window);
    EXPECT_EQ(sink_->output(id).size(), held);

    std::size_t reported = 0;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (sink_->output(id).find("END") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        const std::size_t shown = sink_->output(id).size();
        state.acknowledge(id, shown - reported);
        reported = shown;
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_NE(sink_->output(id).find("END"), std::string::npos);
    EXPECT_EQ(sink_->wait_exit(id), Json(0));
}

// A page far behind is jumped forward: a flood of twice the pacing window
// that it never reports drawn does not hold the shell back, and the flood's
// last screen reaches it, as the shell's own lines or as a repaint of the
// screen (its lines with the cursor moves and line clears between them).
TEST_F(TerminalStateTest, APageThatFallsBehindIsJumpedToTheFloodsEnd) {
    auto& state = state_running({"/bin/sh", {"-c", "seq 1 600000; echo END"}}, 60s);
    const auto id = open(state);
    ASSERT_EQ(sink_->wait_exit(id), Json(0));
    const std::string output = sink_->output(id);
    const std::string last_screen = output.substr(output.size() > 4096 ? output.size() - 4096 : 0);
    const std::string text = std::regex_replace(last_screen, std::regex("\x1b\\[[0-9;]*[A-Za-z]"), "");
    EXPECT_NE(text.find("599999\r\n600000\r\nEND"), std::string::npos) << text;
}

// During a flood the terminal still takes typed input and resizes, with a
// page that draws all it is sent.
TEST_F(TerminalStateTest, InputAndResizeReachTheTerminalDuringAFlood) {
    auto& state = state_running({"/bin/sh", {"-c", "seq 1 100000000 & read line; kill $!; wait; echo \"got:$line\""}});
    const auto id = open(state);
    std::atomic<bool> drawing = true;
    std::thread page([&] {
        std::size_t reported = 0;
        while (drawing) {
            const std::size_t shown = sink_->output(id).size();
            state.acknowledge(id, shown - reported);
            reported = shown;
            std::this_thread::sleep_for(5ms);
        }
    });
    EXPECT_TRUE(sink_->wait_until(id, [](const std::string& output) { return output.size() > 1'000'000; }));
    EXPECT_TRUE(state.resize(id, {100, 30}));
    EXPECT_TRUE(state.write(id, "hello\r"));
    EXPECT_TRUE(sink_->wait_output(id, "got:hello"));
    EXPECT_EQ(sink_->wait_exit(id), Json(0));
    drawing = false;
    page.join();
}

TEST_F(TerminalStateTest, AShellThatCannotStartIsReportedAndTakesNoId) {
    auto& state = state_running({"/no/such/shell", {"-l"}});
    EXPECT_EQ(state.open({80, 24}),
              std::unexpected(ipc::CommandError("Impossibile avviare /no/such/shell: No such file or directory")));
}

}  // namespace
}  // namespace plinthwick::terminal
