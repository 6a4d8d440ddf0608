/*
 * Fans broadcasts, presence and database row changes out to the channel members of this server.
 * Members are grouped in scopes keyed by privacy and topic, which also hold the presences tracked
 * here and those relayed from other servers. mutex_ guards the scopes: broadcasts and row changes
 * copy their receivers under it and send after releasing it, while presence diffs are sent with it
 * held. What starts here is delivered and then handed to the relay; what arrives through the
 * relayed_ methods is not relayed again.
 */
#include "realtime_hub.hpp"

#include "caller_transaction.hpp"
#include "crypto.hpp"
#include "realtime_access.hpp"
#include "rest_sql.hpp"

#include <array>
#include <iostream>
#include <thread>

namespace plinthwick::backend {
namespace {

// An empty table or "*" takes every table of the schema. A DELETE is tested on its old record with
// absent columns counted as met: with the filter room_id=eq.5 and a record holding only id, it
// still matches, since the record cannot show otherwise.
bool event_matches(const ChangeBinding& binding, const RowChange& change) {
    if (binding.schema != change.schema) return false;
    if (!binding.table.empty() && binding.table != "*" && binding.table != change.table) return false;
    if (binding.event != "*" && binding.event != change.type) return false;
    bool deleted = change.type == "DELETE";
    return row_matches(binding.conditions, deleted ? change.old_record : change.record, deleted);
}

Json change_payload(const RowChange& change, const Json& ids) {
    Json data = {{"schema", change.schema}, {"table", change.table},     {"commit_timestamp", change.commit_timestamp},
                 {"type", change.type},     {"columns", change.columns}, {"errors", nullptr}};
    if (change.type != "DELETE") data["record"] = change.record;
    if (change.type != "INSERT") data["old_record"] = change.old_record;
    return {{"ids", ids}, {"data", data}};
}

void merge_metas(Json& into, const std::string& key, const Json& meta) {
    if (!into.contains(key)) into[key] = {{"metas", Json::array()}};
    into[key]["metas"].push_back(meta);
}

// Receivers that would be sent the same bytes share one encoding: a message
// fanned out to many channels is encoded once per wire version and per what
// differs between its receivers (`variant`: join ref, topic, binding ids).
class SharedEncodings {
public:
    // The variant must name everything in which the messages of two receivers can differ, apart
    // from the wire version. make_message runs only for the first receiver of a variant, and
    // whatever it builds for that one is what the later ones get.
    template <class MakeMessage>
    SharedFrame frame(WireVersion version, const std::string& variant, MakeMessage make_message) {
        auto [at, fresh] = frames_.try_emplace((version == WireVersion::v2 ? "2|" : "1|") + variant);
        if (fresh) at->second = std::make_shared<const EncodedFrame>(encode_frame(make_message(), version));
        return at->second;
    }

private:
    std::map<std::string, SharedFrame> frames_;
};

// A table that leaves the publication can go on being heard for up to this long; in return a burst
// of changes to it costs one lookup a second.
constexpr auto publication_trusted_for = std::chrono::seconds(1);

Json broadcast_relay_message(const std::string& topic, bool is_private, const ChannelMessage& message) {
    Json relayed = {{"kind", "broadcast"}, {"topic", topic}, {"private", is_private}, {"payload", message.payload}};
    // Base64, because the relayed message is JSON and raw bytes need not be valid text.
    if (message.binary_payload) relayed["binary"] = base64_encode(*message.binary_payload);
    return relayed;
}

}  // namespace

Caller ChannelMember::caller() const {
    std::lock_guard lock(caller_mutex_);
    return caller_;
}

std::string ChannelMember::caller_key() const {
    std::lock_guard lock(caller_mutex_);
    return caller_key_;
}

void ChannelMember::set_caller(Caller caller) {
    // Built before the move below empties the caller. Equal role and claims give an equal key,
    // which lets dispatch check once for several members.
    std::string key = caller.role + "|" + caller.claims.dump();
    std::lock_guard lock(caller_mutex_);
    caller_ = std::move(caller);
    caller_key_ = std::move(key);
}

std::string RealtimeHub::scope_key(const std::string& topic, bool is_private) {
    // A private channel and a public one of the same name never share messages.
    return (is_private ? "private|" : "public|") + topic;
}

// Joining and reading the presences happen under one lock, so no presence change falls between the
// returned state and the diffs that follow it. A scope that does not exist yet is created.
Json RealtimeHub::join(const std::shared_ptr<ChannelMember>& member) {
    std::lock_guard lock(mutex_);
    Scope& scope = scopes_[scope_key(*member)];
    scope.members.push_back(member);
    return presence_state_of(scope);
}

Json RealtimeHub::presence_state(const ChannelMember& member) {
    std::lock_guard lock(mutex_);
    auto found = scopes_.find(scope_key(member));
    return found == scopes_.end() ? Json::object() : presence_state_of(found->second);
}

Json RealtimeHub::presence_state_of(const Scope& scope) const {
    Json state = Json::object();
    for (const auto& [owner, presence] : scope.presences) merge_metas(state, presence.key, presence.meta);
    for (const auto& [id, presence] : scope.relayed) merge_metas(state, presence.key, presence.meta);
    return state;
}

void RealtimeHub::leave(const std::shared_ptr<ChannelMember>& member) {
    std::lock_guard lock(mutex_);
    auto found = scopes_.find(scope_key(*member));
    if (found == scopes_.end()) return;
    Scope& scope = found->second;
    // The member goes first, so it is not sent the diff of its own departure. Its presence has to
    // go too: presences are keyed by the member's bare address, which own_presences follows.
    std::erase(scope.members, member);
    auto before = metas_by_key(scope, {member->presence_key});
    if (auto removed = remove_presence(scope, *member)) {
        announce(scope, before);
        relay_presence(*member, *removed, false);
    }
    // Another server's presences stay known for the members who join later.
    if (scope.members.empty() && scope.relayed.empty()) scopes_.erase(found);
}

// The sender is left out unless it asked to hear itself. The relayed copy needs no such mark,
// since the sender is a member on this server.
void RealtimeHub::broadcast(const ChannelMember& sender, const ChannelMessage& message) {
    deliver(scope_key(sender), message, sender.broadcast_self ? nullptr : &sender);
    relay(broadcast_relay_message(sender.topic, sender.is_private, message));
}

void RealtimeHub::publish(const std::string& topic, bool is_private, const ChannelMessage& message) {
    deliver(scope_key(topic, is_private), message, nullptr);
    relay(broadcast_relay_message(topic, is_private, message));
}

// Delivers without relaying on, which would send the message round the servers again. A missing
// field throws from at(); binary content that does not decode drops the message.
void RealtimeHub::relayed_broadcast(const Json& relayed) {
    ChannelMessage message{
        nullptr, nullptr, relayed.at("topic").get<std::string>(), "broadcast", relayed.at("payload"), std::nullopt};
    if (auto binary = relayed.find("binary"); binary != relayed.end()) {
        auto bytes = base64_decode(binary->get<std::string>());
        if (!bytes) return;
        message.binary_payload = std::move(*bytes);
    }
    deliver(scope_key(message.topic, relayed.at("private").get<bool>()), message, nullptr);
}

void RealtimeHub::relay(Json message) const {
    if (relay_) relay_(std::move(message));
}

// A null meta says that the presence is gone; relayed_presence on the receiving side leaves the
// entry out on seeing it.
void RealtimeHub::relay_presence(const ChannelMember& member, const Presence& presence, bool present) const {
    relay({{"kind", "presence"},
           {"topic", member.topic},
           {"private", member.is_private},
           {"id", presence.id},
           {"key", presence.key},
           {"meta", present ? presence.meta : Json()}});
}

void RealtimeHub::deliver(const std::string& key, const ChannelMessage& message, const ChannelMember* skip) {
    std::vector<std::shared_ptr<ChannelMember>> receivers;
    {
        std::lock_guard lock(mutex_);
        auto found = scopes_.find(key);
        if (found == scopes_.end()) return;
        // Copying the shared pointers keeps each receiver alive through the sends below, even if
        // it leaves the scope meanwhile.
        receivers = found->second.members;
    }
    SharedEncodings encodings;
    for (const auto& receiver : receivers) {
        if (receiver.get() == skip) continue;
        receiver->send_frame(encodings.frame(receiver->version, receiver->join_ref.dump(), [&] {
            ChannelMessage copy = message;
            copy.join_ref = receiver->join_ref;
            return copy;
        }));
    }
}

// Handing the presence back lets the caller relay its id and key after it is gone. The result is
// empty when the member tracked nothing, and leave and untrack then announce nothing.
std::optional<RealtimeHub::Presence> RealtimeHub::remove_presence(Scope& scope, const ChannelMember& member) {
    auto found = scope.presences.find(&member);
    if (found == scope.presences.end()) return std::nullopt;
    Presence removed = std::move(found->second);
    scope.presences.erase(found);
    return removed;
}

std::map<std::string, Json> RealtimeHub::metas_by_key(const Scope& scope, const std::set<std::string>& keys) {
    std::map<std::string, Json> metas;
    // Every requested key gets a list, so an empty one means nobody is present under it; announce
    // relies on this to tell arrivals from departures.
    for (const auto& key : keys) metas[key] = Json::array();
    auto add = [&](const Presence& presence) {
        if (auto found = metas.find(presence.key); found != metas.end()) found->second.push_back(presence.meta);
    };
    for (const auto& [owner, presence] : scope.presences) add(presence);
    for (const auto& [id, presence] : scope.relayed) add(presence);
    return metas;
}

// A key whose metas changed leaves whole, then joins whole with its metas
// as they are now, in two diffs. The realtime client, handed a join for a
// key it holds, strips the refs of that key's older metas, and a later
// leave of those could never remove them: a person would stay present for
// good. Joins therefore only ever name keys the clients do not hold.
void RealtimeHub::announce(Scope& scope, const std::map<std::string, Json>& before) {
    auto now = metas_by_key(scope, [&] {
        std::set<std::string> keys;
        for (const auto& [key, metas] : before) keys.insert(key);
        return keys;
    }());
    Json joins = Json::object();
    Json leaves = Json::object();
    for (const auto& [key, metas] : before) {
        const Json& current = now[key];
        if (metas == current) continue;
        // If u1 held [a] and now holds [a,b], the first diff has u1 leaving with [a] and the
        // second has it joining with [a,b]. A new key has an empty list before and only joins; one
        // whose last presence went only leaves.
        if (!metas.empty()) leaves[key] = {{"metas", metas}};
        if (!current.empty()) joins[key] = {{"metas", current}};
    }
    if (!leaves.empty()) send_presence_diff(scope, Json::object(), leaves);
    if (!joins.empty()) send_presence_diff(scope, joins, Json::object());
}

// Called with mutex_ held, so diffs are sent in the order in which the scope changed.
void RealtimeHub::send_presence_diff(Scope& scope, const Json& joins, const Json& leaves) {
    SharedEncodings encodings;
    for (const auto& receiver : scope.members) {
        if (!receiver->presence_enabled) continue;
        receiver->send_frame(encodings.frame(receiver->version, receiver->join_ref.dump(), [&] {
            return ChannelMessage{
                receiver->join_ref, nullptr, receiver->topic, "presence_diff", {{"joins", joins}, {"leaves", leaves}},
                std::nullopt};
        }));
    }
}

void RealtimeHub::track(const std::shared_ptr<ChannelMember>& member, const Json& state) {
    std::lock_guard lock(mutex_);
    auto found = scopes_.find(scope_key(*member));
    if (found == scopes_.end()) return;
    Scope& scope = found->second;
    auto before = metas_by_key(scope, {member->presence_key});
    // A second track replaces the member's first presence. The old id is kept below, so other
    // servers replace their entry instead of adding another.
    auto replaced = remove_presence(scope, *member);
    Json meta = state.is_object() ? state : Json::object();
    // Set after the state is copied, so it overrides a phx_ref the client put there. A fresh ref
    // makes the meta differ even when the state is the same, so a repeated track is announced
    // again.
    meta["phx_ref"] = base64url_encode(random_hex(8));
    Presence presence{member->presence_key, meta, replaced ? replaced->id : random_hex(8)};
    scope.presences[member.get()] = presence;
    announce(scope, before);
    relay_presence(*member, presence, true);
}

void RealtimeHub::untrack(const std::shared_ptr<ChannelMember>& member) {
    std::lock_guard lock(mutex_);
    auto found = scopes_.find(scope_key(*member));
    if (found == scopes_.end()) return;
    auto before = metas_by_key(found->second, {member->presence_key});
    if (auto removed = remove_presence(found->second, *member)) {
        announce(found->second, before);
        relay_presence(*member, *removed, false);
    }
}

void RealtimeHub::relayed_presence(const std::string& origin, const Json& entry) {
    std::string topic = entry.at("topic").get<std::string>();
    std::string key = scope_key(topic, entry.at("private").get<bool>());
    // The origin in front keeps ids of different servers apart, and the bar after it keeps s1 from
    // matching entries of s10.
    std::string id = origin + "|" + entry.at("id").get<std::string>();
    std::lock_guard lock(mutex_);
    // Created even without members here, so that those who join later see the presence.
    Scope& scope = scopes_[key];
    std::map<std::string, Presence> now;
    for (const auto& [known_id, presence] : scope.relayed) {
        // replace_relayed takes the full set of one origin, so a single change is applied by
        // carrying over that origin's other entries and then adding this one or leaving it out.
        if (known_id.starts_with(origin + "|") && known_id != id) now[known_id] = presence;
    }
    if (!entry.at("meta").is_null()) now[id] = {entry.at("key").get<std::string>(), entry.at("meta"), id};
    replace_relayed(scope, origin, now);
    if (scope.members.empty() && scope.relayed.empty()) scopes_.erase(key);
}

// Takes a full snapshot from one origin: whatever it does not list is gone, and an empty one
// clears everything that origin had. The entries are read before the lock is taken, so a malformed
// one throws before any scope has changed.
void RealtimeHub::relayed_presences(const std::string& origin, const Json& entries) {
    std::map<std::string, std::map<std::string, Presence>> by_scope;
    for (const auto& entry : entries) {
        std::string id = origin + "|" + entry.at("id").get<std::string>();
        by_scope[scope_key(entry.at("topic").get<std::string>(), entry.at("private").get<bool>())][id] = {
            entry.at("key").get<std::string>(), entry.at("meta"), id};
    }
    std::lock_guard lock(mutex_);
    for (auto& [key, scope] : scopes_) {
        if (!by_scope.contains(key)) replace_relayed(scope, origin, {});
    }
    for (const auto& [key, now] : by_scope) replace_relayed(scopes_[key], origin, now);
    std::erase_if(scopes_, [](const auto& item) { return item.second.members.empty() && item.second.relayed.empty(); });
}

// A presence that stayed as it was says nothing, so a repeated snapshot is silent.
void RealtimeHub::replace_relayed(Scope& scope, const std::string& origin, const std::map<std::string, Presence>& now) {
    std::set<std::string> keys;
    for (const auto& [id, presence] : scope.relayed) {
        if (id.starts_with(origin + "|")) keys.insert(presence.key);
    }
    // Old and new keys are compared together: without the old ones, a key that vanished would
    // never have its leave sent.
    for (const auto& [id, presence] : now) keys.insert(presence.key);
    auto before = metas_by_key(scope, keys);
    std::erase_if(scope.relayed, [&](const auto& item) { return item.first.starts_with(origin + "|"); });
    scope.relayed.insert(now.begin(), now.end());
    announce(scope, before);
}

// Lists only presences tracked on this server, in the form relayed_presences reads; those relayed
// from other servers are left out.
Json RealtimeHub::own_presences() {
    std::lock_guard lock(mutex_);
    Json entries = Json::array();
    for (const auto& [key, scope] : scopes_) {
        for (const auto& [owner, presence] : scope.presences) {
            entries.push_back({{"topic", owner->topic},
                               {"private", owner->is_private},
                               {"id", presence.id},
                               {"key", presence.key},
                               {"meta", presence.meta}});
        }
    }
    return entries;
}

// Runs on the change listener's thread only, as `dispatch` does.
bool RealtimeHub::published(const RowChange& change) {
    std::string table = quote_ident(change.schema) + "." + quote_ident(change.table);
    auto now = std::chrono::steady_clock::now();
    // Only a positive answer is cached, so a table just added is heard from its next change on. A
    // lookup that fails counts as unpublished, and dispatch then drops the change.
    if (auto known = published_until_.find(table); known != published_until_.end() && known->second > now) return true;
    auto lease = pool_.acquire();
    if (!lease) return false;
    auto found =
        (*lease)->exec({"SELECT 1 FROM pg_publication_tables WHERE pubname = 'supabase_realtime' "
                        "AND schemaname = $1 AND tablename = $2",
                        {change.schema, change.table}});
    bool is_published = found && found->rows() > 0;
    if (is_published)
        published_until_[table] = now + publication_trusted_for;
    else
        published_until_.erase(table);
    return is_published;
}

// Logical decoding reads a commit from the log a moment before the committing
// session has made it visible to others: a policy that looks other rows up
// (a room's participants, a project's members) would judge the change before
// the rows its own transaction wrote show, and drop it. Later snapshots only
// ever see more, so once one includes the transaction every check after it
// does too.
void RealtimeHub::await_committed_view(const RowChange& change) {
    if (change.xid == 0 || change.xid == seen_xid_) return;
    // A transaction already visible costs no pause. Otherwise the pauses add up to 388 ms between
    // nine checks, all spent on the calling thread, so later changes wait behind this one.
    static constexpr std::array<int, 8> pauses_ms = {1, 2, 5, 10, 20, 50, 100, 200};
    for (std::size_t attempt = 0;; ++attempt) {
        auto seen = transaction_seen(change.xid);
        if (!seen) return;  // the database did not answer: judge the change as things stand
        if (*seen) {
            seen_xid_ = change.xid;
            return;
        }
        if (attempt == pauses_ms.size()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(pauses_ms[attempt]));
    }
    std::cerr << "plinthwick-backend: realtime: transaction " << change.xid
              << " is still not visible; its change is judged as things stand" << std::endl;
}

// Whether a snapshot taken now includes the transaction `xid` (the stream's
// 32-bit id, widened with the current epoch).
std::optional<bool> RealtimeHub::transaction_seen(std::uint32_t xid) {
    auto lease = pool_.acquire();
    if (!lease) return std::nullopt;
    // The stream's id lacks its epoch, so the upper half of xmax is put in front: with xmax
    // 4294967396 and xid 40 the candidate is 4294967336. In the first epoch nothing is subtracted,
    // as that would make the id negative.
    auto seen =
        (*lease)->exec({"SELECT pg_visible_in_snapshot(CASE WHEN candidate >= xmax AND candidate >= 4294967296 "
                        "THEN candidate - 4294967296 "
                        "ELSE candidate END::text::xid8, snapshot) FROM (SELECT snapshot, xmax, "
                        "(xmax >> 32 << 32) | $1::bigint AS candidate FROM (SELECT snapshot, "
                        "pg_snapshot_xmax(snapshot)::text::bigint AS xmax FROM "
                        "(SELECT pg_current_snapshot() AS snapshot) now) bounds) widened",
                        {std::to_string(xid)}});
    if (!seen) return std::nullopt;
    return seen->value(0, 0) == "t";
}

// Judges the row image by asking the database under the caller's role and claims. Whatever goes
// wrong, from a record that is no object to a failed query, counts as not visible, so an error
// withholds the change. For the service role no query is made.
bool RealtimeHub::visible_to(const Caller& caller, const RowChange& change) {
    if (caller.role == "service_role") return true;
    if (!change.record.is_object()) return false;
    auto transaction = CallerTransaction::open(pool_, {caller.role, caller.claims});
    if (!transaction) return false;
    auto results =
        transaction->finish({{"SELECT realtime.row_visible($1::regclass, $2::jsonb)",
                              {quote_ident(change.schema) + "." + quote_ident(change.table), change.record.dump()}}});
    return results && results->front().value(0, 0) == "t";
}

void RealtimeHub::dispatch(const RowChange& change) {
    struct Delivery {
        std::shared_ptr<ChannelMember> member;
        Json ids = Json::array();
    };
    // Only collecting the receivers needs the lock; the queries and sends that follow run without
    // it. Matching bindings comes first, so a change nobody listens for costs no query.
    std::vector<Delivery> deliveries;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [key, scope] : scopes_) {
            for (const auto& member : scope.members) {
                Delivery delivery{member};
                for (const auto& binding : member->bindings) {
                    // Several bindings of one member can match, and it then gets one message with
                    // all their ids.
                    if (event_matches(binding, change)) delivery.ids.push_back(binding.id);
                }
                if (!delivery.ids.empty()) deliveries.push_back(std::move(delivery));
            }
        }
    }
    // wal2json reports every table: a schema-wide binding ("*") must still
    // hear only the tables of the publication.
    if (deliveries.empty() || !published(change)) return;
    // One visibility check per distinct caller: many channels of one user
    // cost one query. The row image is judged, not the row as it is now. A
    // DELETE's image holds the key columns only: its message carries no more.
    std::map<std::string, bool> visible;
    SharedEncodings encodings;
    // Has to come before the first visible_to, whose answer is reused for members with the same
    // caller key.
    if (change.type != "DELETE") await_committed_view(change);
    for (const auto& delivery : deliveries) {
        if (change.type != "DELETE") {
            std::string who = delivery.member->caller_key();
            auto known = visible.find(who);
            if (known == visible.end())
                known = visible.emplace(who, visible_to(delivery.member->caller(), change)).first;
            if (!known->second) continue;
        }
        const ChannelMember& member = *delivery.member;
        // These members come from different scopes, so the topic and the binding ids belong in the
        // variant beside the join ref.
        std::string variant = member.topic + "|" + member.join_ref.dump() + "|" + delivery.ids.dump();
        member.send_frame(encodings.frame(member.version, variant, [&] {
            return ChannelMessage{
                member.join_ref, nullptr, member.topic, "postgres_changes", change_payload(change, delivery.ids),
                std::nullopt};
        }));
    }
}

void RealtimeHub::changes_interrupted() {
    std::vector<std::shared_ptr<ChannelMember>> listening;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [key, scope] : scopes_) {
            for (const auto& member : scope.members) {
                if (!member->bindings.empty()) listening.push_back(member);
            }
        }
    }
    SharedEncodings encodings;
    for (const auto& member : listening) {
        // The system message names the channel, so the topic is part of the variant.
        member->send_frame(encodings.frame(member->version, member->topic + "|" + member->join_ref.dump(), [&] {
            return ChannelMessage{
                member->join_ref,
                nullptr,
                member->topic,
                "system",
                system_message(member->topic, "postgres_changes", "error",
                               "The change stream was interrupted and changes may have been missed: reload"),
                std::nullopt};
        }));
    }
}

}  // namespace plinthwick::backend
