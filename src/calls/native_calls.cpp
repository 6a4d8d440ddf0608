/*
 * Maps the page's commands onto the calls engine: each handler reads its JSON arguments, looks up
 * the peer or track by id, makes the call and turns the outcome into a value, null or an error
 * text. Some handlers return their result directly. Others take over the reply and answer through
 * it later, either from a peer operation's callback or from a thread of their own. The binding at
 * the end ties each command name to its handler and decides which of the two ways it uses.
 */
#include "calls/native_calls.hpp"

#include <thread>

#include "calls/screen_sources.hpp"

namespace plinthwick::calls {
namespace {

ipc::CommandResult null_result() {
    return ipc::CommandValue(Json(nullptr));
}

// Drops the value of a successful outcome, so it serves calls whose result the page does not need.
template <typename T>
ipc::CommandResult null_or_error(const std::expected<T, std::string>& outcome) {
    if (!outcome) return std::unexpected(outcome.error());
    return null_result();
}

// Optional keys: absent and null both mean "not given".
bool flag(const Json& args, const char* key) {
    // Anything but a JSON true reads as false, including text such as "true". Required flags are
    // read with at() and get<bool>() instead, which throw when the key is missing or of another
    // type.
    auto found = args.find(key);
    return found != args.end() && found->is_boolean() && found->get<bool>();
}

std::optional<std::string> optional_text(const Json& args, const char* key) {
    auto found = args.find(key);
    // A value of another type counts as not given, not as an error.
    if (found == args.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

// A list of strings; absent and null read as empty.
std::vector<std::string> texts(const Json& args, const char* key) {
    auto found = args.find(key);
    if (found == args.end() || !found->is_array()) return {};
    // Only the outer type is checked: an element that is not a string makes get throw.
    return found->get<std::vector<std::string>>();
}

// Carries a peer operation's outcome to the page: null, or its error text.
Done<void> answer_null(ipc::Reply reply) {
    // The returned callback owns the reply, so a handler can return before the peer has finished.
    return [reply = std::move(reply)](std::expected<void, std::string> outcome) { reply(null_or_error(outcome)); };
}

// Carries a peer operation's answer to the page: its value, or its error text.
Done<Json> answer_value(ipc::Reply reply) {
    return [reply = std::move(reply)](std::expected<Json, std::string> outcome) {
        // The error branch leaves early, because dereferencing an expected without a value is
        // undefined.
        if (!outcome) return reply(std::unexpected(outcome.error()));
        reply(ipc::CommandValue(std::move(*outcome)));
    };
}

const Json& value_or_null(const Json& args, const char* key) {
    // Static, so the reference returned for a missing key stays valid after the call. For a
    // present key it points into args and is valid as long as args is.
    static const Json null_value;
    auto found = args.find(key);
    return found == args.end() ? null_value : *found;
}

}  // namespace

ipc::CommandResult NativeCalls::native_calls_reset(const Json&) {
    engine_->close_all();
    return null_result();
}

// All servers are converted before the engine is asked for a peer, so one bad entry opens nothing.
// The events channel is handed on to the new peer.
ipc::CommandResult NativeCalls::native_peer_open(const Json& args, std::shared_ptr<ipc::Channel> events) {
    std::vector<IceConfig> servers;
    for (const auto& entry : args.at("iceServers")) {
        auto config = ice_config_from_json(entry);
        if (!config) return std::unexpected(config.error());
        servers.push_back(std::move(*config));
    }
    // Both flags are optional, and a call without them opens a peer with both off.
    return null_or_error(engine_->open_peer(args.at("id").get<std::string>(), servers, flag(args, "dataOnly"),
                                            flag(args, "sfu"), std::move(events)));
}

// Answers null whatever the id, since close_peer reports no outcome here.
ipc::CommandResult NativeCalls::native_peer_close(const Json& args) {
    engine_->close_peer(args.at("id").get<std::string>());
    return null_result();
}

// An unknown peer is answered at once through the reply; otherwise the reply moves into the
// callback and the peer's outcome answers it. The other handlers that take a reply and look up a
// peer follow the same pattern. "sdp" may be missing and is then passed as null, while "operation"
// and "gather" are required.
void NativeCalls::native_peer_sdp(const Json& args, ipc::Reply reply) {
    auto peer = engine_->peer(args.at("id").get<std::string>());
    if (!peer) return reply(std::unexpected(peer.error()));
    (*peer)->sdp(args.at("operation").get<std::string>(), value_or_null(args, "sdp"), args.at("gather").get<bool>(),
                 answer_value(std::move(reply)));
}

void NativeCalls::native_peer_ice(const Json& args, ipc::Reply reply) {
    auto peer = engine_->peer(args.at("id").get<std::string>());
    if (!peer) return reply(std::unexpected(peer.error()));
    // Parsed before the peer is involved, so a malformed candidate is answered with its parse
    // error.
    auto candidate = candidate_from_json(args.at("candidate"));
    if (!candidate) return reply(std::unexpected(candidate.error()));
    (*peer)->add_remote_candidate(std::move(*candidate),
                                  [reply = std::move(reply)](auto added) { reply(null_or_error(added)); });
}

void NativeCalls::native_peer_slots(const Json& args, ipc::Reply reply) {
    auto peer = engine_->peer(args.at("id").get<std::string>());
    if (!peer) return reply(std::unexpected(peer.error()));
    // The list is handed over whole: one slot that does not parse refuses the request, and the
    // slots before it are not declared.
    std::vector<Slot> slots;
    for (const auto& entry : args.at("slots")) {
        auto slot = slot_from_json(entry);
        if (!slot) return reply(std::unexpected(slot.error()));
        slots.push_back(std::move(*slot));
    }
    (*peer)->declare_slots(std::move(slots), args.at("sendOnly").get<bool>(), answer_null(std::move(reply)));
}

// A missing or null "trackId" reaches the peer as an empty optional, which keeps it apart from an
// empty id.
void NativeCalls::native_peer_replace(const Json& args, ipc::Reply reply) {
    auto peer = engine_->peer(args.at("id").get<std::string>());
    if (!peer) return reply(std::unexpected(peer.error()));
    (*peer)->replace_track(args.at("slot").get<std::string>(), optional_text(args, "trackId"),
                           answer_null(std::move(reply)));
}

// All three settings are required here; a missing key throws before the peer is called.
void NativeCalls::native_peer_bitrate(const Json& args, ipc::Reply reply) {
    auto peer = engine_->peer(args.at("id").get<std::string>());
    if (!peer) return reply(std::unexpected(peer.error()));
    (*peer)->cap_bitrate(args.at("slot").get<std::string>(), args.at("maxBitrate").get<std::uint64_t>(),
                         args.at("degradation").get<std::string>(), answer_null(std::move(reply)));
}

// Slots can be named by slot name, by mid or by both. A missing list is read as empty, so the call
// goes through with just one of them.
void NativeCalls::native_peer_stop_slots(const Json& args, ipc::Reply reply) {
    auto peer = engine_->peer(args.at("id").get<std::string>());
    if (!peer) return reply(std::unexpected(peer.error()));
    (*peer)->stop_slots(texts(args, "slots"), texts(args, "mids"), answer_value(std::move(reply)));
}

// The reply is held until the peer reports, so the page's call stays open for that time.
void NativeCalls::native_peer_wait_outbound(const Json& args, ipc::Reply reply) {
    auto peer = engine_->peer(args.at("id").get<std::string>());
    if (!peer) return reply(std::unexpected(peer.error()));
    (*peer)->wait_outbound(texts(args, "slots"), answer_null(std::move(reply)));
}

// Answers from the peer's return value, so unlike the handlers above it needs no reply object.
ipc::CommandResult NativeCalls::native_peer_mids(const Json& args) {
    auto peer = engine_->peer(args.at("id").get<std::string>());
    if (!peer) return std::unexpected(peer.error());
    return ipc::CommandValue((*peer)->mids());
}

ipc::CommandResult NativeCalls::native_peer_relayed(const Json& args) {
    auto peer = engine_->peer(args.at("id").get<std::string>());
    if (!peer) return std::unexpected(peer.error());
    // Two separate failures are possible, an unknown peer and a peer that cannot tell, and each
    // passes on its own error text.
    auto relayed = (*peer)->relayed();
    if (!relayed) return std::unexpected(relayed.error());
    return ipc::CommandValue(Json(*relayed));
}

ipc::CommandResult NativeCalls::native_calls_diagnostics(const Json&) {
    auto report = engine_->diagnostics();
    if (!report) return std::unexpected(report.error());
    return ipc::CommandValue(std::move(*report));
}

ipc::CommandResult NativeCalls::native_peer_data(const Json& args) {
    // This lookup gives a pointer that may be null and no error text, so the handler supplies the
    // text itself.
    auto peer = engine_->find_peer(args.at("id").get<std::string>());
    if (!peer) return std::unexpected("native-peer-missing");
    auto operation = args.at("operation").get<std::string>();
    // "open" is the one operation handled here. Any other name goes to send_chat unchanged
    // together with the optional text, and it is left to that call to accept or refuse it.
    if (operation == "open") return null_or_error(peer->open_chat());
    return null_or_error(peer->send_chat(operation, optional_text(args, "text")));
}

// Works on the track's feed alone: the track stays in the table and can be enabled again, whereas
// native_media_stop removes it.
ipc::CommandResult NativeCalls::native_media_enabled(const Json& args) {
    auto feed = engine_->track(args.at("id").get<std::string>());
    if (!feed) return std::unexpected(feed.error());
    (*feed)->set_enabled(args.at("enabled").get<bool>());
    return null_result();
}

// Removing the record from the table is what ends the track. The answer is null whatever the id.
ipc::CommandResult NativeCalls::native_media_stop(const Json& args) {
    engine_->remove_track(args.at("id").get<std::string>());
    return null_result();
}

ipc::CommandResult NativeCalls::native_media_constraints(const Json& args) {
    // The constraints go to the engine as raw JSON, and an error from there becomes the command's
    // error.
    return null_or_error(engine_->constrain_track(args.at("id").get<std::string>(), args.at("constraints")));
}

ipc::CommandResult NativeCalls::native_media_frame(const Json& args) {
    auto image = engine_->frame(args.at("id").get<std::string>());
    if (!image) return std::unexpected(image.error());
    // The image is sent as raw bytes and not as JSON, and is moved to spare a copy.
    return ipc::CommandValue(ipc::RawBytes{std::move(*image)});
}

ipc::CommandResult NativeCalls::native_media_audio_level(const Json& args) {
    auto level = engine_->audio_level(args.at("id").get<std::string>());
    if (!level) return std::unexpected(level.error());
    return ipc::CommandValue(Json(*level));
}

// Asks for several tracks in one command; missing or null "ids" means an empty list.
ipc::CommandResult NativeCalls::native_media_audio_levels(const Json& args) {
    auto levels = engine_->audio_levels(texts(args, "ids"));
    if (!levels) return std::unexpected(levels.error());
    return ipc::CommandValue(std::move(*levels));
}

// capture_media blocks while it waits for devices and first frames, for the camera up to 15
// seconds, so it gets a thread of its own. The arguments are copied into the closure because args
// is a reference that need not outlive this call. They are read before the thread starts, so a
// missing key throws here, in the caller, and not on the detached thread.
void NativeCalls::native_media_capture(const Json& args, ipc::Reply reply) {
    std::thread([engine = engine_, audio = args.at("audio").get<bool>(), video = args.at("video").get<bool>(),
                 constraints = args.at("constraints"), reply = std::move(reply)] {
        // The closure's members are const, so the reply is copied into the callback. It is called
        // on this thread.
        answer_value(reply)(engine->capture_media(audio, video, constraints));
    }).detach();
}

// Threaded for the same reason, with longer waits: the portal's dialog may take 3 minutes and the
// first frame another 60 seconds. A missing "sourceId" is passed as an empty optional, which the
// engine refuses on X11 and ignores on Wayland.
void NativeCalls::native_screen_capture(const Json& args, ipc::Reply reply) {
    std::thread([engine = engine_, source = optional_text(args, "sourceId"), constraints = args.at("constraints"),
                 reply = std::move(reply)] {
        answer_value(reply)(engine->capture_screen(source, constraints));
    }).detach();
}

// Lists what can be captured at this moment. capture_screen reads the list again, so an id from
// here may be gone by the time it is used.
ipc::CommandResult NativeCalls::native_screen_sources(const Json&) {
    auto sources = list_screen_sources();
    if (!sources) return std::unexpected(sources.error());
    Json list = Json::array();
    for (const auto& source : *sources) list.push_back(to_json(source));
    return ipc::CommandValue(std::move(list));
}

// The bound functions keep a plain pointer to this object, so it has to live as long as the table
// can call them.
void NativeCalls::bind_commands(ipc::CommandTable& table) {
    using ipc::CommandCall;
    table.bind("native_calls_reset", [this](const CommandCall& c) { return native_calls_reset(c.args); });
    // The one command here that also takes the call's channel, which carries the peer's events.
    table.bind("native_peer_open", [this](const CommandCall& c) { return native_peer_open(c.args, c.channel); });
    table.bind("native_peer_close", [this](const CommandCall& c) { return native_peer_close(c.args); });
    // A body that hands its reply on and answers once the peer has run it.
    auto answered_later = [this](void (NativeCalls::*method)(const Json&, ipc::Reply)) {
        // The method pointer is captured by value, because answered_later's parameter is gone by
        // the time the command runs.
        return [this, method](const CommandCall& c) {
            (this->*method)(c.args, c.take_reply());
            // Not the page's answer: that comes through the reply taken above, possibly after this
            // return.
            return null_result();
        };
    };
    // A handler with an ipc::Reply parameter has to be bound through answered_later; one that
    // returns a CommandResult is bound with a plain lambda.
    table.bind("native_peer_sdp", answered_later(&NativeCalls::native_peer_sdp));
    table.bind("native_peer_ice", answered_later(&NativeCalls::native_peer_ice));
    table.bind("native_peer_slots", answered_later(&NativeCalls::native_peer_slots));
    table.bind("native_media_capture", answered_later(&NativeCalls::native_media_capture));
    table.bind("native_screen_capture", answered_later(&NativeCalls::native_screen_capture));
    table.bind("native_screen_sources", [this](const CommandCall& c) { return native_screen_sources(c.args); });
    table.bind("native_peer_replace", answered_later(&NativeCalls::native_peer_replace));
    table.bind("native_peer_bitrate", answered_later(&NativeCalls::native_peer_bitrate));
    table.bind("native_peer_stop_slots", answered_later(&NativeCalls::native_peer_stop_slots));
    table.bind("native_peer_wait_outbound", answered_later(&NativeCalls::native_peer_wait_outbound));
    table.bind("native_peer_mids", [this](const CommandCall& c) { return native_peer_mids(c.args); });
    table.bind("native_peer_relayed", [this](const CommandCall& c) { return native_peer_relayed(c.args); });
    table.bind("native_calls_diagnostics", [this](const CommandCall& c) { return native_calls_diagnostics(c.args); });
    table.bind("native_peer_data", [this](const CommandCall& c) { return native_peer_data(c.args); });
    table.bind("native_media_enabled", [this](const CommandCall& c) { return native_media_enabled(c.args); });
    table.bind("native_media_stop", [this](const CommandCall& c) { return native_media_stop(c.args); });
    table.bind("native_media_frame", [this](const CommandCall& c) { return native_media_frame(c.args); });
    table.bind("native_media_audio_level", [this](const CommandCall& c) { return native_media_audio_level(c.args); });
    table.bind("native_media_audio_levels", [this](const CommandCall& c) { return native_media_audio_levels(c.args); });
    table.bind("native_media_constraints", [this](const CommandCall& c) { return native_media_constraints(c.args); });
}

}  // namespace plinthwick::calls
