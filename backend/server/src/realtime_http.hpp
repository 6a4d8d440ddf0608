#pragma once

#include "config.hpp"
#include "http_types.hpp"
#include "pg.hpp"
#include "realtime_hub.hpp"

namespace plinthwick::backend {

// /realtime/v1/api/broadcast: broadcasts sent over HTTP (the client's
// fallback while a channel is not joined, and `httpSend`), delivered to the
// channels of this server.
class RealtimeBroadcastApi {
public:
    RealtimeBroadcastApi(const Config& config, PgPool& pool, RealtimeHub& hub)
        : config_(config), pool_(pool), hub_(hub) {}

    HttpResponse handle(const HttpRequest& request, const std::string& subpath) const;

private:
    HttpResponse route(const HttpRequest& request, const std::string& subpath) const;
    std::expected<void, HttpResponse> send(const Caller& caller, const std::string& topic, bool is_private,
                                           const std::string& event, const Json& payload,
                                           std::optional<std::string> bytes) const;

    const Config& config_;
    PgPool& pool_;
    RealtimeHub& hub_;
};

}  // namespace plinthwick::backend
