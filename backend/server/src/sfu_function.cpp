/*
 * Brokers one signed-in person's media connection to a Janus VideoRoom and keeps its state in a
 * database row between HTTP requests. handle() identifies the space from the body and picks an
 * action. Apart from "leave", every action calls Request::enter(), which returns the room number,
 * the caller's row and the peers' rows. The action then talks to Janus with the handle ids in that
 * row and writes the row back with save() if it changed. Nothing is held in memory between calls,
 * so "session" has to come first: push, pull and close answer 409 without a row, and renegotiate
 * also needs an earlier pull.
 */
#include "sfu_function.hpp"

#include "caller_transaction.hpp"
#include "crypto.hpp"
#include "error_catalogue.hpp"
#include "uuid_text.hpp"

#include <set>

namespace plinthwick::backend {

// What the database answered about the caller's space for this request.
struct SfuFunction::Space {
    // Zero stands for "the database named no room", because enter() falls back to it when the
    // field is absent.
    std::uint64_t janus_room = 0;
    Json mine;   // the caller's session row, or null
    Json peers;  // user id -> {publisherId, tracks, published}
};

// Bundles what the actions need for one call. It holds references to the function object, the
// caller and the body, so it must not outlive handle(), which creates it on its stack.
struct SfuFunction::Request {
    const SfuFunction& function;
    const Caller& caller;
    const Json& body;
    std::string user_id;
    std::string space_id;  // call room id, or office room session id
    PgParam zone;          // office zone id

    // The order is fixed by the SQL texts below: $1 is the kind of space, $2 its id and $3 the
    // zone. For a call the zone holds no value.
    std::vector<PgParam> space_params() const {
        return {function.scope_ == SfuScope::Call ? "call" : "office", space_id, zone};
    }

    // Runs one SQL function in a transaction opened with the caller's own role and claims, so the
    // database decides with that identity. Values in `extra` follow the three space parameters and
    // therefore start at $4. No row, no column or an SQL NULL all come back as JSON null, which
    // callers must be ready for.
    std::expected<Json, PgError> procedure(const std::string& sql, std::vector<PgParam> extra = {}) const {
        auto params = space_params();
        params.insert(params.end(), extra.begin(), extra.end());
        auto transaction = CallerTransaction::open(function.pool_, {caller.role, caller.claims});
        // The empty SQLSTATE marks a failure to get a transaction at all; database_failure() turns
        // exactly that into a 503.
        if (!transaction) return std::unexpected(PgError{"", transaction.error(), "", ""});
        auto results = transaction->finish({{sql, params}});
        if (!results) return std::unexpected(results.error());
        const PgResult& result = results->front();
        if (result.rows() == 0 || result.columns() == 0 || result.is_null(0, 0)) return Json();
        // Parsing without exceptions gives a discarded value for malformed text instead of
        // throwing.
        return Json::parse(result.value(0, 0), nullptr, false);
    }

    // Asks the database about the space, then clears up Janus sessions it reports as stale before
    // handing back the caller's row and the peers. This runs on each action but "leave", so old
    // sessions are destroyed as a side effect of ordinary use.
    std::expected<Space, PgError> enter() const {
        auto entered = procedure("SELECT private.sfu_enter($1, $2::uuid, $3)::text");
        if (!entered) return std::unexpected(entered.error());
        // Failures to destroy are ignored on purpose of the flow: a stale session that is already
        // gone must not stop the caller's own action. Entries that are not unsigned numbers are
        // skipped.
        for (const Json& stale : entered->value("stale", Json::array()))
            if (stale.is_number_unsigned()) (void)function.janus_.destroy_session(stale.get<std::uint64_t>());
        return Space{entered->value("janusRoom", std::uint64_t{0}), entered->value("mine", Json()),
                     entered->value("peers", Json::object())};
    }

    // Sends the whole row as $4, so callers change a copy of `mine` and save all of it, not just
    // the changed field.
    std::expected<void, PgError> save(const Json& row) const {
        auto saved = procedure("SELECT private.sfu_save($1, $2::uuid, $3, $4::jsonb)::text", {row.dump()});
        if (!saved) return std::unexpected(saved.error());
        return {};
    }
};

namespace {

HttpResponse refusal(int status, const std::string& code, const std::string& message) {
    return HttpResponse::json(status, {{"error", message}, {"code", code}});
}

// Maps the SQLSTATE to an HTTP status. 42501 is PostgreSQL's insufficient privilege and is the one
// case that gets the code "sfu-forbidden"; class 22 (bad data) and P0 (raised in PL/pgSQL) count
// as the client's error. The empty state from procedure() means the database could not be used,
// hence 503 and not 500.
HttpResponse database_failure(const PgError& error) {
    int status = error.sqlstate == "42501"                                              ? 403
                 : error.sqlstate.starts_with("22") || error.sqlstate.starts_with("OF") ? 400
                 : error.sqlstate.starts_with("P0") || error.sqlstate.starts_with("PJ") ? 400
                 : error.sqlstate.empty()                                               ? 503
                                                                                        : 500;
    return refusal(status, status == 403 ? "sfu-forbidden" : "sfu-failed", error.message);
}

// A refusal by the SFU becomes 502 and a timeout 504; other codes are treated as the SFU being
// unavailable, 503. The Janus error code is passed on to the client unchanged.
HttpResponse sfu_failure(const JanusError& error) {
    int status = error.code == "sfu-refused" ? 502 : error.code == "sfu-timeout" ? 504 : 503;
    return refusal(status, error.code, error.message);
}

// Shapes random hex digits into a version 4 UUID. Digit 12 is set to the version, and digit 16 is
// reduced to its low two bits to pick the variant: an "e" is 14, 14 & 3 is 2, and "89ab"[2] gives
// "a". The other digits stay random.
std::string new_uuid() {
    std::string hex = random_hex(16);
    hex[12] = '4';
    hex[16] = "89ab"[std::stoi(hex.substr(16, 1), nullptr, 16) & 3];
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
           hex.substr(20);
}

// Checks a session description from the client and rebuilds it in the form Janus takes as a jsep.
// The result is empty if the type differs from the one expected or the SDP is not a string of 1 to
// 200000 bytes. Only the fields named here reach the SFU, whatever else the client sent.
std::optional<Json> sdp_of(const Json& value, const char* type) {
    if (!value.is_object() || value.value("type", "") != type) return std::nullopt;
    const Json& sdp = value.value("sdp", Json());
    if (!sdp.is_string() || sdp.get_ref<const std::string&>().empty() ||
        sdp.get_ref<const std::string&>().size() > 200000)
        return std::nullopt;
    // "trickle" false tells Janus not to wait for more ICE candidates, since this API has no
    // action that would deliver them later.
    return Json{{"type", type}, {"sdp", sdp}, {"trickle", false}};
}

// The limit counts bytes, not characters, and an empty text is refused.
bool is_short_text(const Json& value, std::size_t limit = 64) {
    return value.is_string() && !value.get_ref<const std::string&>().empty() &&
           value.get_ref<const std::string&>().size() <= limit;
}

// A published track the caller names: its own "<userId>-audio", "-video" or
// "-screen", of kind audio or video, on a media line of its offer.
std::optional<Json> own_track(const Json& track, const std::string& user_id) {
    // The name is compared with texts built from the caller's own id, so nobody can publish a
    // track under another person's name. The result is rebuilt from three fields, which keeps
    // extra client fields out of the saved row.
    if (!track.is_object() || !is_short_text(track.value("mid", Json()))) return std::nullopt;
    const Json& name = track.value("trackName", Json());
    const Json& kind = track.value("kind", Json());
    if (!name.is_string() || !kind.is_string()) return std::nullopt;
    const std::string& text = name.get_ref<const std::string&>();
    if (text != user_id + "-audio" && text != user_id + "-video" && text != user_id + "-screen") return std::nullopt;
    if (kind != "audio" && kind != "video") return std::nullopt;
    return Json{{"mid", track["mid"]}, {"trackName", name}, {"kind", kind}};
}

// Reads an id from a row, with 0 for a missing, null or non-numeric field. Callers use 0 as "no
// such handle", for instance for the null subscriber_handle of a new session.
std::uint64_t number(const Json& row, const char* key) {
    const Json& value = row.value(key, Json());
    return value.is_number_unsigned() ? value.get<std::uint64_t>() : 0;
}

// The publishers of a room that have media up on the SFU.
std::set<std::uint64_t> live_publishers(const JanusClient& janus, const Json& mine, std::uint64_t room) {
    // The question goes through the caller's own publisher handle, so the caller needs an open
    // session. If Janus does not answer, the set stays empty and pull() reports tracks as
    // unavailable instead of failing.
    std::set<std::uint64_t> live;
    auto listed = janus.request(number(mine, "janus_session"), number(mine, "publisher_handle"),
                                {{"request", "listparticipants"}, {"room", room}});
    if (!listed) return live;
    for (const Json& person : listed->data.value("participants", Json::array()))
        if (person.value("publisher", false) && person.contains("id") && person["id"].is_number_unsigned())
            live.insert(person["id"].get<std::uint64_t>());
    return live;
}

}  // namespace

// Checks the identity first, then the fields that name the space, and only then the action, so the
// actions can rely on a UUID for the user and the space and, in an office, a zone of 1 to 64
// bytes.
HttpResponse SfuFunction::handle(const Caller& caller, const Json& body) const {
    if (caller.role != "authenticated") return refusal(401, "sfu-forbidden", "Sign in to use call media");
    std::string user_id = caller.claims.value("sub", "");
    if (!is_uuid_text(user_id)) return refusal(401, "sfu-forbidden", "Sign in to use call media");
    Request request{*this, caller, body, user_id, "", std::nullopt};
    if (scope_ == SfuScope::Call) {
        if (!is_uuid_text(body.value("roomId", Json())))
            return refusal(400, "sfu-bad-request", "roomId must be a UUID");
        request.space_id = body["roomId"].get<std::string>();
    } else {
        if (!is_uuid_text(body.value("sessionId", Json())))
            return refusal(400, "sfu-bad-request", "sessionId must be a UUID");
        if (!is_short_text(body.value("zoneId", Json())))
            return refusal(400, "sfu-bad-request", "zoneId must be a text of at most 64 characters");
        request.space_id = body["sessionId"].get<std::string>();
        request.zone = body["zoneId"].get<std::string>();
    }
    std::string action = body.value("action", "");
    // "leave" is dispatched before the check for a configured SFU, so a person's row can be
    // forgotten even on a backend that has no SFU.
    if (action == "leave") return leave(request);
    if (!janus_.configured()) return refusal(503, "sfu-unavailable", "No SFU is configured on this backend");
    if (action == "session") return open_session(request);
    if (action == "push") return push(request);
    if (action == "pull") return pull(request);
    if (action == "renegotiate") return renegotiate(request);
    if (action == "close") return close(request);
    // The unknown action is cut to 40 bytes so that a long text from the client is not echoed
    // whole.
    return refusal(400, "sfu-bad-request", "Unknown action: " + action.substr(0, 40));
}

// A fresh SFU session for the caller in the space: a Janus session with a
// publisher handle joined to the space's VideoRoom (created on first use).
HttpResponse SfuFunction::open_session(const Request& request) const {
    auto space = request.enter();
    if (!space) return database_failure(space.error());
    // A caller has one session per space. Opening again replaces the earlier one, and a failure to
    // destroy it is ignored because Janus may have dropped it already.
    if (!space->mine.is_null()) (void)janus_.destroy_session(number(space->mine, "janus_session"));
    auto session = janus_.create_session();
    if (!session) return sfu_failure(session.error());
    // From here on the new Janus session exists but no row refers to it yet, so each failure has
    // to destroy it or it would be left behind.
    auto fail = [&](const JanusError& error) {
        (void)janus_.destroy_session(*session);
        return sfu_failure(error);
    };
    auto handle = janus_.attach_videoroom(*session);
    if (!handle) return fail(handle.error());
    auto created = janus_.request(*session, *handle,
                                  {{"request", "create"},
                                   {"room", space->janus_room},
                                   {"publishers", 16},
                                   {"audiocodec", "opus"},
                                   {"videocodec", "vp8"},
                                   {"notify_joining", false}});
    // Creation is tried on every opening, without asking first whether the room is there. Of
    // several people who open at once one creates it, and the others get this code, which counts
    // as success.
    constexpr int kRoomExists = 427;
    if (!created && created.error().janus_code != kRoomExists) return fail(created.error());
    auto joined = janus_.request(
        *session, *handle,
        {{"request", "join"}, {"ptype", "publisher"}, {"room", space->janus_room}, {"display", request.user_id}});
    if (!joined) return fail(joined.error());
    // The row starts unpublished and without a subscriber handle. push() reads "published" to
    // choose its request, and pull() attaches a subscriber when the handle is null.
    Json row{{"client_session", new_uuid()}, {"janus_session", *session},
             {"publisher_handle", *handle},  {"publisher_id", joined->data.value("id", std::uint64_t{0})},
             {"subscriber_handle", nullptr}, {"published", false},
             {"tracks", Json::array()},      {"subscriptions", Json::object()}};
    if (auto saved = request.save(row); !saved) {
        (void)janus_.destroy_session(*session);
        return database_failure(saved.error());
    }
    // The client gets the random id only; the Janus session and handle ids stay in the saved row.
    return HttpResponse::json(200, {{"sessionId", row["client_session"]}});
}

// Publishes the caller's media lines from its offer; the SFU answers.
HttpResponse SfuFunction::push(const Request& request) const {
    auto offer = sdp_of(request.body.value("offer", Json()), "offer");
    if (!offer) return refusal(400, "sfu-bad-request", "offer must be an SDP offer");
    const Json& listed = request.body.value("tracks", Json());
    if (!listed.is_array() || listed.empty() || listed.size() > 8)
        return refusal(400, "sfu-bad-request", "tracks must list the media lines pushed");
    // All tracks are checked before the database or the SFU is touched, so one bad entry refuses
    // the whole push with nothing changed.
    Json tracks = Json::array();
    for (const Json& track : listed) {
        auto checked = own_track(track, request.user_id);
        if (!checked) return refusal(400, "sfu-bad-request", "A track must be one of the caller's own, on a mid");
        tracks.push_back(*checked);
    }
    auto space = request.enter();
    if (!space) return database_failure(space.error());
    Json mine = space->mine;
    if (mine.is_null()) return refusal(409, "sfu-session", "Open an SFU session first");
    // The first offer on a publisher handle must be sent with "publish"; later offers renegotiate
    // the same connection with "configure".
    bool published = mine.value("published", false);
    auto reply = janus_.request(number(mine, "janus_session"), number(mine, "publisher_handle"),
                                {{"request", published ? "configure" : "publish"}}, *offer);
    if (!reply) return sfu_failure(reply.error());
    if (!reply->jsep.is_object() || reply->jsep.value("type", "") != "answer")
        return refusal(502, "sfu-push", "The SFU sent no answer");
    // Merges the new tracks into the saved ones. An old track is dropped if a new one takes over
    // its mid or its name. With audio on mid 0 and video on mid 1 saved, pushing screen on mid 1
    // drops the video and leaves audio and screen.
    Json kept = Json::array();
    for (const Json& old : mine.value("tracks", Json::array())) {
        bool replaced = false;
        for (const Json& track : tracks)
            replaced = replaced || track["mid"] == old["mid"] || track["trackName"] == old["trackName"];
        if (!replaced) kept.push_back(old);
    }
    for (const Json& track : tracks) kept.push_back(track);
    mine["tracks"] = kept;
    mine["published"] = true;
    if (auto saved = request.save(mine); !saved) return database_failure(saved.error());
    return HttpResponse::json(200, {{"answer", {{"type", "answer"}, {"sdp", reply->jsep["sdp"]}}}});
}

// Subscribes the caller to other people's tracks in the space. A person
// who is not seated or does not publish that track (yet) answers
// "peer_unavailable" for it; tracks already received keep their mid.
HttpResponse SfuFunction::pull(const Request& request) const {
    const Json& wanted = request.body.value("tracks", Json());
    if (!wanted.is_array() || wanted.empty() || wanted.size() > 32)
        return refusal(400, "sfu-bad-request", "tracks must list the tracks wanted");
    for (const Json& track : wanted)
        if (!track.is_object() || !is_uuid_text(track.value("userId", Json())) ||
            !is_short_text(track.value("trackName", Json()), 100))
            return refusal(400, "sfu-bad-request", "A track wanted needs userId and trackName");
    auto space = request.enter();
    if (!space) return database_failure(space.error());
    Json mine = space->mine;
    if (mine.is_null()) return refusal(409, "sfu-session", "Open an SFU session first");
    // A reference into `mine`, so entries added below are part of the row that is saved at the
    // end. Keys are the mids on the caller's receiving connection, not the publishers' mids.
    Json& subscriptions = mine["subscriptions"];
    if (!subscriptions.is_object()) subscriptions = Json::object();

    // The database knows which tracks a peer announced, and Janus knows who is really sending. A
    // track is asked for only if both agree.
    auto live = live_publishers(janus_, mine, space->janus_room);
    Json answers = Json::array();
    Json streams = Json::array();
    std::vector<Json> asked;  // {userId, trackName, feed, feedMid} per stream
    for (const Json& track : wanted) {
        const std::string& user = track["userId"].get_ref<const std::string&>();
        const std::string& name = track["trackName"].get_ref<const std::string&>();
        Json answer{{"userId", user}, {"trackName", name}};
        const Json& peer = space->peers.value(user, Json());
        std::uint64_t feed = peer.is_object() ? number(peer, "publisherId") : 0;
        std::string feed_mid;
        for (const Json& published : peer.is_object() ? peer.value("tracks", Json::array()) : Json::array())
            if (published.value("trackName", "") == name) feed_mid = published.value("mid", "");
        // Also refuses the caller's own tracks. This error concerns one track only, so the rest of
        // the list is still served and the client can ask again for this one later.
        if (user == request.user_id || feed == 0 || feed_mid.empty() || !live.contains(feed)) {
            answer["errorCode"] = "peer_unavailable";
            answers.push_back(answer);
            continue;
        }
        // A held subscription must match the feed and its mid as well as the person and the name.
        // If a peer reconnects and its publisher id goes from 7 to 9, the old entry no longer
        // matches and the track is subscribed anew.
        std::string held;
        for (const auto& [mid, entry] : subscriptions.items())
            if (entry.value("userId", "") == user && entry.value("trackName", "") == name &&
                number(entry, "feed") == feed && entry.value("feedMid", "") == feed_mid)
                held = mid;
        if (!held.empty()) {
            answer["mid"] = held;
            answers.push_back(answer);
            continue;
        }
        streams.push_back({{"feed", feed}, {"mid", feed_mid}});
        asked.push_back({{"userId", user}, {"trackName", name}, {"feed", feed}, {"feedMid", feed_mid}});
    }

    Json offer;
    // When every wanted track was unavailable or already held, neither Janus nor the row is
    // touched. Answers settled above come first in the list, so clients must match them by userId
    // and trackName, not by position.
    if (!streams.empty()) {
        std::uint64_t session = number(mine, "janus_session");
        std::uint64_t handle = number(mine, "subscriber_handle");
        std::expected<JanusReply, JanusError> reply;
        // The first pull attaches a second handle and joins it as a subscriber with its initial
        // streams. Later pulls add streams to that same handle, so all received tracks share one
        // connection.
        if (handle == 0) {
            auto attached = janus_.attach_videoroom(session);
            if (!attached) return sfu_failure(attached.error());
            handle = *attached;
            reply = janus_.request(session, handle,
                                   {{"request", "join"},
                                    {"ptype", "subscriber"},
                                    {"room", space->janus_room},
                                    {"streams", streams},
                                    {"autoupdate", false}});
            // Recorded only after a successful join, so the row never names a handle that has not
            // joined and the next pull starts again with a new one.
            if (reply) mine["subscriber_handle"] = handle;
        } else {
            reply = janus_.request(session, handle, {{"request", "subscribe"}, {"streams", streams}});
        }
        if (!reply) return sfu_failure(reply.error());
        if (reply->jsep.is_object() && reply->jsep.value("type", "") == "offer")
            offer = {{"type", "offer"}, {"sdp", reply->jsep["sdp"]}};
        const Json& given = reply->data.value("streams", Json::array());
        // Pairs each request with the stream Janus reports for the same feed and feed mid, and
        // takes the mid it has on the caller's side. That mid becomes the key under which the
        // subscription is kept; a track without one gets "track_not_found" and is not stored.
        for (Json& entry : asked) {
            Json answer{{"userId", entry["userId"]}, {"trackName", entry["trackName"]}};
            for (const Json& stream : given)
                if (stream.value("feed_id", std::uint64_t{0}) == number(entry, "feed") &&
                    stream.value("feed_mid", "") == entry["feedMid"].get<std::string>() && stream.contains("mid"))
                    answer["mid"] = stream["mid"];
            if (answer.contains("mid"))
                subscriptions[answer["mid"].get<std::string>()] = entry;
            else
                answer["errorCode"] = "track_not_found";
            answers.push_back(answer);
        }
        if (auto saved = request.save(mine); !saved) return database_failure(saved.error());
    }
    Json reply{{"tracks", answers}};
    // The offer is present only if Janus sent one. The client must then return its answer through
    // "renegotiate".
    if (!offer.is_null()) reply["offer"] = offer;
    return HttpResponse::json(200, reply);
}

// The caller's answer to the SFU's last offer of received tracks.
HttpResponse SfuFunction::renegotiate(const Request& request) const {
    auto answer = sdp_of(request.body.value("answer", Json()), "answer");
    if (!answer) return refusal(400, "sfu-bad-request", "answer must be an SDP answer");
    auto space = request.enter();
    if (!space) return database_failure(space.error());
    const Json& mine = space->mine;
    // A subscriber handle of 0 means that pull() never joined one, so there is no offer to answer.
    if (mine.is_null() || number(mine, "subscriber_handle") == 0)
        return refusal(409, "sfu-session", "Nothing was pulled to answer for");
    // "start" carries the client's answer on the subscriber handle. Nothing in the row changes, so
    // it is not saved.
    auto started = janus_.request(number(mine, "janus_session"), number(mine, "subscriber_handle"),
                                  {{"request", "start"}}, *answer);
    if (!started) return sfu_failure(started.error());
    return HttpResponse::json(200, Json::object());
}

// Stops media lines. With the caller's offer the lines are its own published
// ones and the SFU answers; without, they are received lines, which the SFU
// drops and offers the rest again (answered with "renegotiate").
HttpResponse SfuFunction::close(const Request& request) const {
    const Json& mids = request.body.value("mids", Json());
    if (!mids.is_array() || mids.empty() || mids.size() > 32)
        return refusal(400, "sfu-bad-request", "mids must list the media lines to stop");
    for (const Json& mid : mids)
        if (!is_short_text(mid)) return refusal(400, "sfu-bad-request", "A mid must be a short text");
    const Json& offered = request.body.value("offer", Json());
    auto offer = sdp_of(offered, "offer");
    // sdp_of() gives nothing both for a missing offer and for a malformed one. Telling them apart
    // here keeps a bad offer from being taken for a request to stop received lines.
    if (!offered.is_null() && !offer) return refusal(400, "sfu-bad-request", "offer must be an SDP offer");
    auto space = request.enter();
    if (!space) return database_failure(space.error());
    Json mine = space->mine;
    if (mine.is_null()) return refusal(409, "sfu-session", "Open an SFU session first");
    std::uint64_t session = number(mine, "janus_session");

    if (offer) {
        auto reply = janus_.request(session, number(mine, "publisher_handle"), {{"request", "configure"}}, *offer);
        if (!reply) return sfu_failure(reply.error());
        if (!reply->jsep.is_object() || reply->jsep.value("type", "") != "answer")
            return refusal(502, "sfu-close-answer-missing", "The SFU sent no answer");
        // Keeps the saved tracks whose mid is not listed. With tracks on mids 0, 1 and 2 and mids
        // ["1"], those on 0 and 2 remain. The row changes only after the SFU has answered the new
        // offer.
        Json kept = Json::array();
        for (const Json& track : mine.value("tracks", Json::array()))
            if (std::find(mids.begin(), mids.end(), track.value("mid", Json())) == mids.end()) kept.push_back(track);
        mine["tracks"] = kept;
        if (auto saved = request.save(mine); !saved) return database_failure(saved.error());
        return HttpResponse::json(200, {{"answer", {{"type", "answer"}, {"sdp", reply->jsep["sdp"]}}}});
    }

    Json& subscriptions = mine["subscriptions"];
    Json streams = Json::array();
    // Mids that are not subscribed are passed over. Erasing while looping also means a mid listed
    // twice is sent to Janus once, because the second lookup no longer finds it.
    for (const Json& mid : mids)
        if (subscriptions.is_object() && subscriptions.contains(mid.get<std::string>())) {
            streams.push_back({{"sub_mid", mid}});
            subscriptions.erase(mid.get<std::string>());
        }
    // With nothing to drop the request succeeds, so closing the same lines again does no harm.
    if (streams.empty() || number(mine, "subscriber_handle") == 0) return HttpResponse::json(200, Json::object());
    auto reply =
        janus_.request(session, number(mine, "subscriber_handle"), {{"request", "unsubscribe"}, {"streams", streams}});
    if (!reply) return sfu_failure(reply.error());
    // The erased entries are saved only once Janus has accepted the unsubscribe; on an error the
    // stored row still lists them.
    if (auto saved = request.save(mine); !saved) return database_failure(saved.error());
    Json answer = Json::object();
    if (reply->jsep.is_object() && reply->jsep.value("type", "") == "offer")
        answer["offer"] = {{"type", "offer"}, {"sdp", reply->jsep["sdp"]}};
    return HttpResponse::json(200, answer);
}

// Ends the caller's SFU session in the space, also after it left the call.
HttpResponse SfuFunction::leave(const Request& request) const {
    // Goes to the database directly instead of through enter(). If no row comes back there is
    // nothing to destroy and the answer is still 200, so leaving twice succeeds.
    auto forgotten = request.procedure("SELECT private.sfu_forget($1, $2::uuid, $3)::text");
    if (!forgotten) return database_failure(forgotten.error());
    if (forgotten->is_object() && janus_.configured())
        (void)janus_.destroy_session(number(*forgotten, "janus_session"));
    return HttpResponse::json(200, Json::object());
}

}  // namespace plinthwick::backend
