#include <gtest/gtest.h>

#include <thread>

#include "private_namespace.hpp"
#include "test_support.hpp"

namespace plinthwick::calls {
namespace {

// A machine without usable network interfaces and no ICE servers: gathering
// finds nothing, so the gather wait runs to its limit or to the peer's close.
class NoNetwork : public ::testing::Test {
protected:
    NativeCalls calls{Engine::create(std::make_shared<testing::RecordingSink>())};

    void SetUp() override {
        if (!testing::inside_private_namespace()) return;
        auto opened = calls.native_peer_open({{"id", "p"}, {"iceServers", Json::array()}, {"dataOnly", true}},
                                             std::make_shared<testing::RecordingChannel>());
        ASSERT_TRUE(opened) << opened.error();
        ASSERT_TRUE(calls.native_peer_data({{"id", "p"}, {"operation", "open"}}));
    }
    ipc::CommandResult offer_with_candidates() {
        return testing::peer_sdp(calls, {{"id", "p"}, {"operation", "offer"}, {"gather", true}});
    }
};

TEST_F(NoNetwork, ClosingThePeerEndsTheGatherWait) {
    if (!testing::inside_private_namespace())
        return testing::run_in_private_namespace("NoNetwork.ClosingThePeerEndsTheGatherWait");
    std::thread closer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        calls.native_peer_close({{"id", "p"}});
    });
    auto started = std::chrono::steady_clock::now();
    auto result = offer_with_candidates();
    auto waited = std::chrono::steady_clock::now() - started;
    closer.join();
    ASSERT_FALSE(result) << testing::value_of(result).dump();
    EXPECT_EQ(result.error(), "native-peer-closed");
    // Closing must cut the 10 s wait short; a loaded machine may be slow.
    EXPECT_LT(waited, std::chrono::seconds(5));
}

TEST_F(NoNetwork, NoCandidateAtTheEndOfTheWait) {
    if (!testing::inside_private_namespace())
        return testing::run_in_private_namespace("NoNetwork.NoCandidateAtTheEndOfTheWait");
    auto started = std::chrono::steady_clock::now();
    auto result = offer_with_candidates();
    auto waited = std::chrono::steady_clock::now() - started;
    ASSERT_FALSE(result) << testing::value_of(result).dump();
    EXPECT_EQ(result.error(), "Nessun candidato di rete disponibile per la chiamata");
    // The wait gives up after its 10 s limit; the upper bound only tells a
    // hang from a loaded machine, so it is generous.
    EXPECT_GE(waited, std::chrono::seconds(10));
    EXPECT_LT(waited, std::chrono::seconds(30));
}

}  // namespace
}  // namespace plinthwick::calls
