/*
 * Finds which of several STUN servers answers first by asking them all at once. Each URI gets its
 * own UDP socket and random transaction id, and a binding request goes out before any waiting
 * starts. One loop then polls the live sockets until a matching reply arrives, every socket has
 * failed or the time is up. The call blocks its thread throughout, name lookups included.
 */
#include "calls/stun_probe.hpp"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <random>
#include <string_view>

#include "common/fd_io.hpp"

namespace plinthwick::calls {
namespace {

constexpr std::uint32_t kMagicCookie = 0x2112A442;
constexpr std::size_t kHeaderSize = 20;
constexpr std::uint16_t kBindingRequest = 0x0001;
constexpr std::uint16_t kBindingSuccess = 0x0101;

using TransactionId = std::array<unsigned char, 12>;

struct Probe {
    Fd socket;
    TransactionId transaction{};
};

// Layout in network byte order: type in bytes 0 and 1, length in 2 and 3, cookie in 4 to 7 (21 12
// A4 42), transaction id in 8 to 19.
std::array<unsigned char, kHeaderSize> binding_request(const TransactionId& transaction) {
    std::array<unsigned char, kHeaderSize> request{};
    request[0] = kBindingRequest >> 8;
    request[1] = kBindingRequest & 0xff;
    // length 0: no attributes
    for (int i = 0; i < 4; ++i) request[4 + i] = static_cast<unsigned char>(kMagicCookie >> (24 - 8 * i));
    std::memcpy(request.data() + 8, transaction.data(), transaction.size());
    return request;
}

// The server echoes the transaction id, so comparing it ties a reply to this request; error
// responses have another type and do not count.
bool answers(const unsigned char* reply, std::size_t size, const TransactionId& transaction) {
    if (size < kHeaderSize) return false;
    std::uint16_t type = static_cast<std::uint16_t>(reply[0] << 8 | reply[1]);
    return type == kBindingSuccess && std::memcmp(reply + 8, transaction.data(), transaction.size()) == 0;
}

// "stun://host:port" split at its last colon; brackets of an IPv6 host dropped.
std::optional<std::pair<std::string, std::string>> host_and_port(std::string_view uri) {
    constexpr std::string_view scheme = "stun://";
    if (!uri.starts_with(scheme)) return std::nullopt;
    uri.remove_prefix(scheme.size());
    auto colon = uri.rfind(':');
    // A colon at position 0 means an empty host, which is refused.
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    auto host = uri.substr(0, colon);
    if (host.starts_with('[') && host.ends_with(']')) host = host.substr(1, host.size() - 2);
    return std::pair{std::string(host), std::string(uri.substr(colon + 1))};
}

// A connected UDP socket to the server with the request sent; an invalid
// socket when the name does not resolve or the send fails.
Probe send_probe(const std::string& uri, std::mt19937& random) {
    Probe probe;
    auto target = host_and_port(uri);
    if (!target) return probe;
    addrinfo hints{};
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(target->first.c_str(), target->second.c_str(), &hints, &found) != 0) return probe;
    // Connecting a UDP socket sends nothing; it fixes the peer and fails where there is no route,
    // and then the next address is tried. It also lets a later recv report a refused port.
    for (auto* address = found; address && !probe.socket.valid(); address = address->ai_next) {
        // Non-blocking, because poll can announce data that recv then does not find, and a
        // blocking recv would overrun the limit.
        Fd socket(::socket(address->ai_family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        if (socket.valid() && ::connect(socket.get(), address->ai_addr, address->ai_addrlen) == 0)
            probe.socket = std::move(socket);
    }
    ::freeaddrinfo(found);
    if (!probe.socket.valid()) return probe;
    for (auto& byte : probe.transaction) byte = static_cast<unsigned char>(random());
    auto request = binding_request(probe.transaction);
    if (::send(probe.socket.get(), request.data(), request.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(request.size()))
        probe.socket.reset();
    return probe;
}

}  // namespace

std::optional<std::size_t> first_answering_stun(const std::vector<std::string>& uris, std::chrono::milliseconds limit) {
    std::mt19937 random(std::random_device{}());
    std::vector<Probe> probes;
    // Failed probes keep their place, so a probe's position is also its URI's index.
    for (const auto& uri : uris) probes.push_back(send_probe(uri, random));
    // The limit counts from here, after the lookups and sends.
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        std::vector<pollfd> waiting;
        // Dead sockets are left out of the poll set, so this maps each poll slot back to its
        // probe: if probe 0 failed, slot 0 is probe 1.
        std::vector<std::size_t> index_of;
        for (std::size_t i = 0; i < probes.size(); ++i) {
            if (!probes[i].socket.valid()) continue;
            waiting.push_back({probes[i].socket.get(), POLLIN, 0});
            index_of.push_back(i);
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (waiting.empty() || left.count() <= 0) return std::nullopt;
        // Timeouts and interrupted calls both go round again, where the remaining time is worked
        // out afresh and ends the loop at zero.
        if (::poll(waiting.data(), waiting.size(), static_cast<int>(left.count())) <= 0) continue;
        for (std::size_t n = 0; n < waiting.size(); ++n) {
            // Any event counts, not just readable data: recv must also collect a pending error, or
            // poll would return at once every time.
            if (!waiting[n].revents) continue;
            auto& probe = probes[index_of[n]];
            unsigned char reply[512];
            auto got = ::recv(probe.socket.get(), reply, sizeof reply, 0);
            if (got > 0 && answers(reply, static_cast<std::size_t>(got), probe.transaction)) return index_of[n];
            // Refused (nothing listens there) or not an answer to this request.
            if (got < 0 && errno != EAGAIN && errno != EINTR) probe.socket.reset();
        }
    }
}

}  // namespace plinthwick::calls
