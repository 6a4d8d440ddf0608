#pragma once

#include "http_types.hpp"
#include "janus_client.hpp"
#include "pg.hpp"
#include "request_auth.hpp"

namespace plinthwick::backend {

// Who a media space belongs to: a group call room ("call-sfu", body field
// roomId) or an office room session's zone ("office-room-media", body fields
// sessionId and zoneId).
enum class SfuScope { Call, Office };

// The SFU functions: one person's media connection to the Janus VideoRoom
// that serves a group call or an office zone, in the actions the calls
// client speaks: "session", "push" (publish from the person's offer), "pull"
// (receive other people's tracks; the SFU offers), "renegotiate" (the answer
// to such an offer), "close" (stop published or received media lines) and
// "leave". Every action checks the caller's seat in the space first, so only
// people of a call or a zone reach its media, and the SFU itself is reached
// only through these functions.
class SfuFunction {
public:
    SfuFunction(SfuScope scope, PgPool& pool, const JanusClient& janus) : scope_(scope), pool_(pool), janus_(janus) {}

    HttpResponse handle(const Caller& caller, const Json& body) const;

private:
    struct Space;
    struct Request;

    HttpResponse open_session(const Request& request) const;
    HttpResponse push(const Request& request) const;
    HttpResponse pull(const Request& request) const;
    HttpResponse renegotiate(const Request& request) const;
    HttpResponse close(const Request& request) const;
    HttpResponse leave(const Request& request) const;

    SfuScope scope_;
    PgPool& pool_;
    const JanusClient& janus_;
};

}  // namespace plinthwick::backend
