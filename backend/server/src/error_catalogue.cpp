/*
 * Holds the error answers of the REST, auth and storage interfaces in one place, with the status,
 * code and wording of each. Small factory functions build RestError, AuthError or StorageError
 * values, and one response function per interface turns such a value into JSON with the keys that
 * interface uses. Failures from PostgreSQL enter through rest_error_from_pg,
 * auth_errors::database_failure or storage_errors::from_pg. Codes are part of what clients see, so
 * changing one changes the interface. Nothing here keeps state, and the functions may be called in
 * any order.
 */
#include "error_catalogue.hpp"

#include <array>
#include <string_view>

namespace plinthwick::backend {
namespace {

// Goes from exact codes to two-character classes, and the order matters: 53400 must give 500
// before class 53 gives 503, 25006 must give 405 before class 25 gives 500, and P0001 must give
// 400 before class P0 gives 500. A state that matches nothing is answered with 400.
int status_for_sqlstate(const std::string& state, bool authenticated) {
    auto starts = [&](std::string_view prefix) { return state.starts_with(prefix); };
    if (state.empty()) return 503;  // the connection itself failed
    // Insufficient privilege: a caller who has not signed in gets 401, since signing in may help,
    // and one who has gets 403.
    if (state == "42501") return authenticated ? 403 : 401;
    // Foreign key and unique violations are conflicts with existing rows. Other constraint errors,
    // such as 23502 for a null in a required column, fall through to 400.
    if (state == "23503" || state == "23505") return 409;
    if (state == "25006") return 405;
    if (state == "42883" || state == "42P01") return 404;
    if (state == "P0001") return 400;
    if (state == "42P17" || state == "53400") return 500;
    // the connection is gone or the database is shutting down or starting: retry shortly
    if (starts("08") || starts("53") || state == "57P01" || state == "57P02" || state == "57P03") return 503;
    if (starts("0L") || starts("0P") || starts("28")) return 403;
    // Lets SQL code choose the HTTP status by raising a state of PT and three digits: PT404 gives
    // 404. atoi returns 0 for letters, so PTabc fails the range test and ends at 400, as does
    // PT099.
    if (starts("PT") && state.size() == 5) {
        int custom = std::atoi(state.c_str() + 2);
        if (custom >= 100 && custom <= 599) return custom;
    }
    // Class 57 stands here for what the exact codes above leave over: 57P01 has already returned
    // 503, while 57014, a cancelled query, reaches this loop and gives 500.
    static constexpr std::array<std::string_view, 17> server_side = {
        "09", "25", "2D", "38", "39", "3B", "40", "54", "55", "57", "58", "F0", "HV", "P0", "XX", "22", "23"};
    for (auto prefix : server_side) {
        if (prefix == "22" || prefix == "23") continue;  // data and constraint errors are the caller's: 400
        if (starts(prefix)) return 500;
    }
    return 400;
}

}  // namespace

// An error without a SQLSTATE never came from a statement, so it is reported as a lost connection
// with its own code. Otherwise the SQLSTATE itself becomes the code the client sees, and empty
// detail or hint texts turn into null instead of empty strings.
RestError rest_error_from_pg(const PgError& error, bool authenticated) {
    if (error.sqlstate.empty()) {
        return pgrst::connection_failed(error.message);
    }
    auto optional_text = [](const std::string& text) { return text.empty() ? std::nullopt : std::optional(text); };
    return {status_for_sqlstate(error.sqlstate, authenticated), error.sqlstate, error.message,
            error.detail.empty() ? Json(nullptr) : Json(error.detail), optional_text(error.hint)};
}

// All four keys are present in each answer, with null where there is nothing to say, so clients
// can read them without testing for their existence. details is passed on as JSON because it can
// be a string, null or, for an ambiguous relationship, an array.
HttpResponse rest_error_response(const RestError& error) {
    Json body = {{"code", error.code},
                 {"message", error.message},
                 {"details", error.details},
                 {"hint", error.hint ? Json(*error.hint) : Json(nullptr)}};
    auto response = HttpResponse::json(error.status, body);
    response.headers.emplace_back("Proxy-Status", "PostgREST; error=" + error.code);
    // Covers each 503, whether from a failed connection, the schema cache, the pool or a database
    // state such as 57P03, and asks the client to wait one second.
    if (error.status == 503) response.headers.emplace_back("Retry-After", "1");
    return response;
}

// Carries the keys of all three interfaces at once: details and hint for REST, error_code and msg
// for auth, error and statusCode for storage. It can therefore answer a failure without knowing
// which client sent the request. The wording is fixed and tells nothing of the cause.
HttpResponse internal_failure_response() {
    return HttpResponse::json(500, {{"code", "internal_error"},
                                    {"error_code", "internal_error"},
                                    {"error", "internal_error"},
                                    {"message", "The server failed to answer this request"},
                                    {"msg", "The server failed to answer this request"},
                                    {"details", nullptr},
                                    {"hint", nullptr},
                                    {"statusCode", "500"}});
}

// statusCode is a string here, as in the storage answers, although the HTTP status itself is a
// number.
HttpResponse service_unavailable_response(const std::string& service_name) {
    return HttpResponse::json(501, {{"code", "not_available"},
                                    {"error", "not_available"},
                                    {"message", service_name + " is not available yet on this backend"},
                                    {"statusCode", "501"}});
}

HttpResponse no_route_response(const std::string& path) {
    return HttpResponse::json(404, {{"code", "not_found"}, {"message", "No route for " + path}});
}

HttpResponse plain_error_response(int status, const std::string& message) {
    return HttpResponse::json(status, {{"error", message}});
}

namespace pgrst {
namespace {

// Shared by the factories below. It takes details only as text, and a missing one becomes JSON
// null; a factory that needs structured details has to set them on the result afterwards.
RestError record(int status, std::string code, std::string message, std::optional<std::string> details = std::nullopt,
                 std::optional<std::string> hint = std::nullopt) {
    return {status, std::move(code), std::move(message), details ? Json(std::move(*details)) : Json(nullptr),
            std::move(hint)};
}

// Puts the separator before each item but the first: "a" and "b" give "a, b", and an empty list
// gives an empty string.
std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& item : items) out += (out.empty() ? "" : ", ") + item;
    return out;
}

std::string not_to_one(const std::string& table, const std::string& relation) {
    return "'" + table + "' and '" + relation + "' do not form a many-to-one or one-to-one relationship";
}

}  // namespace

RestError connection_failed(const std::string& detail) {
    return record(503, "PGRST001", "Database client error. Retrying the connection.", detail);
}
RestError schema_cache_unavailable() {
    return record(503, "PGRST002", "Could not query the database for the schema cache. Retrying.");
}
RestError pool_timeout(const std::string& reason) {
    return record(503, "PGRST003", reason);
}
// The caller supplies the message, and details stay null unless given. upsert_without_key uses the
// same code, so clients can tell the two apart only by the message.
RestError parse_failure(const std::string& message, std::optional<std::string> details) {
    return record(400, "PGRST100", message, std::move(details));
}
RestError upsert_without_key(const std::string& table) {
    return record(400, "PGRST100", "An upsert needs on_conflict or a primary key on " + table);
}
RestError rpc_verb_refused() {
    return record(405, "PGRST101", "Only GET and POST verbs are allowed for rpc");
}
RestError invalid_json() {
    return record(400, "PGRST102", "Empty or invalid json");
}
RestError keys_do_not_match() {
    return record(400, "PGRST102", "All object keys must match");
}
// An offset of 50 against 12 rows reads "An offset of 50 was requested, but there are only 12
// rows." Both numbers come from the caller and are not compared here.
RestError range_not_satisfiable(long offset, long total) {
    return record(416, "PGRST103", "Requested range not satisfiable",
                  "An offset of " + std::to_string(offset) + " was requested, but there are only " +
                      std::to_string(total) + " rows.");
}
RestError schema_not_exposed(const std::string& schema) {
    return record(406, "PGRST106", "Invalid schema: " + schema, std::nullopt,
                  "Only the following schemas are exposed: public");
}
RestError not_an_embed(const std::string& path) {
    return record(400, "PGRST108", "'" + path + "' is not an embedded resource in this request", std::nullopt,
                  "Verify that '" + path + "' is included in the 'select' query parameter.");
}
RestError media_type_unavailable(const std::string& accept) {
    return record(406, "PGRST107", "None of these media types are available: " + accept);
}
// rows goes into the details only, so a result of no rows and one of several share the same code
// and message.
RestError not_one_object(long rows) {
    return record(406, "PGRST116", "Cannot coerce the result to a single JSON object",
                  "The result contains " + std::to_string(rows) + " rows");
}
RestError method_unsupported(const std::string& method) {
    return record(405, "PGRST117", "Unsupported HTTP method: " + method);
}
RestError related_order_impossible(const std::string& table, const std::string& relation) {
    return record(400, "PGRST118", "A related order on '" + relation + "' is not possible",
                  not_to_one(table, relation));
}
RestError embed_filter_refused() {
    return record(400, "PGRST120", "Only is null or not is null filters are allowed on embedded resources");
}
RestError aggregates_refused() {
    return record(400, "PGRST123", "Use of aggregate functions is not allowed");
}
RestError max_affected_exceeded(long rows) {
    return record(400, "PGRST124", "Query result exceeds max-affected preference constraint",
                  "The query affects " + std::to_string(rows) + " rows");
}
RestError invalid_path() {
    return record(404, "PGRST125", "Invalid path specified in request URL");
}
// The text before the hint leaves its quote open and the text after it closes that quote. Without
// a hint the name is closed directly; with the hint fk the middle reads "' using the hint 'fk",
// and the same closing part follows. Changing one piece means checking the quotes in both cases.
RestError no_relationship(const std::string& schema, const std::string& parent, const std::string& name,
                          const std::string& hint) {
    return record(400, "PGRST200",
                  "Could not find a relationship between '" + parent + "' and '" + name + "' in the schema cache",
                  "Searched for a foreign key relationship between '" + parent + "' and '" + name +
                      (hint.empty() ? "" : "' using the hint '" + hint) + "' in the schema '" + schema +
                      "', but no matches were found.");
}
// Answers with 300 and lists each candidate twice: as an object in details for programs, and in
// the hint as a name to copy into the request. For the name "owner" with the hints "a" and "b" the
// choices read 'owner!a', 'owner!b'.
RestError ambiguous_relationship(const std::string& parent, const std::string& name,
                                 const std::vector<RelationshipCandidate>& candidates) {
    // Starting from an explicit array makes details an empty list, not null, should there be no
    // candidates.
    Json details = Json::array();
    std::string choices;
    for (const auto& candidate : candidates) {
        details.push_back({{"cardinality", candidate.cardinality},
                           {"embedding", parent + " with " + name},
                           {"relationship", candidate.relationship}});
        choices += (choices.empty() ? "'" : ", '") + name + "!" + candidate.hint + "'";
    }
    RestError error =
        record(300, "PGRST201",
               "Could not embed because more than one relationship was found for '" + parent + "' and '" + name + "'",
               std::nullopt,
               "Try changing '" + name + "' to one of the following: " + choices +
                   ". Find the desired relationship in the 'details' key.");
    // Has to follow record, which accepts only text and has set details to null.
    error.details = std::move(details);
    return error;
}
// With no arguments the message shows an empty pair of parentheses, while the details say "without
// parameters" instead of ending in an empty list.
RestError function_not_found(const std::string& schema, const std::string& name,
                             const std::vector<std::string>& arguments) {
    std::string signature = joined(arguments);
    return record(404, "PGRST202",
                  "Could not find the function " + schema + "." + name + "(" + signature + ") in the schema cache",
                  "Searched for the function " + schema + "." + name +
                      (arguments.empty() ? " without parameters" : " with parameters " + signature) +
                      ", but no matches were found in the schema cache.");
}
RestError ambiguous_function(const std::string& name) {
    return record(300, "PGRST203", "Could not choose the best candidate function between: " + name, std::nullopt,
                  "Try renaming the parameters or the function itself in the database");
}
RestError column_not_in_cache(const std::string& table, const std::string& column) {
    return record(400, "PGRST204", "Could not find the '" + column + "' column of '" + table + "' in the schema cache");
}
// nearest is a bare table name, and the schema is put before it here. Without one the hint is
// null, so no empty suggestion is shown.
RestError table_not_found(const std::string& schema, const std::string& name,
                          const std::optional<std::string>& nearest) {
    return record(404, "PGRST205", "Could not find the table '" + schema + "." + name + "' in the schema cache",
                  std::nullopt,
                  nearest ? std::optional<std::string>("Perhaps you meant the table '" + schema + "." + *nearest + "'")
                          : std::nullopt);
}
RestError jwt_invalid(const std::string& reason) {
    return record(401, "PGRST301", reason);
}
RestError jwt_expired() {
    return record(401, "PGRST303", "JWT expired");
}
// Uses PostgreSQL's own code for an undefined column, with the same 400 that status_for_sqlstate
// gives 42703. A column refused before the query and one refused by the database therefore look
// alike to the client.
RestError undefined_column(const std::string& name) {
    return record(400, "42703", "column " + name + " does not exist");
}

}  // namespace pgrst

// Sends the code under two keys and the message under two keys, so that clients reading either
// name find it. The code is repeated in a header as well.
HttpResponse auth_error_response(const AuthError& error) {
    Json body = {{"code", error.code}, {"error_code", error.code}, {"msg", error.message}, {"message", error.message}};
    // Runs after the standard keys are set, so an extra entry named like one of them replaces it.
    for (const auto& [key, value] : error.extra.items()) body[key] = value;
    auto response = HttpResponse::json(error.status, body);
    response.headers.emplace_back("X-Supabase-Api-Version", "2024-01-01");
    response.headers.emplace_back("x-sb-error-code", error.code);
    return response;
}

namespace auth_errors {

AuthError database_failure(const PgError& error) {
    return {500, "unexpected_failure", "Database error: " + error.message};
}
// Shares its code with database_failure and unexpected_failure; only the status, 503 against their
// 500, marks it as temporary.
AuthError unavailable(const std::string& reason) {
    return {503, "unexpected_failure", reason};
}
AuthError validation_failed(const std::string& message) {
    return {400, "validation_failed", message};
}
AuthError invalid_email() {
    return {400, "email_address_invalid", "Unable to validate email address: invalid format"};
}

AuthError no_api_key() {
    return {401, "no_authorization", "No API key found in request"};
}
// Has the same code as bad_jwt below but another status: a refused API key gives 401, a refused
// user token 403. Clients that look at the code alone cannot tell them apart.
AuthError invalid_api_key() {
    return {401, "bad_jwt", "Invalid API key"};
}
AuthError not_admin() {
    return {403, "not_admin", "User not allowed"};
}
AuthError bearer_required() {
    return {401, "no_authorization", "This endpoint requires a Bearer token"};
}
AuthError bad_jwt(const std::string& reason) {
    return {403, "bad_jwt", "invalid JWT: unable to parse or verify signature, " + reason};
}
AuthError missing_session_claims() {
    return {403, "bad_jwt", "invalid claim: missing sub or session_id claim"};
}
AuthError session_not_found() {
    return {403, "session_not_found", "Session from session_id claim in JWT does not exist"};
}
// The message appears twice, at the top level and inside the weak_password object. That object
// travels in extra, from where auth_error_response copies it to the top level of the body beside
// the usual keys. A minimum of 8 gives "Password should be at least 8 characters."
AuthError weak_password(int min_length) {
    std::string message = "Password should be at least " + std::to_string(min_length) + " characters.";
    return {422, "weak_password", message, {{"weak_password", {{"reasons", {"length"}}, {"message", message}}}}};
}
// Uses the general validation_failed code, not weak_password, so it carries no list of reasons.
AuthError password_too_long() {
    return {422, "validation_failed", "Password cannot be longer than 72 characters"};
}
AuthError user_not_found() {
    return {404, "user_not_found", "User not found"};
}
AuthError unexpected_failure(const std::string& message) {
    return {500, "unexpected_failure", message};
}
AuthError signup_disabled() {
    return {422, "signup_disabled", "Signups not allowed for this instance"};
}
AuthError email_required() {
    return {422, "validation_failed", "Signup requires a valid email"};
}
AuthError user_already_exists() {
    return {422, "user_already_exists", "User already registered"};
}
AuthError not_available(const std::string& feature) {
    return {400, "not_available", feature + " is not available yet on this backend"};
}
AuthError email_not_confirmed() {
    return {400, "email_not_confirmed", "Email not confirmed"};
}
AuthError user_banned() {
    return {400, "user_banned", "User is banned"};
}
AuthError refresh_token_not_found() {
    return {400, "refresh_token_not_found", "Invalid Refresh Token: Refresh Token Not Found"};
}
AuthError refresh_token_already_used() {
    return {400, "refresh_token_already_used", "Invalid Refresh Token: Already Used"};
}
AuthError same_password() {
    return {422, "same_password", "New password should be different from the old password."};
}
AuthError email_exists() {
    return {422, "email_exists", "A user with this email address has already been registered"};
}
// One answer serves both an expired token and an invalid one, so the caller does not learn which
// it was.
AuthError link_invalid() {
    return {403, "otp_expired", "Token has expired or is invalid"};
}
AuthError method_unsupported(const std::string& method) {
    return {405, "validation_failed", "Unsupported method " + method};
}
AuthError unknown_endpoint(const std::string& method, const std::string& path) {
    return {404, "not_found", "Unknown auth endpoint " + method + " " + path};
}
AuthError request_rate_limited() {
    return {429, "over_request_rate_limit", "Request rate limit reached"};
}
// seconds is the remaining wait and appears only in the text; auth_error_response adds no header
// for it.
AuthError email_rate_limited(int seconds) {
    return {429, "over_email_send_rate_limit",
            "For security purposes, you can only request this after " + std::to_string(seconds) + " seconds."};
}

}  // namespace auth_errors

// As the hosted storage API: the real status travels in the body's
// statusCode, and the HTTP status is 400 except for denials and failures.
HttpResponse storage_error_response(const StorageError& error) {
    // A missing object (404) goes out as HTTP 400 with statusCode "404" in the body, and so do
    // 409, 413 and 415 with theirs. 403, 500 and 507 keep their status on the wire, so clients
    // must read statusCode to know the real one.
    int http = (error.status == 403 || error.status >= 500) ? error.status : 400;
    return HttpResponse::json(http, {{"statusCode", std::to_string(error.status)},
                                     {"code", error.code},
                                     {"error", error.error},
                                     {"message", error.message}});
}

namespace storage_errors {

StorageError object_not_found() {
    return {404, "NoSuchKey", "not_found", "Object not found"};
}
StorageError bucket_not_found() {
    return {404, "NoSuchBucket", "Bucket not found", "Bucket not found"};
}
StorageError invalid_request(const std::string& message) {
    return {400, "InvalidRequest", "Invalid Input", message};
}
StorageError internal(const std::string& message) {
    return {500, "InternalError", "internal", message};
}
// For a database that cannot be reached or is too busy. from_pg never chooses it, so a caller that
// wants 503 instead of 500 has to ask for it.
StorageError unavailable(const std::string& reason) {
    return {503, "DatabaseTimeout", "internal", reason};
}
StorageError invalid_key(const std::string& name) {
    return {400, "InvalidKey", "Invalid Input", "Invalid key: " + name};
}
StorageError not_implemented(const std::string& what) {
    return {501, "NotImplemented", "not_available", what + " is not available yet on this storage server"};
}
// Takes the limit as finished text and adds only the unit, so any rounding is up to the caller.
StorageError too_large(const std::string& megabytes) {
    return {413, "EntityTooLarge", "Payload too large",
            "The object exceeded the maximum allowed size (" + megabytes + " MB)"};
}
// The message promises that nothing was saved or changed, so use it only where the write has been
// given up completely.
StorageError disk_full() {
    return {507, "InsufficientStorage", "Insufficient storage",
            "The storage disk is full: the object was not saved and nothing else was changed"};
}
StorageError mime_type_refused(const std::string& type) {
    return {415, "InvalidMimeType", "invalid_mime_type", "mime type " + type + " is not supported"};
}
// Both cases have status 400, so the HTTP status does not separate them either; an expired link is
// told from a bad signature by the code.
StorageError signed_url_refused(bool expired) {
    if (expired) return {400, "ExpiredToken", "InvalidJWT", "jwt expired"};
    return {400, "InvalidSignature", "Invalid Input", "invalid signature"};
}
StorageError signed_for_another_object() {
    return {400, "InvalidSignature", "Invalid Input", "The token was signed for another object"};
}
// Unlike the signed URL refusals above, this has status 403, which storage_error_response passes
// through as the HTTP status.
StorageError token_refused(const std::string& reason) {
    return {403, "InvalidJWT", "Unauthorized", reason};
}
// Translates the three states a client can act on and reports all others, an empty state included,
// as an internal error with the database's own message. For 42501 the wording is fixed, whatever
// statement was denied.
StorageError from_pg(const PgError& error) {
    if (error.sqlstate == "42501")
        return {403, "AccessDenied", "Unauthorized", "new row violates row-level security policy"};
    if (error.sqlstate == "23505") return {409, "Duplicate", "Duplicate", "The resource already exists"};
    // A foreign key violation is read as a row that names a bucket which does not exist. If a
    // table used here gains another foreign key, its violations would get this answer too.
    if (error.sqlstate == "23503") return bucket_not_found();
    return internal(error.message);
}

}  // namespace storage_errors

}  // namespace plinthwick::backend
