#pragma once

#include <common/json.hpp>

#include <chrono>
#include <cstdint>
#include <expected>
#include <string>

namespace plinthwick::backend {

// A failure of the SFU: "sfu-unavailable" (Janus unreachable or not
// configured), "sfu-refused" (Janus or its VideoRoom plugin said no, with its
// own error code), "sfu-timeout" (an answer that did not come in time).
struct JanusError {
    std::string code;
    std::string message;
    int janus_code = 0;
};

// The reply of a VideoRoom request: the plugin's data and, for negotiating
// requests, the SDP Janus sends back.
struct JanusReply {
    Json data;
    Json jsep;
};

// The Janus HTTP API at `base_url` (for example http://127.0.0.1:8188/janus),
// as the SFU functions use it: sessions, VideoRoom handles and requests. The
// answers of asynchronous requests are long-polled from the session's event
// queue; a session is used by one request at a time.
class JanusClient {
public:
    explicit JanusClient(std::string base_url) : base_url_(std::move(base_url)) {}

    bool configured() const { return !base_url_.empty(); }
    std::expected<std::uint64_t, JanusError> create_session() const;
    std::expected<std::uint64_t, JanusError> attach_videoroom(std::uint64_t session) const;
    std::expected<void, JanusError> destroy_session(std::uint64_t session) const;
    // A request Janus answers at once (create, exists, configure without SDP).
    std::expected<JanusReply, JanusError> request(std::uint64_t session, std::uint64_t handle, const Json& body,
                                                  const Json& jsep = nullptr) const;

private:
    std::expected<Json, JanusError> post(const std::string& path, Json body) const;
    std::expected<JanusReply, JanusError> await_event(std::uint64_t session, const std::string& transaction) const;

    std::string base_url_;
};

}  // namespace plinthwick::backend
