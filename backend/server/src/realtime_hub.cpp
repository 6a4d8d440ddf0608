#include "realtime_hub.hpp"

#include "caller_transaction.hpp"
#include "crypto.hpp"
#include "realtime_access.hpp"
#include "rest_sql.hpp"

namespace plinthwick::backend {
namespace {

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

Json metas_of(const std::string& key, const Json& meta) {
    return {{key, {{"metas", Json::array({meta})}}}};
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
    template <class MakeMessage>
    SharedFrame frame(WireVersion version, const std::string& variant, MakeMessage make_message) {
        auto [at, fresh] = frames_.try_emplace((version == WireVersion::v2 ? "2|" : "1|") + variant);
        if (fresh) at->second = std::make_shared<const EncodedFrame>(encode_frame(make_message(), version));
        return at->second;
    }

private:
    std::map<std::string, SharedFrame> frames_;
};

constexpr auto publication_trusted_for = std::chrono::seconds(1);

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
    std::string key = caller.role + "|" + caller.claims.dump();
    std::lock_guard lock(caller_mutex_);
    caller_ = std::move(caller);
    caller_key_ = std::move(key);
}

std::string RealtimeHub::scope_key(const std::string& topic, bool is_private) {
    // A private channel and a public one of the same name never share messages.
    return (is_private ? "private|" : "public|") + topic;
}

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
    return state;
}

void RealtimeHub::leave(const std::shared_ptr<ChannelMember>& member) {
    std::lock_guard lock(mutex_);
    auto found = scopes_.find(scope_key(*member));
    if (found == scopes_.end()) return;
    Scope& scope = found->second;
    std::erase(scope.members, member);
    Json leaves = Json::object();
    if (remove_presence(scope, *member, leaves)) send_presence_diff(scope, Json::object(), leaves);
    if (scope.members.empty()) scopes_.erase(found);
}

void RealtimeHub::broadcast(const ChannelMember& sender, const ChannelMessage& message) {
    deliver(scope_key(sender), message, sender.broadcast_self ? nullptr : &sender);
}

void RealtimeHub::publish(const std::string& topic, bool is_private, const ChannelMessage& message) {
    deliver(scope_key(topic, is_private), message, nullptr);
}

void RealtimeHub::deliver(const std::string& key, const ChannelMessage& message, const ChannelMember* skip) {
    std::vector<std::shared_ptr<ChannelMember>> receivers;
    {
        std::lock_guard lock(mutex_);
        auto found = scopes_.find(key);
        if (found == scopes_.end()) return;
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

bool RealtimeHub::remove_presence(Scope& scope, const ChannelMember& member, Json& leaves) {
    auto found = scope.presences.find(&member);
    if (found == scope.presences.end()) return false;
    merge_metas(leaves, found->second.key, found->second.meta);
    scope.presences.erase(found);
    return true;
}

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
    Json leaves = Json::object();
    remove_presence(scope, *member, leaves);
    Json meta = state.is_object() ? state : Json::object();
    meta["phx_ref"] = base64url_encode(random_hex(8));
    scope.presences[member.get()] = {member->presence_key, meta};
    send_presence_diff(scope, metas_of(member->presence_key, meta), leaves);
}

void RealtimeHub::untrack(const std::shared_ptr<ChannelMember>& member) {
    std::lock_guard lock(mutex_);
    auto found = scopes_.find(scope_key(*member));
    if (found == scopes_.end()) return;
    Json leaves = Json::object();
    if (remove_presence(found->second, *member, leaves)) send_presence_diff(found->second, Json::object(), leaves);
}

// Runs on the change listener's thread only, as `dispatch` does.
bool RealtimeHub::published(const RowChange& change) {
    std::string table = quote_ident(change.schema) + "." + quote_ident(change.table);
    auto now = std::chrono::steady_clock::now();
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
    std::vector<Delivery> deliveries;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [key, scope] : scopes_) {
            for (const auto& member : scope.members) {
                Delivery delivery{member};
                for (const auto& binding : member->bindings) {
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
    for (const auto& delivery : deliveries) {
        if (change.type != "DELETE") {
            std::string who = delivery.member->caller_key();
            auto known = visible.find(who);
            if (known == visible.end())
                known = visible.emplace(who, visible_to(delivery.member->caller(), change)).first;
            if (!known->second) continue;
        }
        const ChannelMember& member = *delivery.member;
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
