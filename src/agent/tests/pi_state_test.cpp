#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <set>
#include <thread>

#include "agent/orphan_reaper.hpp"
#include "host_fixture.hpp"

using namespace plinthwick;
using namespace plinthwick::agent;
using namespace std::chrono_literals;
using test_support::HostFixture;

namespace {

// Takes the last entry of the record as the latest launch, so two calls around a request tell
// whether the host was replaced. An empty record gives 0.
pid_t newest_host(const env::Places& places) {
    auto hosts = read_launched_hosts(places);
    return hosts.empty() ? 0 : hosts.back().pid;
}

Json scripted(const Json& turns) {
    return Json{{"scripted", {{"turns", turns}}}};
}

}  // namespace

TEST(RequestLine, IsCompactSortedAndEndsWithOneNewline) {
    // The keys are given out of order on purpose. The line sorts them at both depths by byte
    // value, which puts "Z" before "z".
    Json payload = {{"sessionKey", "s"},
                    {"method", "abort"},
                    {"id", "mine"},
                    {"nested", {{"b", 1}, {"a", {{"z", true}, {"Z", false}}}}}};
    // Assigning to a key that is already there replaces "mine", so the line carries a single id.
    payload["id"] = "req-7";
    EXPECT_EQ(request_line(payload),
              "{\"id\":\"req-7\",\"method\":\"abort\",\"nested\":{\"a\":{\"Z\":false,\"z\":true},"
              "\"b\":1},\"sessionKey\":\"s\"}\n");
}

TEST(PiState, NumbersRequestsAcrossBothKinds) {
    HostFixture fixture;
    fixture.use_stand_in_host(test_support::stand_in_host);
    PiState state(fixture.places(), fixture.sink());
    // The caller's own id is dropped for req-1. The counter is shared by the local and the remote
    // host, so the second request is req-2 although it is the first one its host sees.
    auto first = state.rpc_async_to({{"method", "echo"}, {"id", "caller"}}, HostKind::local);
    auto second = state.rpc_async_to({{"method", "echo"}}, HostKind::remote);
    ASSERT_TRUE(first) << first.error();
    ASSERT_TRUE(second) << second.error();
    EXPECT_EQ((*first)["line"], "{\"id\":\"req-1\",\"method\":\"echo\"}");
    EXPECT_EQ((*first)["remote"], nullptr);
    EXPECT_EQ((*second)["line"], "{\"id\":\"req-2\",\"method\":\"echo\"}");
    EXPECT_EQ((*second)["remote"], "1");
}

TEST(PiState, ReadsEveryReplyShapeAndSkipsNoise) {
    HostFixture fixture;
    fixture.use_stand_in_host(test_support::stand_in_host);
    PiState state(fixture.places(), fixture.sink());
    struct Case {
        const char* method;
        Reply expected;
    };
    // A success may carry null, and a failure may come with a default text or with an empty one,
    // which stays empty instead of being replaced by the default.
    const Case cases[] = {
        {"bare", Json(nullptr)},
        {"failBare", std::unexpected(std::string{"Errore dell\u2019agente"})},
        {"failEmpty", std::unexpected(std::string{})},
        {"textSuccess", Json(7)},
        {"noise", Json("after noise")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(state.rpc_async({{"method", c.method}}), c.expected) << c.method;
    }
    auto events = fixture.sink().events();
    // The sink gathers events over all five calls, so exactly two may be there: one with a null
    // payload and one whose text was decoded to a single accented letter.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].first, "pi-event");
    EXPECT_EQ(events[0].second, nullptr);
    EXPECT_EQ(events[1].second["text"], "\u00e8");
    // The bad bytes did not stop the reader: the same host still answers.
    pid_t host = newest_host(fixture.places());
    EXPECT_TRUE(state.rpc_async({{"method", "bare"}}));
    EXPECT_EQ(newest_host(fixture.places()), host);
}

TEST(PiState, ReportsACrashWithTheLogSummaryAndRestarts) {
    HostFixture fixture;
    fixture.use_stand_in_host(test_support::stand_in_host);
    PiState state(fixture.places(), fixture.sink());
    ASSERT_TRUE(state.rpc_async({{"method", "bare"}}));
    pid_t crashed = newest_host(fixture.places());
    // The caller gets a transport error, not a plain text one, with the summary of the host's log
    // on the line below the fixed message.
    EXPECT_EQ(state.rpc_async({{"method", "crash"}}),
              Reply(std::unexpected(
                  ipc::CommandError(ipc::ErrorCode::transport, "Connessione agli agenti interrotta\nError: boom"))));
    EXPECT_TRUE(state.rpc_async({{"method", "bare"}}));
    // A different pid proves that the request above was answered by a freshly launched host.
    EXPECT_NE(newest_host(fixture.places()), crashed);
}

// The turn speaks before it sleeps, so a text_delta event proves that the prompt has reached the
// host and is still open. The tests below wait for that event before they stop the host.
const Json slow_script =
    scripted(Json::array({{{"match", "slow"}, {"steps", Json::array({{{"say", "inizio"}}, {{"sleep", 20000}}})}}}));

TEST(PiState, FailsEveryWaitingRequestWhenTheHostIsKilled) {
    HostFixture fixture(slow_script);
    PiState state(fixture.places(), fixture.sink());
    std::vector<std::thread> callers;
    // Sized before the threads start, so the vector never reallocates under them. Each thread
    // writes its own slot and the slots are read after the joins, which is why no lock is needed.
    std::vector<Reply> replies(3);
    for (int i = 0; i < 3; ++i) {
        callers.emplace_back([&, i] {
            replies[i] =
                state.rpc_async({{"method", "prompt"}, {"sessionKey", "k" + std::to_string(i)}, {"message", "slow"}});
        });
    }
    // All three prompts must be in flight before the kill. One sent afterwards would reach a new
    // host and wait out the long sleep instead of failing.
    for (int i = 0; i < 3; ++i) {
        std::string key = "k" + std::to_string(i);
        ASSERT_TRUE(fixture.sink().wait_for([&](const Json& event) {
            return event.value("sessionKey", "") == key && event.value("type", "") == "text_delta";
        }));
    }
    pid_t killed = newest_host(fixture.places());
    // The signal goes straight to the process, so PiState can learn of the loss only from the
    // host's end, not from a call of its own.
    ASSERT_EQ(::kill(killed, SIGKILL), 0);
    for (auto& caller : callers) caller.join();
    for (const auto& reply : replies) {
        // This host logged nothing worth keeping, so the fixed message stands without a summary
        // line.
        EXPECT_EQ(
            reply,
            Reply(std::unexpected(ipc::CommandError(ipc::ErrorCode::transport, "Connessione agli agenti interrotta"))));
    }
    EXPECT_EQ(state.rpc_async({{"method", "ping"}}), Reply(Json{{"pong", true}}));
    EXPECT_NE(newest_host(fixture.places()), killed);
}

TEST(PiState, KeepsRepliesApartUnderConcurrentCallers) {
    HostFixture fixture;
    PiState state(fixture.places(), fixture.sink());
    constexpr int callers = 16;
    constexpr int rounds = 20;
    std::atomic<int> matched{0};
    std::vector<std::thread> threads;
    for (int c = 0; c < callers; ++c) {
        threads.emplace_back([&, c] {
            for (int r = 0; r < rounds; ++r) {
                // The marker differs for each caller and round, such as "c3-7", and comes back
                // inside the reply text. A reply handed to the wrong caller therefore cannot
                // match.
                std::string marker = "c" + std::to_string(c) + "-" + std::to_string(r);
                auto reply = state.rpc_async({{"method", "prompt"}, {"sessionKey", marker}, {"message", marker}});
                if (reply && (*reply)["text"] == "Ricevuto: " + marker) ++matched;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    // 16 callers times 20 rounds make 320 replies; a failed or swapped one lowers the count.
    EXPECT_EQ(matched.load(), callers * rounds);
    // One host served them all.
    EXPECT_EQ(read_launched_hosts(fixture.places()).size(), 1u);
}

TEST(PiState, GivesConcurrentRequestsDistinctConsecutiveIds) {
    HostFixture fixture;
    fixture.use_stand_in_host(test_support::stand_in_host);
    PiState state(fixture.places(), fixture.sink());
    constexpr int callers = 16;
    constexpr int rounds = 10;
    std::mutex mutex;
    std::set<std::string> ids;
    std::vector<std::thread> threads;
    for (int c = 0; c < callers; ++c) {
        threads.emplace_back([&] {
            for (int r = 0; r < rounds; ++r) {
                auto reply = state.rpc_async({{"method", "echo"}});
                // Failures are not reported here, but a lost reply leaves its id out of the set
                // and the final comparison fails.
                if (!reply) continue;
                std::lock_guard lock(mutex);
                // The echoed line is JSON text held in a string of the reply, so it has to be
                // parsed a second time to reach the id.
                ids.insert(Json::parse((*reply)["line"].get<std::string>())["id"].get<std::string>());
            }
        });
    }
    for (auto& thread : threads) thread.join();
    // Expects req-1 to req-160. Comparing sets ignores the arrival order, yet a duplicated id
    // shows up because it leaves fewer than 160 entries.
    std::set<std::string> expected;
    for (int n = 1; n <= callers * rounds; ++n) expected.insert("req-" + std::to_string(n));
    EXPECT_EQ(ids, expected);
}

TEST(PiState, DeliversSessionEventsToTheSink) {
    HostFixture fixture;
    PiState state(fixture.places(), fixture.sink());
    auto reply = state.rpc_async({{"method", "prompt"}, {"sessionKey", "e-1"}, {"message", "ciao"}});
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_EQ(*reply, (Json{{"ok", true}, {"text", "Ricevuto: ciao"}}));
    std::vector<std::string> types;
    for (const auto& [name, payload] : fixture.sink().events()) {
        EXPECT_EQ(name, "pi-event");
        EXPECT_EQ(payload["sessionKey"], "e-1");
        types.push_back(payload["type"]);
    }
    // The sink is read without waiting, so this also requires the seven events to be delivered, in
    // this order, before rpc_async returns.
    EXPECT_EQ(types, (std::vector<std::string>{"start", "provider_started", "message_start", "text_delta", "final",
                                               "cli_latency", "done"}));
}

TEST(PiState, StopHostEndsWaitingRequestsAndRestartsOnDemand) {
    HostFixture fixture(slow_script);
    PiState state(fixture.places(), fixture.sink());
    Reply waiting;
    std::thread caller([&] {
        waiting = state.rpc_async({{"method", "prompt"}, {"sessionKey", "s"}, {"message", "slow"}});
    });
    // Without this wait stop_host could run before the prompt was sent, and the prompt would then
    // start a host of its own.
    ASSERT_TRUE(fixture.sink().wait_for([](const Json& e) { return e.value("type", "") == "text_delta"; }));
    state.stop_host();
    caller.join();
    ASSERT_FALSE(waiting);
    // Only the start is compared, since the stopped host may have logged lines that are appended
    // as a summary.
    EXPECT_TRUE(waiting.error().message.starts_with("Connessione agli agenti interrotta"));
    EXPECT_TRUE(state.rpc_async({{"method", "ping"}}));
}

TEST(PiState, QuitKillsTheHostGroup) {
    HostFixture fixture;
    PiState state(fixture.places(), fixture.sink());
    ASSERT_TRUE(state.rpc_async({{"method", "ping"}}));
    pid_t host = newest_host(fixture.places());
    state.quit_hosts();
    // There is no retry loop here: the process must already be gone when quit_hosts returns.
    EXPECT_FALSE(read_process(host).has_value());
}

TEST(PiState, ExplainsWhyAHostCannotStart) {
    HostFixture fixture;
    auto places = fixture.places();
    // Only this copy of the places points to a folder without the host script, so the second half
    // of the test still finds the script and fails on Node alone.
    places.resource_dir = fixture.dir().path() / "empty";
    PiState no_script(places, fixture.sink());
    EXPECT_EQ(
        no_script.rpc_async({{"method", "ping"}}),
        Reply(std::unexpected(std::string{"Il motore degli agenti non \u00e8 incluso in questa installazione."})));

    // The bundled preference with no custom path leaves the lookup with nothing to find, which
    // yields the message about Node and not the one about the script.
    ASSERT_TRUE(env::write_node_config(fixture.places(), {std::nullopt, "bundled"}));
    PiState no_node(fixture.places(), fixture.sink());
    EXPECT_EQ(no_node.rpc_async({{"method", "ping"}}),
              Reply(std::unexpected(std::string{"Node di Plinthwick non trovato. Installalo da questa schermata."})));
}
