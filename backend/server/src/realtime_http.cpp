/*
 * Accepts broadcasts over HTTP, either as a JSON list of messages or as a single message whose
 * topic and event stand in the path. Both forms pass through one send step, which checks write
 * access for private topics, builds the channel message and publishes it to the hub. The caller is
 * identified before the body is read, and a refusal travels back as a ready-made response.
 */
#include "realtime_http.hpp"

#include "error_catalogue.hpp"
#include "realtime_access.hpp"
#include "request_auth.hpp"

namespace plinthwick::backend {
namespace {

HttpResponse accepted() {
    return {202, {}, ""};
}

}  // namespace

std::expected<void, HttpResponse> RealtimeBroadcastApi::send(const Caller& caller, const std::string& topic,
                                                             bool is_private, const std::string& event,
                                                             const Json& payload,
                                                             std::optional<std::string> bytes) const {
    if (topic.empty()) return std::unexpected(plain_error_response(422, "topic is required"));
    if (is_private) {
        // The access check takes the bare topic, while the message for the hub below carries it
        // with the "realtime:" prefix. A check that could not run answers 500, a refusal 403.
        auto access = private_channel_access(pool_, caller, topic);
        if (!access) return std::unexpected(plain_error_response(500, access.error()));
        if (!access->write) {
            return std::unexpected(plain_error_response(
                403, "Unauthorized: You do not have permissions to write to this Channel topic: " + topic));
        }
    }
    ChannelMessage message{nullptr,
                           nullptr,
                           "realtime:" + topic,
                           "broadcast",
                           {{"type", "broadcast"}, {"event", event}, {"meta", broadcast_meta(caller)}},
                           std::move(bytes)};
    // Bytes travel as they came, so only a JSON payload has its sender fields stamped.
    if (!message.binary_payload) message.payload["payload"] = stamp_broadcast_sender(payload, caller);
    hub_.publish(message.topic, is_private, message);
    return {};
}

HttpResponse RealtimeBroadcastApi::handle(const HttpRequest& request, const std::string& subpath) const {
    try {
        return route(request, subpath);
    } catch (const Json::exception& error) {  // a body field of the wrong JSON type
        return plain_error_response(422, std::string("Malformed request body: ") + error.what());
    }
}

HttpResponse RealtimeBroadcastApi::route(const HttpRequest& request, const std::string& subpath) const {
    if (!subpath.starts_with("/api/broadcast")) return plain_error_response(404, "No realtime endpoint at " + subpath);
    if (request.method != "POST") return plain_error_response(405, "broadcast takes POST");
    auto caller = identify_caller(request, config_.jwt_secret);
    if (!caller) return plain_error_response(401, caller.error().expired ? "JWT expired" : caller.error().reason);
    if (subpath == "/api/broadcast") {
        Json body = parse_wire_json(request.body);
        if (body.is_discarded() || !body.is_object() || !body.value("messages", Json()).is_array()) {
            return plain_error_response(422, "The body must be {messages: [...]}");
        }
        // Messages go out one at a time: when the third is refused, the first two have already
        // been published and the answer is the third's error.
        for (const auto& item : body["messages"]) {
            if (!item.is_object() || !item.value("topic", Json()).is_string())
                return plain_error_response(422, "Each message needs a topic");
            auto sent = send(*caller, item["topic"].get<std::string>(), item.value("private", false),
                             item.value("event", ""), item.value("payload", Json::object()), std::nullopt);
            if (!sent) return sent.error();
        }
        return accepted();
    }
    // /api/broadcast/<topic>/events/<event>
    std::string rest = subpath.substr(std::string("/api/broadcast/").size());
    // The last /events/ separates topic from event, so a/events/b/events/c has topic a/events/b
    // and event c.
    auto events = rest.rfind("/events/");
    // The prefix is tested again, now with its slash, because the first test also lets
    // /api/broadcastx through.
    if (!subpath.starts_with("/api/broadcast/") || events == std::string::npos) {
        return plain_error_response(404, "No realtime endpoint at " + subpath);
    }
    bool is_private = false;
    for (const auto& [key, value] : parse_query(request.query)) {
        if (key == "private") is_private = value == "true";
    }
    std::string topic = rest.substr(0, events);
    // /events/ is 8 characters long.
    std::string event = rest.substr(events + 8);
    // Matching only the start of the header lets parameters follow the media type. These bytes
    // become the message's binary payload; under any other type the body has to parse as a JSON
    // object.
    auto sent = request.header("content-type").starts_with("application/octet-stream")
                    ? send(*caller, topic, is_private, event, Json(), request.body)
                    : [&]() -> std::expected<void, HttpResponse> {
        Json payload = parse_wire_json(request.body);
        if (payload.is_discarded() || !payload.is_object()) {
            return std::unexpected(plain_error_response(415, "The payload must be a JSON object or bytes"));
        }
        return send(*caller, topic, is_private, event, payload, std::nullopt);
    }();
    if (!sent) return sent.error();
    return accepted();
}

}  // namespace plinthwick::backend
