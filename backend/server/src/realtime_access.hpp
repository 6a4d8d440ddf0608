#pragma once

#include "pg.hpp"
#include "request_auth.hpp"

#include <expected>
#include <string>

namespace plinthwick::backend {

struct ChannelAccess {
    bool read = false;
    bool write = false;
};

// Private channels are authorised as on a hosted project: the caller may
// join when a select policy on realtime.messages lets it read a message of
// the topic, and may broadcast when an insert policy lets it write one.
// `name` is the channel name without "realtime:".
std::expected<ChannelAccess, std::string> private_channel_access(PgPool& pool, const Caller& caller,
                                                                 const std::string& name);

// "realtime:room" -> "room"
std::string channel_name(const std::string& topic);
// The payload of a "system" message about one channel: the outcome of an
// extension's work there ("ok" or "error") with its text.
Json system_message(const std::string& topic, const std::string& extension, const std::string& status,
                    const std::string& text);
std::string random_uuid();
// What receivers learn of a broadcast's sender: only what its verified token says.
Json broadcast_meta(const Caller& sender);
// A payload whose `key` names its sender, with that name replaced by the
// sender's verified user id (null without one), so that nobody can speak or
// be present as someone else. Other payloads pass unchanged.
Json stamp_sender(Json payload, const Caller& sender, const std::string& key);
// A broadcast's payload with both sender fields the apps use stamped: "from"
// (office rooms) and "sender_id" (call signalling).
Json stamp_broadcast_sender(Json payload, const Caller& sender);

}  // namespace plinthwick::backend
