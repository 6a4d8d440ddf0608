#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/json.hpp"

namespace plinthwick::calls::testing {

// Gives this process (already inside a private network namespace) a
// loopback Janus can gather on: Janus skips interfaces flagged as loopback,
// so 127.0.0.1 is also put on a device of its own.
std::expected<std::string, std::string> prepare_namespace_network();

// A Janus instance of the test's own: VideoRoom plus the HTTP transport on
// 127.0.0.1, configured in a temporary folder, stopped by its pid.
class JanusServer {
public:
    static constexpr int kPort = 18088;
    explicit JanusServer(const std::string& ice_device);
    ~JanusServer();
    std::expected<void, std::string> start();
    std::string log() const;

private:
    std::filesystem::path folder_;
    std::string ice_device_;
    pid_t pid_ = -1;
};

// The Janus HTTP API: one session, its handles, and long-polled events.
class JanusClient {
public:
    std::expected<Json, std::string> post(const std::string& path, Json body);
    std::expected<void, std::string> create_session();
    std::expected<std::uint64_t, std::string> attach(const std::string& plugin);
    std::expected<Json, std::string> message(std::uint64_t handle, const Json& body, const Json& jsep = nullptr);
    // The first event that matches, polling Janus for up to `limit`.
    std::expected<Json, std::string> wait_event(const std::function<bool(const Json&)>& matches,
                                                std::chrono::seconds limit = std::chrono::seconds(15));
    void destroy();
    // Every event polled so far, for failure messages.
    std::string history() const;

private:
    std::vector<Json> history_;
    std::uint64_t session_ = 0;
    std::deque<Json> events_;
    int transaction_ = 0;
};

}  // namespace plinthwick::calls::testing
