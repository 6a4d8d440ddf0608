/*
 * Turns calls on a Janus server into blocking HTTP exchanges whose failures come back as
 * JanusError values. post sends one JSON message and checks the envelope of the reply; the
 * session, attach and destroy calls build directly on it. request goes further: when Janus merely
 * acknowledges a message, await_event polls the session until the real answer appears, and
 * plugin_answer unpacks both kinds of answer alike. The client remembers no ids between calls, so
 * the caller carries them: create a session, attach a handle to it, send requests, then destroy
 * the session.
 */
#include "janus_client.hpp"

#include "crypto.hpp"
#include "http_client.hpp"

namespace plinthwick::backend {
namespace {

constexpr auto kRequestTimeout = std::chrono::seconds(10);
// How long a negotiating request may take before its event arrives.
constexpr auto kEventTimeout = std::chrono::seconds(15);

JanusError unavailable(const std::string& message) {
    return {"sfu-unavailable", message, 0};
}

Json parse(const std::string& text) {
    // With exceptions switched off, malformed text gives a discarded value, so callers must test
    // is_discarded() before using the result.
    return Json::parse(text, nullptr, false);
}

// The plugin's own refusal inside a reply or an event.
std::expected<JanusReply, JanusError> plugin_answer(const Json& message) {
    // A message without plugin data gives an empty object here, which holds no error_code and so
    // counts as a success with empty data.
    Json data = message.value("/plugindata/data"_json_pointer, Json::object());
    if (data.contains("error_code"))
        return std::unexpected(
            JanusError{"sfu-refused", data.value("error", std::string("refused")), data.value("error_code", 0)});
    return JanusReply{data, message.value("jsep", Json())};
}

}  // namespace

// The path names the target: empty for the server itself, "/5" for session 5, "/5/7" for handle 7
// inside it. A reply whose janus field is "error" becomes sfu-refused here, but a plugin's refusal
// sits deeper in an ordinary reply and is left to plugin_answer.
std::expected<Json, JanusError> JanusClient::post(const std::string& path, Json body) const {
    if (!configured()) return std::unexpected(unavailable("no SFU is configured on this backend"));
    if (!body.contains("transaction")) body["transaction"] = random_hex(12);
    auto reply = post_json(base_url_ + path, {}, body.dump(), kRequestTimeout);
    if (!reply) return std::unexpected(unavailable("the SFU does not answer: " + reply.error().message));
    Json message = parse(reply->body);
    if (message.is_discarded() || !message.is_object())
        return std::unexpected(unavailable("the SFU answered something that is not JSON"));
    if (message.value("janus", "") == "error") {
        const Json& error = message.value("error", Json::object());
        return std::unexpected(
            JanusError{"sfu-refused", error.value("reason", std::string("refused")), error.value("code", 0)});
    }
    return message;
}

std::expected<std::uint64_t, JanusError> JanusClient::create_session() const {
    auto reply = post("", {{"janus", "create"}});
    if (!reply) return std::unexpected(reply.error());
    return reply->value("/data/id"_json_pointer, std::uint64_t{0});
}

std::expected<std::uint64_t, JanusError> JanusClient::attach_videoroom(std::uint64_t session) const {
    auto reply = post("/" + std::to_string(session), {{"janus", "attach"}, {"plugin", "janus.plugin.videoroom"}});
    if (!reply) return std::unexpected(reply.error());
    return reply->value("/data/id"_json_pointer, std::uint64_t{0});
}

std::expected<void, JanusError> JanusClient::destroy_session(std::uint64_t session) const {
    auto reply = post("/" + std::to_string(session), {{"janus", "destroy"}});
    if (!reply) return std::unexpected(reply.error());
    return {};
}

std::expected<JanusReply, JanusError> JanusClient::request(std::uint64_t session, std::uint64_t handle,
                                                           const Json& body, const Json& jsep) const {
    // Chosen here rather than left to post, because await_event needs the same value to recognise
    // the answer.
    std::string transaction = random_hex(12);
    Json message{{"janus", "message"}, {"body", body}, {"transaction", transaction}};
    if (!jsep.is_null()) message["jsep"] = jsep;
    auto reply = post("/" + std::to_string(session) + "/" + std::to_string(handle), message);
    if (!reply) return std::unexpected(reply.error());
    // An ack means the message was accepted but the plugin's answer will follow as an event; any
    // other reply already holds it.
    if (reply->value("janus", "") == "ack") return await_event(session, transaction);
    return plugin_answer(*reply);
}

// Long-polls the session's events until the one answering `transaction`.
// Events of no request (media state, webrtcup) are passed over.
std::expected<JanusReply, JanusError> JanusClient::await_event(std::uint64_t session,
                                                               const std::string& transaction) const {
    auto deadline = std::chrono::steady_clock::now() + kEventTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        auto polled = get_json(base_url_ + "/" + std::to_string(session) + "?maxev=10", {}, std::chrono::seconds(35));
        if (!polled) return std::unexpected(unavailable("the SFU does not answer: " + polled.error().message));
        Json events = parse(polled->body);
        if (events.is_discarded()) return std::unexpected(unavailable("the SFU sent an event that is not JSON"));
        // A poll may bring one bare object or an array of them; wrapping the former lets one loop
        // handle both.
        if (!events.is_array()) events = Json::array({events});
        for (const Json& event : events) {
            if (!event.is_object() || event.value("transaction", "") != transaction) continue;
            if (event.value("janus", "") == "error") {
                const Json& error = event.value("error", Json::object());
                return std::unexpected(
                    JanusError{"sfu-refused", error.value("reason", std::string("refused")), error.value("code", 0)});
            }
            return plugin_answer(event);
        }
    }
    return std::unexpected(JanusError{"sfu-timeout", "the SFU did not answer in time", 0});
}

}  // namespace plinthwick::backend
