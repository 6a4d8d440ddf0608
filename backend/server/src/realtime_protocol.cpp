/*
 * Turns the frames of a channel socket into ChannelMessage values and back. Incoming text is
 * parsed by the layout of the socket's wire version, incoming binary by a fixed byte header, and
 * both decoders report a bad frame as an error string. Both also leave the payload a JSON object,
 * which encode_frame needs because it looks keys up in it. No state is kept between calls, so
 * frames can be handled in any order.
 */
#include "realtime_protocol.hpp"

#include "http_types.hpp"

namespace plinthwick::backend {
namespace {

constexpr unsigned char user_broadcast_push = 3;
constexpr unsigned char user_broadcast = 4;

// Brings a ref to the string or null that ChannelMessage holds: 7 becomes "7", while a fraction,
// boolean or object becomes null and does not fail the frame.
Json ref_value(const Json& value) {
    if (value.is_string() || value.is_null()) return value;
    if (value.is_number_integer()) return std::to_string(value.get<long long>());
    return nullptr;
}

}  // namespace

std::expected<ChannelMessage, std::string> decode_text_frame(const std::string& text, WireVersion version) {
    Json parsed = parse_wire_json(text);
    if (parsed.is_discarded()) return std::unexpected("frame is not JSON");
    ChannelMessage message;
    if (version == WireVersion::v2) {
        if (!parsed.is_array() || parsed.size() != 5 || !parsed[2].is_string() || !parsed[3].is_string()) {
            return std::unexpected("frame is not [join_ref, ref, topic, event, payload]");
        }
        message.join_ref = ref_value(parsed[0]);
        message.ref = ref_value(parsed[1]);
        message.topic = parsed[2].get<std::string>();
        message.event = parsed[3].get<std::string>();
        message.payload = parsed[4];
    } else {
        if (!parsed.is_object() || !parsed.contains("topic") || !parsed["topic"].is_string() ||
            !parsed.contains("event") || !parsed["event"].is_string()) {
            return std::unexpected("frame is not {topic, event, payload, ref}");
        }
        // A missing ref defaults to null, so it ends up the same as an explicit null.
        message.join_ref = ref_value(parsed.value("join_ref", Json()));
        message.ref = ref_value(parsed.value("ref", Json()));
        message.topic = parsed["topic"].get<std::string>();
        message.event = parsed["event"].get<std::string>();
        message.payload = parsed.value("payload", Json::object());
    }
    // A payload of null, a number or an array is replaced, not refused.
    if (!message.payload.is_object()) message.payload = Json::object();
    return message;
}

std::expected<ChannelMessage, std::string> decode_binary_frame(const std::string& bytes) {
    // One kind byte, five length bytes and one byte for the payload's encoding.
    constexpr std::size_t header = 7;
    if (bytes.size() < header || static_cast<unsigned char>(bytes[0]) != user_broadcast_push) {
        return std::unexpected("binary frame of an unknown kind");
    }
    std::size_t lengths[5];
    std::size_t total = header;
    for (int i = 0; i < 5; ++i) {
        // Where char is signed, a length of 200 would read as -56 and become a huge size without
        // the cast.
        lengths[i] = static_cast<unsigned char>(bytes[1 + i]);
        total += lengths[i];
    }
    // Lengths 1, 1, 10, 4 and 0 give a total of 23: a frame of 23 bytes has an empty payload, one
    // of 22 is refused. Past this check every take stays within the frame.
    if (total > bytes.size()) return std::unexpected("binary frame shorter than its header says");
    bool json_payload = bytes[6] == 1;
    std::size_t at = header;
    // Each call moves the position on, so the calls must follow the order of the header's lengths.
    auto take = [&](std::size_t length) {
        std::string part = bytes.substr(at, length);
        at += length;
        return part;
    };
    ChannelMessage message;
    std::string join_ref = take(lengths[0]);
    std::string ref = take(lengths[1]);
    message.join_ref = join_ref.empty() ? Json() : Json(join_ref);
    message.ref = ref.empty() ? Json() : Json(ref);
    message.topic = take(lengths[2]);
    std::string user_event = take(lengths[3]);
    take(lengths[4]);  // metadata: the client sends none, and the server writes its own
    // Raw payload bytes are left out of this check, as they never become JSON text.
    for (const std::string& text : {join_ref, ref, message.topic, user_event}) {
        if (!is_utf8(text)) return std::unexpected("binary frame header is not UTF-8 text");
    }
    std::string payload = bytes.substr(at);
    message.event = "broadcast";
    message.payload = {{"type", "broadcast"}, {"event", user_event}};
    if (json_payload) {
        Json parsed = parse_wire_json(payload);
        if (parsed.is_discarded()) return std::unexpected("broadcast payload is not JSON");
        message.payload["payload"] = parsed;
    } else {
        message.binary_payload = std::move(payload);
    }
    return message;
}

EncodedFrame encode_frame(const ChannelMessage& message, WireVersion version) {
    std::string event = message.payload.value("event", "");
    std::string meta = message.payload.contains("meta") ? wire_text(message.payload["meta"]) : "";
    // Each length is sent as a single byte, where 256 would wrap to 0; a message with a longer
    // field goes out as text.
    bool fits = message.topic.size() <= 255 && event.size() <= 255 && meta.size() <= 255;
    if (message.binary_payload && version == WireVersion::v2 && fits) {
        std::string frame;
        frame.push_back(static_cast<char>(user_broadcast));
        frame.push_back(static_cast<char>(message.topic.size()));
        frame.push_back(static_cast<char>(event.size()));
        frame.push_back(static_cast<char>(meta.size()));
        // The encoding byte: anything but 1 marks raw bytes, as in decode_binary_frame.
        frame.push_back(0);
        frame += message.topic + event + meta + *message.binary_payload;
        return {frame, true};
    }
    Json payload = message.payload;
    // JSON text cannot hold the raw bytes, so an empty object takes their place.
    if (message.binary_payload) payload["payload"] = Json::object();
    if (version == WireVersion::v2) {
        return {wire_text(Json::array({message.join_ref, message.ref, message.topic, message.event, payload})), false};
    }
    return {wire_text(Json{{"join_ref", message.join_ref},
                           {"ref", message.ref},
                           {"topic", message.topic},
                           {"event", message.event},
                           {"payload", payload}}),
            false};
}

}  // namespace plinthwick::backend
