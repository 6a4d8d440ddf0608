#pragma once

#include "http_types.hpp"
#include "pg.hpp"

#include <common/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace plinthwick::backend {

// Every error record the services answer, each in the shape its client
// library reads, with one named constructor per code so that a code and its
// status and wording are written once.

// Any service -----------------------------------------------------------------

// A request whose handler failed: one record every client library reads
// (postgrest-js code, message, details and hint; auth-js msg and error_code;
// storage-js statusCode and error; the functions client the status).
HttpResponse internal_failure_response();
// A service or route this backend does not serve (yet).
HttpResponse service_unavailable_response(const std::string& service_name);
HttpResponse no_route_response(const std::string& path);
// {error}: the record of the functions and realtime broadcast endpoints.
HttpResponse plain_error_response(int status, const std::string& message);

// REST ------------------------------------------------------------------------
// postgrest-js reads {code, message, details, hint}.
struct RestError {
    int status = 400;
    std::string code;
    std::string message;
    Json details;  // text, or a list of records (the ambiguous relationships); null when none
    std::optional<std::string> hint;
};

HttpResponse rest_error_response(const RestError& error);
// A PostgreSQL error as the REST layer answers it: its SQLSTATE as the code,
// the status PostgREST gives that state (a denial is 401 for anon, 403 else).
RestError rest_error_from_pg(const PgError& error, bool authenticated);

namespace pgrst {

RestError connection_failed(const std::string& detail);  // PGRST001
RestError schema_cache_unavailable();                    // PGRST002
RestError pool_timeout(const std::string& reason);       // PGRST003
RestError parse_failure(const std::string& message,
                        std::optional<std::string> details = std::nullopt);                 // PGRST100
RestError upsert_without_key(const std::string& table);                                     // PGRST100
RestError rpc_verb_refused();                                                               // PGRST101
RestError invalid_json();                                                                   // PGRST102
RestError keys_do_not_match();                                                              // PGRST102
RestError range_not_satisfiable(long offset, long total);                                   // PGRST103
RestError schema_not_exposed(const std::string& schema);                                    // PGRST106
RestError media_type_unavailable(const std::string& accept);                                // PGRST107
RestError not_an_embed(const std::string& path);                                            // PGRST108
RestError not_one_object(long rows);                                                        // PGRST116
RestError method_unsupported(const std::string& method);                                    // PGRST117
RestError related_order_impossible(const std::string& table, const std::string& relation);  // PGRST118
RestError embed_filter_refused();                                                           // PGRST120
RestError aggregates_refused();                                                             // PGRST123
RestError max_affected_exceeded(long rows);                                                 // PGRST124
RestError invalid_path();                                                                   // PGRST125
RestError no_relationship(const std::string& schema, const std::string& parent, const std::string& name,
                          const std::string& hint);  // PGRST200
// One of the relationships an embed could mean, as the ambiguity error lists it.
struct RelationshipCandidate {
    std::string cardinality;   // many-to-one, one-to-many, one-to-one or many-to-many
    std::string relationship;  // "<key> using <table>(<columns>) and <table>(<columns>)"
    std::string hint;          // what follows '!' to choose it
};
RestError ambiguous_relationship(const std::string& parent, const std::string& name,
                                 const std::vector<RelationshipCandidate>& candidates);  // PGRST201
RestError function_not_found(const std::string& schema, const std::string& name,
                             const std::vector<std::string>& arguments);             // PGRST202
RestError ambiguous_function(const std::string& name);                               // PGRST203
RestError column_not_in_cache(const std::string& table, const std::string& column);  // PGRST204
RestError table_not_found(const std::string& schema, const std::string& name,
                          const std::optional<std::string>& nearest = std::nullopt);  // PGRST205
RestError jwt_invalid(const std::string& reason);                                     // PGRST301
RestError jwt_expired();                                                              // PGRST303
// A name the statement would use that PostgreSQL would refuse: its own 42703.
RestError undefined_column(const std::string& name);

}  // namespace pgrst

// Auth ------------------------------------------------------------------------
// auth-js reads {code, error_code, msg, message} and the x-sb-error-code header.
struct AuthError {
    int status;
    std::string code;
    std::string message;
    Json extra = Json::object();  // further fields of the record, e.g. weak_password
};

HttpResponse auth_error_response(const AuthError& error);

namespace auth_errors {

AuthError database_failure(const PgError& error);
AuthError unavailable(const std::string& reason);  // no database connection in time
AuthError validation_failed(const std::string& message);
AuthError invalid_email();
AuthError no_api_key();
AuthError invalid_api_key();
AuthError not_admin();
AuthError bearer_required();
AuthError bad_jwt(const std::string& reason);
AuthError missing_session_claims();
AuthError session_not_found();
AuthError weak_password(int min_length);
AuthError password_too_long();
AuthError user_not_found();
AuthError unexpected_failure(const std::string& message);
AuthError signup_disabled();
AuthError email_required();
AuthError user_already_exists();
AuthError not_available(const std::string& feature);
AuthError email_not_confirmed();
AuthError user_banned();
AuthError refresh_token_not_found();
AuthError refresh_token_already_used();
AuthError same_password();
AuthError email_exists();
AuthError link_invalid();
AuthError method_unsupported(const std::string& method);
AuthError unknown_endpoint(const std::string& method, const std::string& path);
AuthError request_rate_limited();
AuthError email_rate_limited(int seconds);

}  // namespace auth_errors

// Storage ---------------------------------------------------------------------
// storage-js reads {statusCode, code, error, message}.
struct StorageError {
    int status;
    std::string code;
    std::string error;
    std::string message;
};

HttpResponse storage_error_response(const StorageError& error);

namespace storage_errors {

StorageError object_not_found();
StorageError bucket_not_found();
StorageError invalid_request(const std::string& message);
StorageError internal(const std::string& message);
StorageError unavailable(const std::string& reason);  // no database connection in time
StorageError invalid_key(const std::string& name);
StorageError not_implemented(const std::string& what);
StorageError too_large(const std::string& megabytes);
StorageError disk_full();  // the storage folder's file system has no room for the bytes
StorageError mime_type_refused(const std::string& type);
StorageError signed_url_refused(bool expired);
StorageError signed_for_another_object();
StorageError token_refused(const std::string& reason);
// Denials, duplicates and a missing bucket as storage names them.
StorageError from_pg(const PgError& error);

}  // namespace storage_errors

}  // namespace plinthwick::backend
