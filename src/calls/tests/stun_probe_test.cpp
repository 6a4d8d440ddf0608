// Several STUN servers: the first that answers is the one gathering uses.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

#include "calls/stun_probe.hpp"
#include "test_support.hpp"

namespace plinthwick::calls {
namespace {

// The address leaves the port at zero, so the kernel picks a free one and tests can run side by
// side.
int bound_udp_socket() {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    return fd;
}

int port_of(int fd) {
    sockaddr_in address{};
    socklen_t size = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    return ntohs(address.sin_port);
}

// A port nothing listens on: bound, read, then closed again.
int unused_port() {
    int fd = bound_udp_socket();
    int port = port_of(fd);
    ::close(fd);
    return port;
}

// Answers every binding request with a success carrying the sender's
// address, and remembers from which ports the requests came.
class FakeStunServer {
public:
    FakeStunServer() : fd_(bound_udp_socket()), thread_([this] { serve(); }) {}
    ~FakeStunServer() {
        // The thread is joined before the socket is closed, so serve() never polls a closed
        // descriptor.
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    std::string uri() const { return "stun://127.0.0.1:" + std::to_string(port_of(fd_)); }
    // Counts distinct source ports, so a request sent again from the same socket adds nothing.
    std::size_t askers() {
        std::lock_guard lock(mutex_);
        return askers_.size();
    }

private:
    void serve() {
        while (!stop_) {
            pollfd waiting{fd_, POLLIN, 0};
            // The short timeout lets the loop look at the stop flag about every 20 ms while no
            // request comes.
            if (::poll(&waiting, 1, 20) <= 0) continue;
            unsigned char request[1500];
            sockaddr_in from{};
            socklen_t size = sizeof from;
            auto got = ::recvfrom(fd_, request, sizeof request, 0, reinterpret_cast<sockaddr*>(&from), &size);
            // A STUN header is 20 bytes and a binding request has type 0x0001; anything else gets
            // no reply.
            if (got < 20 || request[0] != 0x00 || request[1] != 0x01) continue;
            {
                std::lock_guard lock(mutex_);
                askers_.insert(ntohs(from.sin_port));
            }
            // A binding success: 20 bytes of header and a length of 12 for the one attribute that
            // follows, 32 in all.
            unsigned char reply[32] = {0x01, 0x01, 0x00, 12};
            std::memcpy(reply + 4, request + 4, 16);  // cookie and transaction id
            // XOR-MAPPED-ADDRESS with 8 bytes of value, for IPv4. The port is mixed with the upper
            // half of the magic cookie: 50000 is 0xC350 and goes out as 0xE242.
            unsigned char attribute[12] = {0x00, 0x20, 0x00, 8, 0x00, 0x01};
            std::uint16_t port = ntohs(from.sin_port) ^ 0x2112;
            attribute[6] = port >> 8;
            attribute[7] = port & 0xff;
            std::uint32_t ip = ntohl(from.sin_addr.s_addr) ^ 0x2112A442;
            for (int i = 0; i < 4; ++i) attribute[8 + i] = static_cast<unsigned char>(ip >> (24 - 8 * i));
            std::memcpy(reply + 20, attribute, sizeof attribute);
            ::sendto(fd_, reply, sizeof reply, 0, reinterpret_cast<sockaddr*>(&from), size);
        }
    }

    int fd_;
    std::atomic<bool> stop_ = false;
    std::mutex mutex_;
    std::set<int> askers_;
    // Declared last so that the socket, flag, lock and set it uses are initialised before the
    // thread starts.
    std::thread thread_;
};

TEST(StunProbeTest, TheFirstServerToAnswerIsChosen) {
    FakeStunServer live;
    auto dead = "stun://127.0.0.1:" + std::to_string(unused_port());
    // The result is an index into the list given, so swapping the two servers moves the winner
    // from 1 to 0.
    EXPECT_EQ(first_answering_stun({dead, live.uri()}, std::chrono::milliseconds(500)), 1u);
    EXPECT_EQ(first_answering_stun({live.uri(), dead}, std::chrono::milliseconds(500)), 0u);
    EXPECT_EQ(
        first_answering_stun({dead, "stun://no-such-host.invalid:3478", "turn://x"}, std::chrono::milliseconds(200)),
        std::nullopt);
}

// The peer's own gathering goes to the server that answered, not to the
// first one named.
TEST(StunProbeTest, APeerGathersThroughTheServerThatAnswers) {
    FakeStunServer live;
    auto dead = "stun:127.0.0.1:" + std::to_string(unused_port());
    NativeCalls calls{Engine::create(std::make_shared<testing::RecordingSink>(), EngineOptions{{"127.0.0.1"}})};
    auto events = std::make_shared<testing::RecordingChannel>();
    Json servers = Json::array({{{"urls", {dead, "stun:" + live.uri().substr(7)}}}});
    ASSERT_TRUE(calls.native_peer_open({{"id", "p"}, {"dataOnly", true}, {"iceServers", servers}}, events));
    ASSERT_TRUE(calls.native_peer_data({{"id", "p"}, {"operation", "open"}}));
    auto offer = testing::peer_sdp(calls, {{"id", "p"}, {"operation", "offer"}, {"sdp", nullptr}, {"gather", true}});
    ASSERT_TRUE(offer) << offer.error().message;
    EXPECT_TRUE(testing::eventually([&] { return live.askers() >= 2; }))
        << "the probe's request and the gathering's own";
    calls.close_all();
}

}  // namespace
}  // namespace plinthwick::calls
