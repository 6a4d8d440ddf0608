/*
 * Decides what a caller may do on a private channel and builds the small JSON pieces that realtime
 * messages share. The access check performs an actual select and insert under the caller's role
 * inside a transaction and takes the outcome as the answer. The stamping helpers overwrite sender
 * names in a payload with the subject of the caller's claims.
 */
#include "realtime_access.hpp"

#include "caller_transaction.hpp"
#include "crypto.hpp"

namespace plinthwick::backend {

std::string channel_name(const std::string& topic) {
    return topic.starts_with("realtime:") ? topic.substr(9) : topic;
}

Json system_message(const std::string& topic, const std::string& extension, const std::string& status,
                    const std::string& text) {
    return {{"channel", channel_name(topic)}, {"extension", extension}, {"message", text}, {"status", status}};
}

std::string random_uuid() {
    std::string hex = random_hex(16);
    // Digit 12 opens the third group of the 8-4-4-4-12 layout, where a UUID states its version; 4
    // means random.
    hex[12] = '4';
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
           hex.substr(20);
}

Json broadcast_meta(const Caller& sender) {
    return {{"id", random_uuid()}, {"user_id", sender.claims.value("sub", Json())}};
}

Json stamp_sender(Json payload, const Caller& sender, const std::string& key) {
    // A payload that lacks the key does not gain it.
    if (payload.is_object() && payload.contains(key)) {
        const Json& subject = sender.claims.is_object() ? sender.claims.value("sub", Json()) : Json();
        payload[key] = subject.is_string() ? subject : Json();
    }
    return payload;
}

Json stamp_broadcast_sender(Json payload, const Caller& sender) {
    return stamp_sender(stamp_sender(std::move(payload), sender, "from"), sender, "sender_id");
}

std::expected<ChannelAccess, std::string> private_channel_access(PgPool& pool, const Caller& caller,
                                                                 const std::string& name) {
    // The channel's message is written as the service (with the topic set,
    // as the policies read it), then read and written again as the caller:
    // what the caller's policies allow decides. Nothing is kept.
    CallerContext service{"service_role", Json(), std::nullopt, false, {{"realtime.topic", name}}};
    auto transaction = CallerTransaction::open(pool, service);
    if (!transaction) return std::unexpected(transaction.error());
    PgStatement write_message{
        "INSERT INTO realtime.messages (topic, extension, private) VALUES ($1, 'broadcast', true)", {name}};
    // The service's insert comes first so that the read test has a row to find even when the
    // caller may not write. The count must run before the caller's own insert, because a refused
    // insert aborts the transaction in PostgreSQL.
    auto checked = transaction->run({write_message,
                                     caller_prelude({caller.role, caller.claims}),
                                     {"SELECT count(*) FROM realtime.messages WHERE topic = $1", {name}}});
    if (!checked) return std::unexpected(checked.error().message);
    ChannelAccess access;
    access.read = (*checked)[2].value(0, 0) != "0";
    access.write = transaction->exec(write_message).has_value();
    return access;
}

}  // namespace plinthwick::backend
