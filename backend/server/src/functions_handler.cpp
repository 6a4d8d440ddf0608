/*
 * Serves named functions over HTTP inside the backend process. A request enters through handle,
 * which cuts the function name from the path, looks it up in a map the constructor fills,
 * identifies the caller and parses the body, then passes all this on as one Call. The AI, room
 * chat and SFU entries forward to member objects, while the others run methods defined below. The
 * chat notification and the account invitation run their SQL in a CallerTransaction opened with
 * the caller's role and claims. Configuration and pool are held by reference, so both must outlive
 * the handler.
 */
#include "functions_handler.hpp"

#include "auth_handler.hpp"
#include "caller_transaction.hpp"
#include "crypto.hpp"
#include "document_text.hpp"
#include "error_catalogue.hpp"
#include "mail_outbox.hpp"
#include "mail_texts.hpp"
#include "request_auth.hpp"
#include "uuid_text.hpp"

#include <cctype>
#include <chrono>

namespace plinthwick::backend {
// What a function gets for one request. The request is a reference to the object given to handle,
// so a Call must not be kept beyond that request, while caller and body are its own copies. The
// body is a JSON object by the time a Call exists, which lets functions use body.value without
// checking first.
struct FunctionsHandler::Call {
    const HttpRequest& request;
    Caller caller;
    Json body;
};

// Members are initialised in the order the class declares them, not the order written here. janus_
// is declared before the two SFU functions that take it and must stay so, or they would be handed
// an object not yet constructed.
FunctionsHandler::FunctionsHandler(const Config& config, PgPool& pool)
    : config_(config),
      pool_(pool),
      office_ai_(config, pool),
      office_room_chat_(config, pool),
      janus_(config.janus_url),
      call_sfu_(SfuScope::Call, pool, janus_),
      office_room_media_(SfuScope::Office, pool, janus_) {
    // The stored lambdas capture this, so the handler must stay where it was built: in a copied or
    // moved handler they would still call the old object. A new function is reachable once it has
    // an entry here, under the path segment clients use.
    functions_["office-room-chat"] = [this](const Call& call) {
        if (call.request.method != "POST") return plain_error_response(405, "office-room-chat takes POST");
        return office_room_chat_.handle(call.caller, call.body);
    };
    // Both SFU entries share one wrapper and differ in the SfuFunction passed, and so in the
    // SfuScope it was built with.
    functions_["call-sfu"] = [this](const Call& call) { return sfu_call(call_sfu_, call); };
    functions_["office-room-media"] = [this](const Call& call) { return sfu_call(office_room_media_, call); };
    functions_["invite-account-member"] = [this](const Call& call) { return invite_account_member(call); };
    functions_["notify-chat-message"] = [this](const Call& call) { return notify_chat_message(call); };
    functions_["analyze-project-document"] = [this](const Call& call) { return analyze_project_document(call); };
    functions_["call-ice-servers"] = [this](const Call& call) { return call_ice_servers(call); };
    functions_["office-ai"] = [this](const Call& call) {
        if (call.request.method != "POST") return plain_error_response(405, "office-ai takes POST");
        return office_ai_.handle(call.caller, call.body);
    };
}

// The order of the checks decides which error a client sees: an unknown name gives 404 before the
// token is looked at, and a bad token gives 401 before the body is parsed. No role is tested here;
// functions that need a signed-in user test caller.role themselves.
HttpResponse FunctionsHandler::handle(const HttpRequest& request, const std::string& subpath) const {
    // Keeps the first path segment: "/call-sfu/extra" and "call-sfu" both give "call-sfu". With no
    // further slash, find returns npos and substr keeps the whole text.
    std::string name = subpath.starts_with('/') ? subpath.substr(1) : subpath;
    name = name.substr(0, name.find('/'));
    auto found = functions_.find(name);
    if (found == functions_.end()) return plain_error_response(404, "Function not found: " + name);
    auto caller = identify_caller(request, config_.jwt_secret);
    if (!caller)
        return plain_error_response(401,
                                    caller.error().expired ? "JWT expired" : "Invalid JWT: " + caller.error().reason);
    // Calling an empty std::function would throw std::bad_function_call, so an entry without a
    // function has to be answered before the call below.
    if (!found->second)
        return plain_error_response(501, "The edge function \"" + name + "\" is not available yet on this backend");
    // No body counts as an empty object, so call-ice-servers, which reads no field, can be posted
    // to without one. Text that is not JSON and JSON of another kind, such as a list, both give
    // 400.
    Json body = Json::object();
    if (!request.body.empty()) {
        body = parse_wire_json(request.body);
        if (body.is_discarded() || !body.is_object())
            return plain_error_response(400, "The request body must be a JSON object");
    }
    // Catches what the JSON library throws, for instance when a field is read as the wrong type.
    // Other exceptions pass through to whoever called handle.
    try {
        return found->second({request, *caller, body});
    } catch (const Json::exception& error) {  // a body field of the wrong JSON type
        return plain_error_response(400, std::string("Malformed request body: ") + error.what());
    }
}

HttpResponse FunctionsHandler::sfu_call(const SfuFunction& function, const Call& call) const {
    if (call.request.method != "POST") return plain_error_response(405, "The SFU functions take POST");
    return function.handle(call.caller, call.body);
}

namespace {

// A refusal raised by a procedure: permission (42501), the procedures' own
// codes (P0..., PJ...) and bad values (22...) are the caller's fault.
HttpResponse procedure_error_response(const PgError& error) {
    // For example, P0001 and 22P02 give 400, while a state outside the list, such as 23505, gives
    // 500. The database's message reaches the client unchanged in each case.
    const std::string& code = error.sqlstate;
    int status = code == "42501"                                                              ? 403
                 : code.starts_with("P0") || code.starts_with("PJ") || code.starts_with("22") ? 400
                                                                                              : 500;
    return plain_error_response(status, error.message);
}

}  // namespace

// Notifies the other project members of a new chat message. Runs as the
// caller, so only the message's author can announce it.
HttpResponse FunctionsHandler::notify_chat_message(const Call& call) const {
    if (call.request.method != "POST") return plain_error_response(405, "notify-chat-message takes POST");
    if (call.caller.role != "authenticated") return plain_error_response(401, "Sign in to send chat notifications");
    // value returns a copy, or the null given as default when the field is absent. Binding it to a
    // const reference keeps that temporary alive until the function ends.
    const Json& project = call.body.value("project_id", Json());
    const Json& message = call.body.value("message_id", Json());
    if (!is_uuid_text(project) || !is_uuid_text(message))
        return plain_error_response(400, "project_id and message_id must be UUIDs");
    // The two failures are kept apart: no transaction is a 503, while an error from the statement
    // goes through procedure_error_response, so a refusal by the procedure is answered as such.
    auto transaction = CallerTransaction::open(pool_, {call.caller.role, call.caller.claims});
    if (!transaction) return plain_error_response(503, transaction.error());
    auto results = transaction->finish({{"SELECT public.notify_chat_message($1::uuid, $2::uuid)",
                                         {project.get<std::string>(), message.get<std::string>()}}});
    if (!results) return procedure_error_response(results.error());
    // The count arrives as text and is parsed so that the client gets a JSON number.
    return HttpResponse::json(200, {{"notified", std::stol(results->front().value(0, 0))}});
}

namespace {

// Adds the machine-readable code that plain_error_response has no room for, so a client can tell
// document failures apart without reading the message.
HttpResponse document_error_response(int status, const DocumentError& error) {
    return HttpResponse::json(status, {{"error", error.message}, {"code", error.code}});
}

// The picture's bytes go out as base64 because JSON strings cannot carry raw binary. A picture
// without a page number gets an explicit null, so the field is present either way.
Json image_json(const DocumentImage& image) {
    return {{"data", base64_encode(image.data)},
            {"mimeType", image.mime_type},
            {"page", image.page ? Json(*image.page) : Json()},
            {"width", image.width},
            {"height", image.height},
            {"ref", image.ref}};
}

}  // namespace

// The text of a PDF or Word document for a project's analysis, with the
// pictures it shows. The document travels in the body and is neither stored
// nor run.
HttpResponse FunctionsHandler::analyze_project_document(const Call& call) const {
    if (call.request.method != "POST") return plain_error_response(405, "analyze-project-document takes POST");
    if (call.caller.role != "authenticated") return plain_error_response(401, "Sign in to convert documents");
    const Json& content = call.body.value("content_base64", Json());
    const Json& filename = call.body.value("filename", Json());
    const Json& mime_type = call.body.value("mime_type", Json());
    // mime_type is optional: an absent field and an explicit null both arrive here as JSON null.
    if (!content.is_string() || !filename.is_string() || !(mime_type.is_string() || mime_type.is_null()))
        return plain_error_response(400, "content_base64 and filename must be text, mime_type text or null");
    auto kind = document_kind_of(mime_type.is_string() ? mime_type.get_ref<const std::string&>() : "",
                                 filename.get_ref<const std::string&>());
    if (!kind) return document_error_response(400, kind.error());
    const std::string& encoded = content.get_ref<const std::string&>();
    // Bounds the size before decoding, so an oversized body costs no second buffer. Four
    // characters stand for three bytes, but padding makes this estimate up to two too high: 8
    // characters ending in "==" count as 6 and decode to 4. The added 2 keeps a document exactly
    // at the limit from being refused.
    if (encoded.size() / 4 * 3 > document_max_bytes + 2)
        return document_error_response(413, {"document_too_large", "Documents may be at most 5 MB"});
    auto bytes = base64_decode(encoded);
    if (!bytes) return plain_error_response(400, "content_base64 is not base64: " + bytes.error());
    auto document = convert_document(*kind, *bytes);
    if (!document) {
        // Failures of the conversion count as unprocessable content (422) unless the code says
        // that the converter is unavailable or the document too large.
        const std::string& code = document.error().code;
        int status = code == "conversion_unavailable" ? 503 : code == "document_too_large" ? 413 : 422;
        return document_error_response(status, document.error());
    }
    Json images = Json::array();
    for (const auto& image : document->images) images.push_back(image_json(image));
    return HttpResponse::json(
        200, {{"text", document->text}, {"images", images}, {"images_truncated", document->images_truncated}});
}

// The STUN and TURN servers a call may use. TURN credentials follow the
// shared-secret scheme relays such as coturn check: the user name is the
// expiry (seconds since the epoch) and the user id, the password the
// base64 HMAC-SHA1 of that name under the secret the relay shares with us.
HttpResponse FunctionsHandler::call_ice_servers(const Call& call) const {
    if (call.request.method != "POST") return plain_error_response(405, "call-ice-servers takes POST");
    if (call.caller.role != "authenticated") return plain_error_response(401, "Sign in to make calls");
    std::string user_id = call.caller.claims.value("sub", "");
    if (user_id.empty()) return plain_error_response(401, "Sign in to make calls");
    // Either kind of server may be unconfigured. With neither, the answer is still 200 with an
    // empty list.
    Json servers = Json::array();
    if (!config_.stun_url.empty()) servers.push_back({{"urls", Json::array({config_.stun_url})}});
    if (!config_.turn_urls.empty()) {
        // With a clock at 1700000000 and a lifetime of 3600 seconds, the user name starts with
        // "1700003600:".
        auto expires =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                .count() +
            config_.turn_credential_seconds;
        std::string username = std::to_string(expires) + ":" + user_id;
        // The HMAC must cover exactly the user name sent, expiry included, because the relay
        // recomputes it from that text.
        servers.push_back({{"urls", config_.turn_urls},
                           {"username", username},
                           {"credential", base64_encode(hmac_sha1(config_.turn_secret, username))}});
    }
    return HttpResponse::json(200, {{"iceServers", servers}, {"ttl", config_.turn_credential_seconds}});
}

// Where the invitation link opens: the web UI address the inviter's page
// names when an auth link may go there, else the configured site.
std::string FunctionsHandler::invite_link_base(const Json& requested) const {
    // The configured fallback is site_url, then public_url. A requested address that
    // redirect_allowed turns down is dropped without an error. Trailing slashes are removed
    // because the caller appends a path that begins with one.
    std::string site = config_.site_url.empty() ? config_.public_url : config_.site_url;
    if (requested.is_string() && redirect_allowed(requested.get<std::string>(), config_.site_url))
        site = requested.get<std::string>();
    while (site.ends_with('/')) site.pop_back();
    return site;
}

// Creates (or renews) the invitation as the caller, so the procedure's
// permission checks apply, then mails the invitee its link.
HttpResponse FunctionsHandler::invite_account_member(const Call& call) const {
    if (call.request.method != "POST") return plain_error_response(405, "invite-account-member takes POST");
    if (call.caller.role != "authenticated") return plain_error_response(401, "Sign in to invite members");
    const Json& email = call.body.value("email", Json());
    const Json& role = call.body.value("role", Json());
    const Json& permissions = call.body.value("permissions", Json());
    if (!email.is_string()) return plain_error_response(400, "email is required");
    if (!role.is_null() && !role.is_string()) return plain_error_response(400, "role must be text");
    if (!permissions.is_null() && !permissions.is_array())
        return plain_error_response(400, "permissions must be a list");
    // Opened after the field checks, so a malformed request never takes a database connection.
    auto transaction = CallerTransaction::open(pool_, {call.caller.role, call.caller.claims});
    if (!transaction) return plain_error_response(503, transaction.error());
    // An absent role or permissions list is sent as SQL NULL, and a given list as JSON text for
    // the jsonb cast. The LEFT JOIN keeps the invitation's row even when no account row is found,
    // leaving the name null.
    auto results = transaction->finish(
        {{"SELECT i.token, i.email, i.expires_at, i.id, a.name FROM public.create_account_invite($1, $2, $3::jsonb) i "
          "LEFT JOIN public.accounts a ON a.id = i.account_id",
          {email.get<std::string>(), role.is_string() ? PgParam(role.get<std::string>()) : std::nullopt,
           permissions.is_null() ? std::nullopt : PgParam(permissions.dump())}}});
    if (!results) return procedure_error_response(results.error());
    // Columns are read by position below: 0 token, 1 email, 2 expiry, 3 id, 4 account name.
    // Changing the SELECT list means changing these indexes too.
    const PgResult& invite = results->front();
    // The token is encoded so that reserved characters in it cannot break up the query string.
    std::string link = invite_link_base(call.body.value("redirect_to", Json())) +
                       "/accept-invite?token=" + url_encode(invite.value(0, 0));
    // The inviter's language: the one their page shows, else their saved one.
    const Json& shown = call.body.value("language", Json());
    const Json& saved = call.caller.claims.value("user_metadata", Json::object()).value("locale", Json());
    std::string language = shown.is_string()   ? shown.get<std::string>()
                           : saved.is_string() ? saved.get<std::string>()
                                               : "";
    auto [subject, text] = account_invite_mail_text(invite.is_null(0, 4) ? "" : invite.value(0, 4), language);
    // The mail goes to the address the procedure returned, not the one in the request. It is sent
    // after the transaction has finished, so a delivery failure does not undo the invitation, and
    // the error text says so.
    auto delivered = deliver_to_outbox(config_.outbox_dir, {invite.value(0, 1), subject, "account_invite", link, text});
    if (!delivered)
        return plain_error_response(500,
                                    "The invitation was saved but its mail could not be sent: " + delivered.error());
    // The token is left out of the answer; it travels in the mailed link.
    return HttpResponse::json(
        200, {{"id", invite.value(0, 3)}, {"email", invite.value(0, 1)}, {"expires_at", invite.value(0, 2)}});
}

}  // namespace plinthwick::backend
