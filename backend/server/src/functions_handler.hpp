#pragma once

#include "config.hpp"
#include "http_types.hpp"
#include "office_ai_function.hpp"
#include "office_room_chat_function.hpp"
#include "pg.hpp"
#include "sfu_function.hpp"

#include <functional>
#include <map>
#include <string>

namespace plinthwick::backend {

// /functions/v1/<name>: the edge functions, served in process. Every call
// needs a valid token; bodies and answers are JSON, failures {error}.
class FunctionsHandler {
public:
    FunctionsHandler(const Config& config, PgPool& pool);

    HttpResponse handle(const HttpRequest& request, const std::string& subpath) const;

private:
    struct Call;
    using Function = std::function<HttpResponse(const Call&)>;

    HttpResponse invite_account_member(const Call& call) const;
    std::string invite_link_base(const Json& requested) const;
    HttpResponse notify_chat_message(const Call& call) const;
    HttpResponse analyze_project_document(const Call& call) const;
    HttpResponse call_ice_servers(const Call& call) const;
    HttpResponse sfu_call(const SfuFunction& function, const Call& call) const;

    const Config& config_;
    PgPool& pool_;
    OfficeAiFunction office_ai_;
    OfficeRoomChatFunction office_room_chat_;
    JanusClient janus_;
    SfuFunction call_sfu_;
    SfuFunction office_room_media_;
    std::map<std::string, Function> functions_;  // an empty function: registered, not built yet
};

}  // namespace plinthwick::backend
