#pragma once

#include <common/json.hpp>

#include <expected>
#include <memory>
#include <optional>
#include <string>

namespace plinthwick::backend {

// The two serializers of the Phoenix channel client: "1.0.0" sends JSON
// objects, "2.0.0" JSON arrays plus binary frames for user broadcasts.
enum class WireVersion { v1, v2 };

struct ChannelMessage {
    Json join_ref;  // string or null
    Json ref;       // string or null
    std::string topic;
    std::string event;
    Json payload = Json::object();
    // A broadcast whose user payload is raw bytes (binary frames only): the
    // bytes travel here and payload["payload"] is absent.
    std::optional<std::string> binary_payload;
};

std::expected<ChannelMessage, std::string> decode_text_frame(const std::string& text, WireVersion version);
// Kind 3, "user broadcast push" (2.0.0 only).
std::expected<ChannelMessage, std::string> decode_binary_frame(const std::string& bytes);

struct EncodedFrame {
    std::string data;
    bool binary = false;
};

// One encoding shared by every socket that sends the same bytes.
using SharedFrame = std::shared_ptr<const EncodedFrame>;

// Everything travels as text except a broadcast carrying raw bytes, which a
// 2.0.0 client receives as a kind 4 binary frame (1.0.0 cannot carry bytes:
// it gets an empty payload, as its own serializer would send).
EncodedFrame encode_frame(const ChannelMessage& message, WireVersion version);

}  // namespace plinthwick::backend
