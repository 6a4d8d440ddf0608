#pragma once

#include "pg.hpp"
#include "realtime_filter.hpp"
#include "realtime_protocol.hpp"
#include "request_auth.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace plinthwick::backend {

// A committed row change as logical decoding reports it.
struct RowChange {
    std::string schema;
    std::string table;
    std::string type;  // INSERT, UPDATE or DELETE
    std::string commit_timestamp;
    Json columns = Json::array();  // [{name, type}]
    Json record;                   // new row (INSERT, UPDATE) or null
    Json old_record;               // key columns (UPDATE, DELETE) or null
    std::uint32_t xid = 0;         // the writing transaction; 0 when the stream did not say
};

struct ChangeBinding {
    long id = 0;
    std::string event;  // *, INSERT, UPDATE, DELETE
    std::string schema;
    std::string table;  // empty: every published table of the schema
    std::vector<ColumnCondition> conditions;
};

// One joined channel of one socket.
struct ChannelMember {
    std::string topic;  // "realtime:<name>"
    bool is_private = false;
    Json join_ref;
    bool broadcast_self = false;
    bool broadcast_ack = false;
    std::atomic<bool> presence_enabled{false};  // a track turns it on after the join
    std::string presence_key;
    bool can_write = true;  // private channels: may this caller broadcast
    std::vector<ChangeBinding> bindings;
    WireVersion version = WireVersion::v1;  // of the member's socket
    // Hands a frame to the member's socket: thread-safe, never blocks.
    std::function<void(SharedFrame)> send_frame;

    Caller caller() const;
    // Equal for callers who see the same rows: role and claims.
    std::string caller_key() const;
    void set_caller(Caller caller);

private:
    mutable std::mutex caller_mutex_;
    Caller caller_;
    std::string caller_key_;
};

// What this server tells the other servers of its database (broadcasts
// and presence changes of its own members), as one JSON message each.
using RelaySink = std::function<void(Json)>;

// The meeting point of every channel of this server: broadcast and presence
// fan out in memory, row changes arrive from the WAL listener and go to each
// member whose binding matches and whose caller may see the row. Broadcasts
// and presences of other servers of the same database arrive through the
// relay and reach this server's members as if they were its own.
class RealtimeHub {
public:
    explicit RealtimeHub(PgPool& pool) : pool_(pool) {}

    // Set once, before any channel is served.
    void relay_to(RelaySink sink) { relay_ = std::move(sink); }

    // Returns the presence state of the topic, for the joiner's presence_state.
    Json join(const std::shared_ptr<ChannelMember>& member);
    void leave(const std::shared_ptr<ChannelMember>& member);
    void broadcast(const ChannelMember& sender, const ChannelMessage& message);
    // To every channel of the topic (a broadcast sent without a joined channel).
    void publish(const std::string& topic, bool is_private, const ChannelMessage& message);
    void track(const std::shared_ptr<ChannelMember>& member, const Json& state);
    void untrack(const std::shared_ptr<ChannelMember>& member);
    // The presence state of the member's topic, as a join answers it.
    Json presence_state(const ChannelMember& member);
    void dispatch(const RowChange& change);
    // The change stream was lost and is read again from now on: changes
    // committed in between may never arrive, so every channel listening for
    // row changes is told to reload what it shows.
    void changes_interrupted();

    // From another server (`origin`): a broadcast, as `broadcast_relay_message` wrote it.
    void relayed_broadcast(const Json& relayed);
    // One presence of another server: {topic, private, id, key, meta}; a null meta is a leave.
    void relayed_presence(const std::string& origin, const Json& entry);
    // Every presence of another server at once, replacing what was known of it.
    void relayed_presences(const std::string& origin, const Json& entries);
    // The other server is gone: its presences leave.
    void forget_origin(const std::string& origin) { relayed_presences(origin, Json::array()); }
    // This server's own presences, for a server that asks for them all.
    Json own_presences();

private:
    struct Presence {
        std::string key;
        Json meta;
        std::string id;  // names it to the other servers
    };
    struct Scope {
        std::vector<std::shared_ptr<ChannelMember>> members;
        std::map<const ChannelMember*, Presence> presences;
        // Of the other servers' members, by "<origin>|<id>".
        std::map<std::string, Presence> relayed;
    };
    static std::string scope_key(const std::string& topic, bool is_private);
    static std::string scope_key(const ChannelMember& member) { return scope_key(member.topic, member.is_private); }
    void deliver(const std::string& key, const ChannelMessage& message, const ChannelMember* skip);
    void relay(Json message) const;
    void relay_presence(const ChannelMember& member, const Presence& presence, bool present) const;
    // Applies the relayed presences of one origin in one scope; answers whether anything changed.
    void replace_relayed(Scope& scope, const std::string& origin, const std::map<std::string, Presence>& now);
    void send_presence_diff(Scope& scope, const Json& joins, const Json& leaves);
    // Takes the member's presence out, if it had one.
    std::optional<Presence> remove_presence(Scope& scope, const ChannelMember& member);
    // The metas of each of `keys` in the scope, this server's and the others'.
    static std::map<std::string, Json> metas_by_key(const Scope& scope, const std::set<std::string>& keys);
    // Tells the members of every key whose metas are no longer `before`.
    void announce(Scope& scope, const std::map<std::string, Json>& before);
    bool visible_to(const Caller& caller, const RowChange& change);
    bool published(const RowChange& change);
    // Waits, briefly, until a snapshot taken now sees the change's transaction.
    void await_committed_view(const RowChange& change);
    std::optional<bool> transaction_seen(std::uint32_t xid);

    Json presence_state_of(const Scope& scope) const;

    PgPool& pool_;
    RelaySink relay_;
    std::mutex mutex_;
    std::map<std::string, Scope> scopes_;
    // Tables found in the publication, until when that answer is trusted:
    // a table added is heard at once, one removed within a second.
    std::map<std::string, std::chrono::steady_clock::time_point> published_until_;
    // The last transaction a snapshot was seen to include (listener thread only).
    std::uint32_t seen_xid_ = 0;
};

}  // namespace plinthwick::backend
