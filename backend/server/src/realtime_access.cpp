#include "realtime_access.hpp"

#include "crypto.hpp"

namespace plinthwick::backend {

std::string channel_name(const std::string& topic) {
    return topic.starts_with("realtime:") ? topic.substr(9) : topic;
}

std::string random_uuid() {
    std::string hex = random_hex(16);
    hex[12] = '4';
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
           hex.substr(20);
}

Json broadcast_meta(const Caller& sender) {
    return {{"id", random_uuid()}, {"user_id", sender.claims.value("sub", Json())}};
}

std::expected<ChannelAccess, std::string> private_channel_access(PgPool& pool, const Caller& caller,
                                                                 const std::string& name) {
    auto lease = pool.acquire();
    if (!lease) return std::unexpected(lease.error());
    auto& conn = **lease;
    auto checked = conn.pipeline({
        {"BEGIN", {}},
        {"SELECT set_config('role', 'service_role', true), set_config('realtime.topic', $1, true)", {name}},
        {"INSERT INTO realtime.messages (topic, extension, private) VALUES ($1, 'broadcast', true)", {name}},
        {"SELECT set_config('role', $1, true), set_config('request.jwt.claims', $2, true)",
         {caller.role, caller.claims.dump()}},
        {"SELECT count(*) FROM realtime.messages WHERE topic = $1", {name}},
    });
    if (!checked) {
        conn.rollback_if_open();
        return std::unexpected(checked.error().message);
    }
    ChannelAccess access;
    access.read = (*checked)[4].value(0, 0) != "0";
    auto written =
        conn.exec({"INSERT INTO realtime.messages (topic, extension, private) VALUES ($1, 'broadcast', true)", {name}});
    access.write = written.has_value();
    conn.rollback_if_open();
    return access;
}

}  // namespace plinthwick::backend
