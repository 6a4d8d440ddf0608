#pragma once

#include "config.hpp"
#include "http_types.hpp"
#include "pg.hpp"
#include "request_auth.hpp"

#include <string>

namespace plinthwick::backend {

// The "office-room-chat" edge function: what the agents of a room need to
// answer in its chat, asked by the person whose message they answer, who
// must be in the room. Every phase reads as the caller.
//   "route": the room's agents among the recipients, and a routing token
//            signed for this caller, room and message;
//   "reply": one routed agent's settings, its instructions and the room's
//            knowledge with the ids of its sources;
//   "verify": the agent's answer checked (its JSON, its agent, its length
//            and the sources it cites) before it is shown.
// Failures are {error, code}: the error an Italian sentence for the chat.
class OfficeRoomChatFunction {
public:
    OfficeRoomChatFunction(const Config& config, PgPool& pool);

    HttpResponse handle(const Caller& caller, const Json& body) const;

private:
    struct Request;
    struct Room;

    HttpResponse route(const Request& request, const Room& room) const;
    HttpResponse reply(const Request& request, const Room& room) const;
    HttpResponse verify(const Request& request, const Room& room) const;
    std::string routing_signature(const Request& request, const Json& agent_ids) const;
    bool routed(const Request& request, const Room& room) const;

    const Config& config_;
    PgPool& pool_;
};

}  // namespace plinthwick::backend
