// No-op round trips through the agent host client and the real host program,
// against a bare line echo through a Node.js child over a pipe.
//   build-dir/src/agent/plinthwick_agent_bench
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <memory>
#include <mutex>

#include "agent/pi_state.hpp"
#include "agent/tests/host_fixture.hpp"

using namespace plinthwick;
using namespace plinthwick::agent;

namespace {

// The order of members matters: the state is built from the fixture's places and sink, so the
// fixture must come first, and it is destroyed last.
struct HostUnderTest {
    test_support::HostFixture fixture;
    PiState state{fixture.places(), fixture.sink()};
};

HostUnderTest& host() {
    // Built on first use and shared by all benchmark threads and runs.
    static HostUnderTest instance;
    return instance;
}

void BM_HostPing(benchmark::State& state) {
    auto& under_test = host();
    // One ping before the loop keeps the host's start-up out of the measured time.
    if (state.thread_index() == 0 && !under_test.state.rpc_async({{"method", "ping"}})) {
        state.SkipWithError("host did not start");
    }
    for (auto _ : state) {
        auto reply = under_test.state.rpc_async({{"method", "ping"}});
        if (!reply) state.SkipWithError(reply.error().message.c_str());
    }
    state.SetItemsProcessed(state.iterations());
}
// Wall-clock time is used because the calling thread mostly waits for another process, which CPU
// time would not show.
BENCHMARK(BM_HostPing)->Threads(1)->Threads(16)->UseRealTime();

// The floor: one line out and one line back through a Node.js child.
struct EchoChild {
    env::Child child;
    // Held for a whole exchange, so threads take turns and none reads another's reply.
    std::mutex mutex;
    std::string buffered;

    EchoChild() {
        env::SpawnOptions options;
        options.argv = {PLINTHWICK_TEST_NODE, "-e",
                        "require('readline').createInterface({input: process.stdin})"
                        ".on('line', (l) => process.stdout.write(l + '\\n'))"};
        options.in = env::Stdio::pipe;
        options.out = env::Stdio::pipe;
        child = std::move(*env::spawn(options));
    }
    ~EchoChild() { env::kill_child_tree(child); }

    void round_trip(const std::string& line) {
        std::lock_guard lock(mutex);
        (void)!::write(child.in.get(), line.data(), line.size());
        char chunk[4096];
        // A pipe may deliver a line in pieces, so reading goes on until a newline has arrived.
        // Bytes after it stay buffered for the next call.
        while (buffered.find('\n') == std::string::npos) {
            ssize_t got = ::read(child.out.get(), chunk, sizeof chunk);
            if (got <= 0) return;
            buffered.append(chunk, static_cast<std::size_t>(got));
        }
        buffered.erase(0, buffered.find('\n') + 1);
    }
};

void BM_BarePipeEcho(benchmark::State& state) {
    static EchoChild echo;
    // The newline is required: the child answers only complete lines, and the read would otherwise
    // wait forever.
    const std::string line = "{\"id\":\"req-1\",\"method\":\"ping\"}\n";
    for (auto _ : state) echo.round_trip(line);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BarePipeEcho)->Threads(1)->Threads(16)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
