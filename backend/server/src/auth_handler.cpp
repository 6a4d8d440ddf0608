/*
 * Answers the requests of an auth service: sign-up, password and refresh grants, mailed links,
 * profile changes, logout and user administration. AuthHandler::handle builds one AuthRun per
 * request, whose dispatch parses the body, checks the API key and picks the method for the path.
 * Methods that work on users open an AuthTransaction, hand it to shared helpers such as user_json,
 * send_link and issue_session, and commit as their last database step if they write. Errors travel
 * back as AuthError values, and returning without a commit undoes the work so far. Rate limit
 * counters are kept apart from that rollback.
 */
#include "auth_handler.hpp"

#include "caller_transaction.hpp"
#include "error_catalogue.hpp"
#include "crypto.hpp"
#include "jwt.hpp"
#include "mail_outbox.hpp"
#include "mail_texts.hpp"
#include "request_auth.hpp"

#include <algorithm>
#include <charconv>
#include <optional>
#include <regex>

namespace plinthwick::backend {
namespace {

// Added to the database's now() when a link is stored, and consume_token compares with now() as
// well, so the same clock sets and judges the expiry.
constexpr int link_lifetime_hours = 24;

// The user record as auth-js expects it.
constexpr const char* user_json_sql = R"SQL(
select json_build_object(
  'id', u.id, 'aud', u.aud, 'role', u.role, 'email', u.email, 'phone', coalesce(u.phone, ''),
  'email_confirmed_at', u.email_confirmed_at, 'confirmed_at', u.confirmed_at,
  'confirmation_sent_at', u.confirmation_sent_at, 'recovery_sent_at', u.recovery_sent_at,
  'invited_at', u.invited_at, 'new_email', nullif(u.email_change, ''), 'email_change_sent_at', u.email_change_sent_at,
  'last_sign_in_at', u.last_sign_in_at, 'app_metadata', u.raw_app_meta_data, 'user_metadata', u.raw_user_meta_data,
  'identities', coalesce((select json_agg(json_build_object(
      'identity_id', i.id, 'id', i.provider_id, 'user_id', i.user_id, 'identity_data', i.identity_data,
      'provider', i.provider, 'email', i.email, 'last_sign_in_at', i.last_sign_in_at,
      'created_at', i.created_at, 'updated_at', i.updated_at)) from auth.identities i where i.user_id = u.id), '[]'::json),
  'created_at', u.created_at, 'updated_at', u.updated_at, 'banned_until', u.banned_until,
  'is_anonymous', u.is_anonymous, 'is_sso_user', u.is_sso_user)::text
from auth.users u where u.id = $1::uuid
)SQL";

// Wraps a JSON body with the API version header. Answers without a JSON body, such as the 204 of
// logout and the redirects, are built by hand.
HttpResponse auth_json(int status, const Json& body) {
    auto response = HttpResponse::json(status, body);
    response.headers.emplace_back("X-Supabase-Api-Version", "2024-01-01");
    return response;
}

std::string lower(std::string text) {
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which bytes above 127 have where char is signed.
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool valid_email(const std::string& email) {
    // Checks only the rough form: one @, no white space, and a dot with something on both sides in
    // the domain. The length is tested first, so the regex never runs on more than 255 bytes.
    static const std::regex shape(R"(^[^\s@]+@[^\s@]+\.[^\s@]+$)");
    return email.size() <= 255 && std::regex_match(email, shape);
}

// Returns the first value for the key. A missing key and an empty value look the same to the
// callers, which treat both as not given.
std::string query_value(const HttpRequest& request, const std::string& key) {
    for (const auto& [name, value] : parse_query(request.query)) {
        if (name == key) return value;
    }
    return "";
}

// The auth service's own database role: it alone reads and writes the auth schema.
CallerContext auth_role() {
    return {"plinthwick_auth"};
}

// One transaction as the auth role; rolled back unless committed.
class AuthTransaction {
public:
    // The one way to get an instance, as the constructor is private. Failing to open is reported
    // as unavailable, while errors in later statements become database failures, so a client can
    // tell the two apart.
    static std::expected<AuthTransaction, AuthError> begin(PgPool& pool) {
        auto transaction = CallerTransaction::open(pool, auth_role());
        if (!transaction) return std::unexpected(auth_errors::unavailable(transaction.error()));
        return AuthTransaction(std::move(*transaction));
    }

    // Runs one statement inside the open transaction. In PostgreSQL a failed statement aborts the
    // whole transaction, so callers should return its error rather than go on.
    std::expected<PgResult, AuthError> run(const std::string& sql, std::vector<PgParam> params) {
        auto result = transaction_.exec({sql, std::move(params)});
        if (!result) return std::unexpected(auth_errors::database_failure(result.error()));
        return std::move(*result);
    }

    // Has to be called, and its result checked, before a success is reported: until then nothing
    // written through run() lasts.
    std::expected<void, AuthError> commit() {
        auto result = transaction_.commit();
        if (!result) return std::unexpected(auth_errors::database_failure(result.error()));
        return {};
    }

private:
    explicit AuthTransaction(CallerTransaction transaction) : transaction_(std::move(transaction)) {}
    CallerTransaction transaction_;
};

struct Session {
    Json body;  // the session response
};

// Holds references to the configuration, the pool and the request, so it must not outlive any of
// them. It carries no other state, and what the methods share during a request goes through the
// transaction argument.
class AuthRun {
public:
    AuthRun(const Config& config, PgPool& pool, const HttpRequest& request)
        : config_(config), pool_(pool), request_(request) {}

    HttpResponse dispatch(const std::string& subpath);

private:
    using Answer = std::expected<HttpResponse, AuthError>;

    Answer settings();
    Answer signup(const Json& body);
    Answer token(const Json& body);
    Answer password_grant(const Json& body);
    Answer refresh_grant(const Json& body);
    Answer get_user();
    Answer update_user(const Json& body);
    Answer logout();
    Answer recover(const Json& body);
    Answer verify_link();
    Answer verify_post(const Json& body);
    Answer invite(const Json& body);
    Answer resend(const Json& body);
    Answer admin_create_user(const Json& body);
    Answer admin_user(const std::string& id);
    Answer admin_update_user(AuthTransaction& transaction, const std::string& id, const Json& body);
    Answer admin_list_users();

    std::expected<Caller, AuthError> apikey_caller();
    std::expected<Caller, AuthError> user_caller(AuthTransaction& transaction);
    std::expected<void, AuthError> require_service_role();
    std::expected<void, AuthError> rate_limit(const std::string& bucket, int window_seconds, int limit,
                                              AuthError refusal);
    std::expected<void, AuthError> check_password(const std::string& password);
    std::expected<Json, AuthError> user_json(AuthTransaction& transaction, const std::string& id);
    std::expected<Json, AuthError> issue_session(AuthTransaction& transaction, const std::string& user_id,
                                                 const std::string& method);
    std::expected<Json, AuthError> session_for(AuthTransaction& transaction, const std::string& user_id,
                                               const std::string& session_id, const std::string& refresh_token,
                                               const std::string& method);
    std::expected<void, AuthError> send_link(AuthTransaction& transaction, const std::string& user_id,
                                             const std::string& address, const std::string& token_type,
                                             const std::string& link_type);
    // Returns the user id and also fills token_type, which apply_verification needs to choose its
    // update.
    std::expected<std::string, AuthError> consume_token(AuthTransaction& transaction, const std::string& token,
                                                        const std::string& link_type, std::string& token_type);
    std::expected<std::string, AuthError> apply_verification(AuthTransaction& transaction, const std::string& token,
                                                             const std::string& link_type);
    std::string redirect_target(const std::string& requested) const;
    std::expected<std::string, AuthError> mail_language_of(AuthTransaction& transaction,
                                                           const std::string& user_id) const;

    const Config& config_;
    PgPool& pool_;
    const HttpRequest& request_;
};

// Maps the type in a link to the kind under which its token is stored. Several link types share a
// kind: signup and email both look for a confirmation_token. An empty result means an unknown
// type, which consume_token refuses.
std::string token_type_of(const std::string& link_type) {
    if (link_type == "signup" || link_type == "email") return "confirmation_token";
    if (link_type == "recovery" || link_type == "magiclink") return "recovery_token";
    if (link_type == "invite") return "invite_token";
    if (link_type == "email_change") return "email_change_token_new";
    return "";
}

// Takes the key from the apikey header, or identifies the caller from the rest of the request when
// that header is missing. A key that is present but does not verify is an error and does not fall
// back.
std::expected<Caller, AuthError> AuthRun::apikey_caller() {
    std::string key = request_.header("apikey");
    if (key.empty()) {
        auto from_header = identify_caller(request_, config_.jwt_secret);
        if (!from_header) return std::unexpected(auth_errors::no_api_key());
        return *from_header;
    }
    auto caller = verify_token(key, config_.jwt_secret);
    if (!caller) return std::unexpected(auth_errors::invalid_api_key());
    return *caller;
}

// Guards the admin methods and invite, and must run before they open a transaction. A caller who
// cannot be identified and one with another role get the same error.
std::expected<void, AuthError> AuthRun::require_service_role() {
    auto caller = identify_caller(request_, config_.jwt_secret);
    if (!caller || caller->role != "service_role") return std::unexpected(auth_errors::not_admin());
    return {};
}

// Identifies the signed-in user behind the bearer token. The token has to verify, carry the role
// authenticated and a session id, and that session must still exist for the same user.
std::expected<Caller, AuthError> AuthRun::user_caller(AuthTransaction& transaction) {
    std::string authorization = request_.header("authorization");
    if (!authorization.starts_with("Bearer ")) {
        return std::unexpected(auth_errors::bearer_required());
    }
    // 7 is the length of "Bearer " with its space; the test above guarantees that many characters.
    auto caller = verify_token(authorization.substr(7), config_.jwt_secret);
    if (!caller) {
        return std::unexpected(auth_errors::bad_jwt(caller.error().reason));
    }
    std::string session_id = caller->claims.value("session_id", "");
    if (caller->role != "authenticated" || session_id.empty()) {
        return std::unexpected(auth_errors::missing_session_claims());
    }
    // A signed token stays valid until it expires, so this lookup is what makes logout take effect
    // at once: when the session row is gone, the token is refused here.
    auto session = transaction.run("select 1 from auth.sessions where id = $1::uuid and user_id = $2::uuid",
                                   {session_id, caller->claims.value("sub", "")});
    if (!session) return std::unexpected(session.error());
    if (session->rows() == 0) {
        return std::unexpected(auth_errors::session_not_found());
    }
    return *caller;
}

// Counts one hit in the bucket and returns the given refusal when the count exceeds limit. It
// opens a second transaction while a caller such as send_link still has its own open.
std::expected<void, AuthError> AuthRun::rate_limit(const std::string& bucket, int window_seconds, int limit,
                                                   AuthError refusal) {
    // Counted in a transaction of its own so that a refused attempt still counts.
    auto transaction = CallerTransaction::open(pool_, auth_role());
    if (!transaction) return std::unexpected(auth_errors::unavailable(transaction.error()));
    // One upsert both counts and reads, so parallel requests for a bucket queue on its row and no
    // hit is lost. The window starts at its first hit and is not moved by later ones; once it is
    // older than $2 seconds, the next hit starts a new window at 1.
    auto counted = transaction->finish(
        {{"insert into auth.rate_limits as r (bucket, window_start, hits) values ($1, now(), 1) "
          "on conflict (bucket) do update set "
          "window_start = case when r.window_start < now() - make_interval(secs => $2::int) then now() else "
          "r.window_start end, "
          "hits = case when r.window_start < now() - make_interval(secs => $2::int) then 1 else r.hits + 1 end "
          "returning hits",
          {bucket, std::to_string(window_seconds)}}});
    if (!counted) return std::unexpected(auth_errors::database_failure(counted.error()));
    // The hit just made is included: with a limit of 30 the 30th request passes, as 30 > 30 is
    // false, and the 31st is refused.
    if (std::stoi(counted->back().value(0, 0)) > limit) return std::unexpected(refusal);
    return {};
}

// Both limits count bytes, not characters, so a letter that takes two bytes in UTF-8 counts twice.
std::expected<void, AuthError> AuthRun::check_password(const std::string& password) {
    if (static_cast<int>(password.size()) < config_.min_password_length)
        return std::unexpected(auth_errors::weak_password(config_.min_password_length));
    // Bcrypt works on at most 72 bytes. Without this limit, two long passwords that differ only
    // after that point could count as the same one.
    if (password.size() > 72) {
        return std::unexpected(auth_errors::password_too_long());
    }
    return {};
}

// Reads the record inside the caller's transaction, so it shows changes that are not committed
// yet. Callers therefore call it after their updates when the answer should contain them.
std::expected<Json, AuthError> AuthRun::user_json(AuthTransaction& transaction, const std::string& id) {
    auto result = transaction.run(user_json_sql, {id});
    if (!result) return std::unexpected(result.error());
    if (result->rows() == 0) return std::unexpected(auth_errors::user_not_found());
    return Json::parse(result->value(0, 0));
}

// Builds the session answer from a session and refresh token that are already stored; it writes
// nothing itself. issue_session uses it for new sessions and refresh_grant for existing ones.
std::expected<Json, AuthError> AuthRun::session_for(AuthTransaction& transaction, const std::string& user_id,
                                                    const std::string& session_id, const std::string& refresh_token,
                                                    const std::string& method) {
    auto user = user_json(transaction, user_id);
    if (!user) return user;
    std::int64_t now = unix_now();
    // Computed once and used for both the exp claim and expires_at, so the token and the answer
    // agree. With 3600 seconds, a token issued at 1000000 expires at 1003600.
    std::int64_t expires_at = now + config_.jwt_expiry_seconds;
    // The metadata is copied into the token as it is now. Later changes to the user show up in the
    // claims only after the next refresh or sign-in.
    Json claims = {{"iss", config_.public_url + "/auth/v1"},
                   {"sub", user_id},
                   {"aud", "authenticated"},
                   {"exp", expires_at},
                   {"iat", now},
                   {"email", (*user)["email"]},
                   {"phone", (*user)["phone"]},
                   {"app_metadata", (*user)["app_metadata"]},
                   {"user_metadata", (*user)["user_metadata"]},
                   {"role", "authenticated"},
                   {"aal", "aal1"},
                   {"amr", Json::array({{{"method", method}, {"timestamp", now}}})},
                   {"session_id", session_id},
                   {"is_anonymous", false}};
    return Json{{"access_token", sign_jwt(claims, config_.jwt_secret)},
                {"token_type", "bearer"},
                {"expires_in", config_.jwt_expiry_seconds},
                {"expires_at", expires_at},
                {"refresh_token", refresh_token},
                {"user", *user}};
}

// Starts a new session: stores the session row, then a refresh token that points to it, and marks
// the sign-in. The caller must commit, or the tokens it returns belong to nothing.
std::expected<Json, AuthError> AuthRun::issue_session(AuthTransaction& transaction, const std::string& user_id,
                                                      const std::string& method) {
    // The address is cast to inet, so client_address must hold a plain IP address, or the
    // statement fails and no session is made.
    auto session = transaction.run(
        "insert into auth.sessions (user_id, user_agent, ip) values ($1::uuid, $2, $3::inet) returning id",
        {user_id, request_.header("user-agent"), request_.client_address});
    if (!session) return std::unexpected(session.error());
    std::string session_id = session->value(0, 0);
    // The plain token exists just here and in the answer. The table gets its SHA-256 hash, and
    // refresh_grant hashes what it is given before it looks it up.
    std::string refresh_token = random_hex(24);
    auto stored =
        transaction.run("insert into auth.refresh_tokens (token, user_id, session_id) values ($1, $2, $3::uuid)",
                        {sha256_hex(refresh_token), user_id, session_id});
    if (!stored) return std::unexpected(stored.error());
    // Done before session_for reads the user, so that the returned record already shows this
    // sign-in in last_sign_in_at.
    auto signed_in = transaction.run(
        "update auth.users set last_sign_in_at = now(), updated_at = now() where id = $1::uuid", {user_id});
    if (!signed_in) return std::unexpected(signed_in.error());
    return session_for(transaction, user_id, session_id, refresh_token, method);
}

// The user's chosen language, else the browser's, else the default.
std::expected<std::string, AuthError> AuthRun::mail_language_of(AuthTransaction& transaction,
                                                                const std::string& user_id) const {
    // The coalesce turns a missing locale into an empty string, so the check below covers both a
    // user without a choice and no row at all.
    auto chosen = transaction.run(
        "select coalesce(raw_user_meta_data ->> 'locale', '') from auth.users where id = $1::uuid", {user_id});
    if (!chosen) return std::unexpected(chosen.error());
    std::string stored = chosen->rows() > 0 ? chosen->value(0, 0) : "";
    if (!stored.empty()) return mail_language(stored);
    return mail_language(accept_language_choice(request_.header("accept-language")));
}

// Falls back to the site URL without an error when the requested target is empty or not allowed.
// The result is empty only if the site URL itself is empty, a case verify_link handles separately.
std::string AuthRun::redirect_target(const std::string& requested) const {
    if (!requested.empty() && redirect_allowed(requested, config_.site_url)) return requested;
    return config_.site_url;
}

// Creates a one-time token for the user, stores its hash and puts a mail with the link into the
// outbox. The token belongs to the caller's transaction and works once that is committed. address
// may differ from the user's current one, as it does for a change of email.
std::expected<void, AuthError> AuthRun::send_link(AuthTransaction& transaction, const std::string& user_id,
                                                  const std::string& address, const std::string& token_type,
                                                  const std::string& link_type) {
    // The limit is 1 per window for each link type and address: the first request counts 1 and
    // passes, a second one within the window counts 2 and is refused. A recovery mail does not use
    // up the allowance of a signup mail.
    auto limited = rate_limit("email:" + link_type + ":" + lower(address), config_.email_rate_limit_seconds, 1,
                              auth_errors::email_rate_limited(config_.email_rate_limit_seconds));
    if (!limited) return limited;
    std::string token = random_hex(24);
    // Removes earlier tokens of the same kind, so that only the newest link of that kind works for
    // the user.
    auto replaced = transaction.run("delete from auth.one_time_tokens where user_id = $1::uuid and token_type = $2",
                                    {user_id, token_type});
    if (!replaced) return std::unexpected(replaced.error());
    auto stored = transaction.run(
        "insert into auth.one_time_tokens (user_id, token_type, token_hash, relates_to, expires_at) "
        "values ($1::uuid, $2, $3, $4, now() + make_interval(hours => $5::int))",
        {user_id, token_type, sha256_hex(token), lower(address), std::to_string(link_lifetime_hours)});
    if (!stored) return std::unexpected(stored.error());
    // The column name is put into the SQL text because a parameter cannot stand for an identifier.
    // It comes from these four literals and never from the request.
    std::string sent_column = token_type == "recovery_token"           ? "recovery_sent_at"
                              : token_type == "invite_token"           ? "invited_at"
                              : token_type == "email_change_token_new" ? "email_change_sent_at"
                                                                       : "confirmation_sent_at";
    auto marked = transaction.run("update auth.users set " + sent_column + " = now() where id = $1::uuid", {user_id});
    if (!marked) return std::unexpected(marked.error());

    // The link carries the plain token, since consume_token hashes what comes back and compares it
    // with the stored hash.
    std::string link = config_.public_url + "/auth/v1/verify?token=" + token + "&type=" + link_type;
    std::string redirect = redirect_target(query_value(request_, "redirect_to"));
    // Encoded because the target can contain & or # itself, which would otherwise cut the query of
    // the link short.
    if (!redirect.empty()) link += "&redirect_to=" + url_encode(redirect);
    auto language = mail_language_of(transaction, user_id);
    if (!language) return std::unexpected(language.error());
    auto [subject, text] = auth_mail_text(link_type, *language);
    // Comes after all the statements, so a database error above sends no mail. If delivery fails,
    // the caller returns without a commit and the new token is rolled back; the rate limit hit
    // stays.
    auto delivered = deliver_to_outbox(config_.outbox_dir, {address, subject, link_type, link, text});
    if (!delivered) return std::unexpected(auth_errors::unexpected_failure("Error sending mail: " + delivered.error()));
    return {};
}

// Needs no database: it reports the configured switches together with fixed values for what is not
// offered, such as phone and anonymous sign-in.
AuthRun::Answer AuthRun::settings() {
    return auth_json(200, {{"external", {{"email", true}, {"phone", false}, {"anonymous_users", false}}},
                           {"disable_signup", config_.disable_signup},
                           {"mailer_autoconfirm", config_.mailer_autoconfirm},
                           {"phone_autoconfirm", false},
                           {"sms_provider", ""},
                           {"mfa_enabled", false},
                           {"saml_enabled", false}});
}

// Creates a user, or takes up again one whose address was never confirmed. Depending on
// mailer_autoconfirm the answer is a full session or just the user record, with a confirmation
// link on its way.
AuthRun::Answer AuthRun::signup(const Json& body) {
    if (config_.disable_signup) return std::unexpected(auth_errors::signup_disabled());
    std::string email = lower(body.value("email", ""));
    std::string password = body.value("password", "");
    if (email.empty()) return std::unexpected(auth_errors::email_required());
    if (!valid_email(email)) return std::unexpected(auth_errors::invalid_email());
    if (auto checked = check_password(password); !checked) return std::unexpected(checked.error());
    // Anything but an object is dropped in favour of an empty one, so the metadata column keeps an
    // object to which update_user can later add keys.
    Json data = body.contains("data") && body["data"].is_object() ? body["data"] : Json::object();
    // Bcrypt is slow by design, so the hash is made before the transaction opens and no
    // transaction waits for it.
    auto hash = bcrypt_hash(password);
    if (!hash) return std::unexpected(auth_errors::unexpected_failure(hash.error()));

    auto transaction = AuthTransaction::begin(pool_);
    if (!transaction) return std::unexpected(transaction.error());
    // The address was lowered above and is compared with lower(email), so spelling it with other
    // capitals does not lead to a second account.
    auto existing =
        transaction->run("select id, email_confirmed_at is not null from auth.users where lower(email) = $1", {email});
    if (!existing) return std::unexpected(existing.error());
    std::string user_id;
    if (existing->rows() > 0) {
        if (existing->value(0, 1) == "t") {
            return std::unexpected(auth_errors::user_already_exists());
        }
        user_id = existing->value(0, 0);
        // Signing up again replaces the password and metadata of the unconfirmed account and keeps
        // its id, so no second row appears for the address.
        auto refreshed = transaction->run(
            "update auth.users set encrypted_password = $2, raw_user_meta_data = $3::jsonb, updated_at = now() where "
            "id = $1::uuid",
            {user_id, *hash, data.dump()});
        if (!refreshed) return std::unexpected(refreshed.error());
    } else {
        // With $4 false the case expression has no else branch and yields null, which marks the
        // address as not confirmed.
        auto created = transaction->run(
            "insert into auth.users (email, encrypted_password, raw_user_meta_data, raw_app_meta_data, "
            "email_confirmed_at) "
            "values ($1, $2, $3::jsonb, '{\"provider\":\"email\",\"providers\":[\"email\"]}'::jsonb, "
            "case when $4::boolean then now() end) returning id",
            {email, *hash, data.dump(), config_.mailer_autoconfirm ? "true" : "false"});
        if (!created) return std::unexpected(created.error());
        user_id = created->value(0, 0);
        // Written in the same transaction as the user, so neither row can exist without the other
        // if a later step fails. The user's own id serves as the provider id for email identities.
        auto identity = transaction->run(
            "insert into auth.identities (provider_id, user_id, identity_data, provider) values "
            "($1::text, ($1::text)::uuid, jsonb_build_object('sub', $1::text, 'email', $2::text, 'email_verified', "
            "$3::boolean, 'phone_verified', false), 'email')",
            {user_id, email, config_.mailer_autoconfirm ? "true" : "false"});
        if (!identity) return std::unexpected(identity.error());
    }
    Json answer;
    if (config_.mailer_autoconfirm) {
        auto session = issue_session(*transaction, user_id, "password");
        if (!session) return std::unexpected(session.error());
        answer = *session;
    } else {
        if (auto sent = send_link(*transaction, user_id, email, "confirmation_token", "signup"); !sent)
            return std::unexpected(sent.error());
        // Read after send_link, so that confirmation_sent_at in the answer has its new value.
        auto user = user_json(*transaction, user_id);
        if (!user) return std::unexpected(user.error());
        answer = *user;
    }
    if (auto committed = transaction->commit(); !committed) return std::unexpected(committed.error());
    return auth_json(200, answer);
}

// Names known features that this service does not offer, so that a client gets a readable reason.
// An empty result means the path is not one of them, and dispatch keeps its unknown endpoint
// error.
std::string unavailable_feature(const std::string& subpath) {
    if (subpath == "/otp") return "Sign-in with a one-time code or magic link";
    if (subpath == "/authorize" || subpath.starts_with("/user/identities")) return "Sign-in with an external provider";
    if (subpath.starts_with("/factors")) return "Multi-factor authentication";
    if (subpath == "/reauthenticate") return "Reauthentication";
    if (subpath.starts_with("/sso")) return "Single sign-on";
    if (subpath == "/admin/generate_link") return "Generating links through the admin API";
    return "";
}

// Entry for all the grants. The attempt is counted before the grant type is looked at, so
// unsupported types and wrong passwords use up the allowance too.
AuthRun::Answer AuthRun::token(const Json& body) {
    std::string grant = query_value(request_, "grant_type");
    // One bucket for each client address with a window of 300 seconds. Clients behind the same
    // address share the allowance.
    auto limited = rate_limit("token:" + request_.client_address, 300, config_.token_rate_limit_per_5min,
                              auth_errors::request_rate_limited());
    if (!limited) return std::unexpected(limited.error());
    if (grant == "password") return password_grant(body);
    if (grant == "refresh_token") return refresh_grant(body);
    if (grant == "pkce" || grant == "id_token") {
        return std::unexpected(auth_errors::not_available("The " + grant + " grant"));
    }
    return std::unexpected(auth_errors::validation_failed("Unsupported grant type: " + grant));
}

// Signs in with email and password. The order of the checks matters: an unconfirmed or banned
// account is named as such only after the password has matched.
AuthRun::Answer AuthRun::password_grant(const Json& body) {
    std::string email = lower(body.value("email", ""));
    std::string password = body.value("password", "");
    if (email.empty() || password.empty())
        return std::unexpected(auth_errors::validation_failed("Missing email or phone and password"));
    auto transaction = AuthTransaction::begin(pool_);
    if (!transaction) return std::unexpected(transaction.error());
    auto found = transaction->run(
        "select id, coalesce(encrypted_password, ''), email_confirmed_at is not null, "
        "coalesce(banned_until > now(), false), deleted_at is not null from auth.users where lower(email) = $1",
        {email});
    if (!found) return std::unexpected(found.error());
    AuthError invalid{400, "invalid_credentials", "Invalid login credentials"};
    // Stays empty when there is no such user or no password is set, so the comparison below is
    // still made in these cases and the work does not depend on whether the account exists.
    std::string stored_hash = found->rows() ? found->value(0, 1) : std::string();
    bool password_ok = bcrypt_verify_in_constant_time(password, stored_hash);
    // An unknown address, a deleted account and a wrong password share one error, so the answer
    // does not tell which of them applied.
    if (found->rows() == 0 || found->value(0, 4) == "t" || !password_ok) return std::unexpected(invalid);
    if (found->value(0, 2) != "t") return std::unexpected(auth_errors::email_not_confirmed());
    if (found->value(0, 3) == "t") return std::unexpected(auth_errors::user_banned());
    auto session = issue_session(*transaction, found->value(0, 0), "password");
    if (!session) return std::unexpected(session.error());
    if (auto committed = transaction->commit(); !committed) return std::unexpected(committed.error());
    return auth_json(200, *session);
}

// Rotation: every refresh spends the presented token and hands out its child.
// Presenting a spent token again means it leaked (or was copied), so the
// whole session is ended.
AuthRun::Answer AuthRun::refresh_grant(const Json& body) {
    std::string presented = body.value("refresh_token", "");
    if (presented.empty()) return std::unexpected(auth_errors::validation_failed("Refresh Token is required"));
    auto transaction = AuthTransaction::begin(pool_);
    if (!transaction) return std::unexpected(transaction.error());
    // The row lock makes two refreshes with the same token take turns. The second waits until the
    // first is done and must then see the token as revoked, or both would get a child.
    auto found = transaction->run(
        "select t.id, t.user_id, t.session_id, t.revoked from auth.refresh_tokens t where t.token = $1 for update",
        {sha256_hex(presented)});
    if (!found) return std::unexpected(found.error());
    if (found->rows() == 0) {
        return std::unexpected(auth_errors::refresh_token_not_found());
    }
    std::string user_id = found->value(0, 1);
    std::string session_id = found->value(0, 2);
    if (found->value(0, 3) == "t") {
        auto ended = transaction->run("delete from auth.sessions where id = $1::uuid", {session_id});
        if (!ended) return std::unexpected(ended.error());
        // This path commits although it returns an error. Without the commit the rollback would
        // bring the session back.
        if (auto committed = transaction->commit(); !committed) return std::unexpected(committed.error());
        return std::unexpected(auth_errors::refresh_token_already_used());
    }
    std::string child = random_hex(24);
    // Revoking the old token and inserting its child is one statement. The child is selected from
    // the spent row, so it exists only if that update happened, and parent keeps the link between
    // them.
    auto rotated = transaction->run(
        "with spent as (update auth.refresh_tokens set revoked = true, updated_at = now() where id = $1::bigint "
        "returning token) "
        "insert into auth.refresh_tokens (token, user_id, session_id, parent) select $2, $3, $4::uuid, token from "
        "spent",
        {found->value(0, 0), sha256_hex(child), user_id, session_id});
    if (!rotated) return std::unexpected(rotated.error());
    auto touched = transaction->run(
        "update auth.sessions set refreshed_at = now(), updated_at = now() where id = $1::uuid", {session_id});
    if (!touched) return std::unexpected(touched.error());
    // Gets the plain child token, as only its hash is stored and the client needs the value itself
    // for the next refresh.
    auto session = session_for(*transaction, user_id, session_id, child, "password");
    if (!session) return std::unexpected(session.error());
    if (auto committed = transaction->commit(); !committed) return std::unexpected(committed.error());
    return auth_json(200, *session);
}

// Returns the current record from the database rather than the claims in the token, which may be
// older. It only reads, so the transaction ends without a commit.
AuthRun::Answer AuthRun::get_user() {
    auto transaction = AuthTransaction::begin(pool_);
    if (!transaction) return std::unexpected(transaction.error());
    auto caller = user_caller(*transaction);
    if (!caller) return std::unexpected(caller.error());
    auto user = user_json(*transaction, caller->claims.value("sub", ""));
    if (!user) return std::unexpected(user.error());
    return auth_json(200, *user);
}

// Applies the password, data and email parts that are present, all in one transaction: if the
// email is refused, a password already updated above is rolled back too. Parts of another JSON
// type are ignored.
AuthRun::Answer AuthRun::update_user(const Json& body) {
    auto transaction = AuthTransaction::begin(pool_);
    if (!transaction) return std::unexpected(transaction.error());
    auto caller = user_caller(*transaction);
    if (!caller) return std::unexpected(caller.error());
    std::string user_id = caller->claims.value("sub", "");

    if (body.contains("password") && body["password"].is_string()) {
        std::string password = body["password"];
        if (auto checked = check_password(password); !checked) return std::unexpected(checked.error());
        auto current =
            transaction->run("select coalesce(encrypted_password, '') from auth.users where id = $1::uuid", {user_id});
        if (!current) return std::unexpected(current.error());
        // Compares the new password with the stored hash, since bcrypt salts each hash and two
        // hashes of one password differ.
        if (current->rows() && bcrypt_verify(password, current->value(0, 0))) {
            return std::unexpected(auth_errors::same_password());
        }
        auto hash = bcrypt_hash(password);
        if (!hash) return std::unexpected(auth_errors::unexpected_failure(hash.error()));
        auto stored = transaction->run(
            "update auth.users set encrypted_password = $2, updated_at = now() where id = $1::uuid", {user_id, *hash});
        if (!stored) return std::unexpected(stored.error());
    }
    if (body.contains("data") && body["data"].is_object()) {
        // The || operator merges at the top level: {"a":1,"b":2} with {"b":3} becomes
        // {"a":1,"b":3}. Nested objects are replaced as a whole, and keys that are not sent are
        // kept.
        auto stored = transaction->run(
            "update auth.users set raw_user_meta_data = raw_user_meta_data || $2::jsonb, updated_at = now() where id = "
            "$1::uuid",
            {user_id, body["data"].dump()});
        if (!stored) return std::unexpected(stored.error());
    }
    if (body.contains("email") && body["email"].is_string()) {
        std::string email = lower(body["email"]);
        if (!valid_email(email)) return std::unexpected(auth_errors::invalid_email());
        // Leaves out the user's own row, so sending one's own address is not reported as taken.
        // The next query then finds that case and skips the change.
        auto taken =
            transaction->run("select 1 from auth.users where lower(email) = $1 and id <> $2::uuid", {email, user_id});
        if (!taken) return std::unexpected(taken.error());
        if (taken->rows()) {
            return std::unexpected(auth_errors::email_exists());
        }
        auto same =
            transaction->run("select 1 from auth.users where id = $1::uuid and lower(email) = $2", {user_id, email});
        if (!same) return std::unexpected(same.error());
        if (!same->rows()) {
            // The new address just waits in email_change. The user keeps signing in with the old
            // one until apply_verification moves it over.
            auto pending = transaction->run(
                "update auth.users set email_change = $2, updated_at = now() where id = $1::uuid", {user_id, email});
            if (!pending) return std::unexpected(pending.error());
            // Sent to the new address, because following the link has to prove that the user can
            // read mail there.
            if (auto sent = send_link(*transaction, user_id, email, "email_change_token_new", "email_change"); !sent) {
                return std::unexpected(sent.error());
            }
        }
    }
    auto user = user_json(*transaction, user_id);
    if (!user) return std::unexpected(user.error());
    if (auto committed = transaction->commit(); !committed) return std::unexpected(committed.error());
    return auth_json(200, *user);
}

// Ends sessions by deleting their rows, after which user_caller refuses the access tokens that
// belong to them.
AuthRun::Answer AuthRun::logout() {
    auto transaction = AuthTransaction::begin(pool_);
    if (!transaction) return std::unexpected(transaction.error());
    auto caller = user_caller(*transaction);
    if (!caller) return std::unexpected(caller.error());
    std::string scope = query_value(request_, "scope");
    if (scope.empty()) scope = "global";
    // local ends the current session, others ends all but the current one, and global ends every
    // session of the user. An unknown scope gives an empty string, which is refused below.
    std::string sql = scope == "local"    ? "delete from auth.sessions where id = $2::uuid and user_id = $1::uuid"
                      : scope == "others" ? "delete from auth.sessions where id <> $2::uuid and user_id = $1::uuid"
                      : scope == "global"
                          ? "delete from auth.sessions where user_id = $1::uuid and $2::uuid is not null"
                          : "";
    if (sql.empty()) return std::unexpected(auth_errors::validation_failed("Unsupported logout scope " + scope));
    // Each variant is given both the user and the session. That is why the global one mentions $2
    // in a condition: PostgreSQL refuses a statement that is bound to more parameters than it
    // uses.
    auto ended = transaction->run(sql, {caller->claims.value("sub", ""), caller->claims.value("session_id", "")});
    if (!ended) return std::unexpected(ended.error());
    if (auto committed = transaction->commit(); !committed) return std::unexpected(committed.error());
    return HttpResponse{204, {{"X-Supabase-Api-Version", "2024-01-01"}}, ""};
}

// Mails a recovery link. The password is not changed here; the user follows the link, gets a
// session from it and sets a new one through update_user.
AuthRun::Answer AuthRun::recover(const Json& body) {
    std::string email = lower(body.value("email", ""));
    if (!valid_email(email)) return std::unexpected(auth_errors::invalid_email());
    auto transaction = AuthTransaction::begin(pool_);
    if (!transaction) return std::unexpected(transaction.error());
    auto found = transaction->run("select id from auth.users where lower(email) = $1 and deleted_at is null", {email});
    if (!found) return std::unexpected(found.error());
    // The answer is the same whether or not the address has an account.
    if (found->rows()) {
        if (auto sent = send_link(*transaction, found->value(0, 0), email, "recovery_token", "recovery"); !sent) {
            return std::unexpected(sent.error());
        }
    }
    if (auto committed = transaction->commit(); !committed) return std::unexpected(committed.error());
    return auth_json(200, Json::object());
}

// Looks up a token by its hash and deletes it in the same statement, so a link works once. The
// delete lasts only if the caller commits; after an error further on, the token is still there.
std::expected<std::string, AuthError> AuthRun::consume_token(AuthTransaction& transaction, const std::string& token,
                                                             const std::string& link_type, std::string& token_type) {
    token_type = token_type_of(link_type);
    AuthError invalid{403, "otp_expired", "Email link is invalid or has expired"};
    if (token_type.empty())
        return std::unexpected(auth_errors::validation_failed("Verify requires a verification type"));
    // The kind is part of the condition, so a recovery token cannot be used as an invitation. If
    // two requests bring the same token, the row goes to just one of them.
    auto found = transaction.run(
        "delete from auth.one_time_tokens where token_hash = $1 and token_type = $2 returning user_id, expires_at > "
        "now(), relates_to",
        {sha256_hex(token), token_type});
    if (!found) return std::unexpected(found.error());
    // A token that is unknown, used or too old gives the same error, as the message names both
    // possibilities.
    if (found->rows() == 0 || found->value(0, 1) != "t") return std::unexpected(invalid);
    return found->value(0, 0);
}

// Marks what the link proves (address confirmed, address changed) and
// returns the user it belongs to.
std::expected<std::string, AuthError> AuthRun::apply_verification(AuthTransaction& transaction,
                                                                  const std::string& token,
                                                                  const std::string& link_type) {
    std::string token_type;
    auto user_id = consume_token(transaction, token, link_type, token_type);
    if (!user_id) return user_id;
    // For a change of email the pending address becomes the real one, and the condition keeps an
    // empty email_change from overwriting it. Both updates use coalesce so that the time of a
    // first confirmation is kept.
    std::string sql =
        token_type == "email_change_token_new"
            ? "update auth.users set email = email_change, email_change = '', email_confirmed_at = "
              "coalesce(email_confirmed_at, now()), "
              "updated_at = now() where id = $1::uuid and coalesce(email_change, '') <> ''"
            : "update auth.users set email_confirmed_at = coalesce(email_confirmed_at, now()), updated_at = now() "
              "where id = $1::uuid";
    auto applied = transaction.run(sql, {*user_id});
    if (!applied) return std::unexpected(applied.error());
    // Has to follow the update above, because the subquery copies the address from auth.users and
    // would otherwise put the old one into the identity.
    auto identity = transaction.run(
        "update auth.identities set identity_data = identity_data || jsonb_build_object('email_verified', true, "
        "'email', "
        "(select email from auth.users where id = $1::uuid)), updated_at = now() where user_id = $1::uuid and provider "
        "= 'email'",
        {*user_id});
    if (!identity) return std::unexpected(identity.error());
    return user_id;
}

// Handles the click on a mailed link. The result goes to the application in the fragment of a
// redirect, or is shown directly when there is no target to send the browser to.
AuthRun::Answer AuthRun::verify_link() {
    std::string token = query_value(request_, "token");
    std::string type = query_value(request_, "type");
    // Checked again here although send_link already did so, because the query string in the
    // browser can be edited.
    std::string target = redirect_target(query_value(request_, "redirect_to"));
    // Sends a failure to the application like a success, so the user lands on its page instead of
    // on raw JSON. The message is encoded, as it contains spaces.
    auto fail = [&](const AuthError& error) -> Answer {
        if (target.empty()) return std::unexpected(error);
        std::string fragment =
            "#error=access_denied&error_code=" + error.code + "&error_description=" + url_encode(error.message);
        return HttpResponse{303, {{"Location", target + fragment}}, ""};
    };
    auto transaction = AuthTransaction::begin(pool_);
    if (!transaction) return std::unexpected(transaction.error());
    auto user_id = apply_verification(*transaction, token, type);
    if (!user_id) return fail(user_id.error());
    // The method ends up in the amr claim: a recovery link is recorded as otp, any other type as
    // email/signup. verify_post makes the same choice, so keep the two in step.
    auto session = issue_session(*transaction, *user_id, type == "recovery" ? "otp" : "email/signup");
    if (!session) return fail(session.error());
    if (auto committed = transaction->commit(); !committed) return std::unexpected(committed.error());
    if (target.empty()) {
        return HttpResponse{200,
                            {{"Content-Type", "text/plain; charset=utf-8"}},
                            "Your link has been verified. You can return to the application."};
    }
    const Json& s = *session;
    // Browsers do not send the part after # to the server, so the tokens reach the application's
    // script without showing up in the request for the page.
    std::string fragment = "#access_token=" + s["access_token"].get<std::string>() +
                           "&expires_at=" + std::to_string(s["expires_at"].get<std::int64_t>()) +
                           "&expires_in=" + std::to_string(s["expires_in"].get<int>()) +
                           "&refresh_token=" + s["refresh_token"].get<std::string>() +
                           "&token_type=bearer&type=" + url_encode(type);
    return HttpResponse{303, {{"Location", target + fragment}}, ""};
}

// Does the work of verify_link for clients that call the API themselves, and gives the session
// back as JSON.
AuthRun::Answer AuthRun::verify_post(const Json& body) {
    std::string type = body.value("type", "");
    // token_hash wins over token. Either way the value is hashed in consume_token, so it has to be
    // the plain token from the link.
    std::string token = body.value("token_hash", body.value("token", ""));
    auto transaction = AuthTransaction::begin(pool_);
    if (!transaction) return std::unexpected(transaction.error());
    auto user_id = apply_verification(*transaction, token, type);
    if (!user_id) return std::unexpected(user_id.error());
    // Runs after the verification, so for a change of email it is the new address that must match.
    // On a mismatch nothing is committed and the token can be used again.
    if (body.contains("email") && body["email"].is_string()) {
        auto owner = transaction->run("select 1 from auth.users where id = $1::uuid and lower(email) = $2",
                                      {*user_id, lower(body["email"])});
        if (!owner) return std::unexpected(owner.error());
        if (!owner->rows()) return std::unexpected(auth_errors::link_invalid());
    }
    auto session = issue_session(*transaction, *user_id, type == "recovery" ? "otp" : "email/signup");
    if (!session) return std::unexpected(session.error());
    if (auto committed = transaction->commit(); !committed) return std::unexpected(committed.error());
    return auth_json(200, *session);
}

// Creates an account without a password and mails an invitation. An address that is already known
// but not confirmed is invited again under its old id.
AuthRun::Answer AuthRun::invite(const Json& body) {
    if (auto admin = require_service_role(); !admin) return std::unexpected(admin.error());
    std::string email = lower(body.value("email", ""));
    if (!valid_email(email)) return std::unexpected(auth_errors::invalid_email());
    Json data = body.contains("data") && body["data"].is_object() ? body["data"] : Json::object();
    auto transaction = AuthTransaction::begin(pool_);
    if (!transaction) return std::unexpected(transaction.error());
    auto existing =
        transaction->run("select id, email_confirmed_at is not null from auth.users where lower(email) = $1", {email});
    if (!existing) return std::unexpected(existing.error());
    std::string user_id;
    if (existing->rows()) {
        if (existing->value(0, 1) == "t") {
            return std::unexpected(auth_errors::email_exists());
        }
        user_id = existing->value(0, 0);
    } else {
        // encrypted_password is left out, so the account cannot be entered by password yet;
        // password_grant reads the missing hash as an empty string.
        auto created = transaction->run(
            "insert into auth.users (email, raw_user_meta_data, raw_app_meta_data) values "
            "($1, $2::jsonb, '{\"provider\":\"email\",\"providers\":[\"email\"]}'::jsonb) returning id",
            {email, data.dump()});
        if (!created) return std::unexpected(created.error());
        user_id = created->value(0, 0);
        auto identity = transaction->run(
            "insert into auth.identities (provider_id, user_id, identity_data, provider) values "
            "($1::text, ($1::text)::uuid, jsonb_build_object('sub', $1::text, 'email', $2::text, 'email_verified', "
            "false, 'phone_verified', false), 'email')",
            {user_id, email});
        if (!identity) return std::unexpected(identity.error());
    }
    if (auto sent = send_link(*transaction, user_id, email, "invite_token", "invite"); !sent)
        return std::unexpected(sent.error());
    // Read after send_link, which sets invited_at.
    auto user = user_json(*transaction, user_id);
    if (!user) return std::unexpected(user.error());
    if (auto committed = transaction->commit(); !committed) return std::unexpected(committed.error());
    return auth_json(200, *user);
}

// Sends a new signup or email_change link, which replaces the older one. When nothing is waiting
// for confirmation, the request still succeeds and no mail is sent.
AuthRun::Answer AuthRun::resend(const Json& body) {
    std::string email = lower(body.value("email", ""));
    std::string type = body.value("type", "");
    if (type != "signup" && type != "email_change") {
        return std::unexpected(auth_errors::validation_failed("Resend supports the types signup and email_change"));
    }
    auto transaction = AuthTransaction::begin(pool_);
    if (!transaction) return std::unexpected(transaction.error());
    // The second column is the address to write to: the account's own for signup, the pending one
    // for a change. The user is found by the current address in both cases.
    std::string sql =
        type == "signup"
            ? "select id, email from auth.users where lower(email) = $1 and email_confirmed_at is null"
            : "select id, email_change from auth.users where lower(email) = $1 and coalesce(email_change, '') <> ''";
    auto found = transaction->run(sql, {email});
    if (!found) return std::unexpected(found.error());
    if (found->rows()) {
        auto sent = send_link(*transaction, found->value(0, 0), found->value(0, 1), token_type_of(type), type);
        if (!sent) return std::unexpected(sent.error());
    }
    if (auto committed = transaction->commit(); !committed) return std::unexpected(committed.error());
    return auth_json(200, Json::object());
}

// Creates a user on behalf of an administrator. Unlike signup it sends no mail, may leave out the
// password and refuses a known address even when that is unconfirmed.
AuthRun::Answer AuthRun::admin_create_user(const Json& body) {
    if (auto admin = require_service_role(); !admin) return std::unexpected(admin.error());
    std::string email = lower(body.value("email", ""));
    if (!valid_email(email)) return std::unexpected(auth_errors::invalid_email());
    // Stays without a value when no password is given, which differs from storing the hash of an
    // empty one.
    std::optional<std::string> hash;
    if (body.contains("password") && body["password"].is_string()) {
        if (auto checked = check_password(body["password"]); !checked) return std::unexpected(checked.error());
        auto hashed = bcrypt_hash(body["password"].get<std::string>());
        if (!hashed) return std::unexpected(auth_errors::unexpected_failure(hashed.error()));
        hash = *hashed;
    }
    Json user_metadata =
        body.contains("user_metadata") && body["user_metadata"].is_object() ? body["user_metadata"] : Json::object();
    Json app_metadata = {{"provider", "email"}, {"providers", {"email"}}};
    // Given keys replace the defaults above and the others remain: sending {"plan":"x"} keeps
    // provider and providers.
    if (body.contains("app_metadata") && body["app_metadata"].is_object()) app_metadata.update(body["app_metadata"]);
    bool confirmed = body.value("email_confirm", false);
    auto transaction = AuthTransaction::begin(pool_);
    if (!transaction) return std::unexpected(transaction.error());
    auto taken = transaction->run("select 1 from auth.users where lower(email) = $1", {email});
    if (!taken) return std::unexpected(taken.error());
    if (taken->rows()) return std::unexpected(auth_errors::email_exists());
    auto created = transaction->run(
        "insert into auth.users (email, encrypted_password, raw_user_meta_data, raw_app_meta_data, email_confirmed_at) "
        "values ($1, $2, $3::jsonb, $4::jsonb, case when $5::boolean then now() end) returning id",
        {email, hash, user_metadata.dump(), app_metadata.dump(), confirmed ? "true" : "false"});
    if (!created) return std::unexpected(created.error());
    std::string user_id = created->value(0, 0);
    // Uses the same flag as the user row, so email_verified in the identity agrees with
    // email_confirmed_at.
    auto identity = transaction->run(
        "insert into auth.identities (provider_id, user_id, identity_data, provider) values "
        "($1::text, ($1::text)::uuid, jsonb_build_object('sub', $1::text, 'email', $2::text, 'email_verified', "
        "$3::boolean, 'phone_verified', false), 'email')",
        {user_id, email, confirmed ? "true" : "false"});
    if (!identity) return std::unexpected(identity.error());
    auto user = user_json(*transaction, user_id);
    if (!user) return std::unexpected(user.error());
    if (auto committed = transaction->commit(); !committed) return std::unexpected(committed.error());
    return auth_json(200, *user);
}

// Serves GET, PUT and DELETE for one user. The record is read first in every case, so an unknown
// id gives the not found error before anything is changed.
AuthRun::Answer AuthRun::admin_user(const std::string& id) {
    if (auto admin = require_service_role(); !admin) return std::unexpected(admin.error());
    // Ids of another length or with other characters are answered as not found, instead of failing
    // as a database error in the cast to uuid.
    static const std::regex uuid_shape("^[0-9a-fA-F-]{36}$");
    if (!std::regex_match(id, uuid_shape)) return std::unexpected(auth_errors::user_not_found());
    auto transaction = AuthTransaction::begin(pool_);
    if (!transaction) return std::unexpected(transaction.error());
    auto user = user_json(*transaction, id);
    if (!user) return std::unexpected(user.error());
    if (request_.method == "DELETE") {
        // The answer is the record read above, so the caller gets the user as it was before the
        // removal.
        auto removed = transaction->run("delete from auth.users where id = $1::uuid", {id});
        if (!removed) return std::unexpected(removed.error());
    } else if (request_.method == "PUT") {
        // dispatch has already parsed this body and turned away anything but a JSON object, so the
        // result needs no check here.
        Json body = request_.body.empty() ? Json::object() : parse_wire_json(request_.body);
        auto updated = admin_update_user(*transaction, id, body);
        if (!updated) return updated;
        // Read again so that the answer shows the changes, which are visible inside the same
        // transaction.
        user = user_json(*transaction, id);
        if (!user) return std::unexpected(user.error());
    } else if (request_.method != "GET") {
        return std::unexpected(auth_errors::method_unsupported(request_.method));
    }
    if (auto committed = transaction->commit(); !committed) return std::unexpected(committed.error());
    return auth_json(200, *user);
}

// Applies each field that is present as an update of its own in the caller's transaction. The
// caller commits, and it reads just success or error from the result, not the response.
AuthRun::Answer AuthRun::admin_update_user(AuthTransaction& transaction, const std::string& id, const Json& body) {
    auto apply = [&](const std::string& sql, std::vector<PgParam> params) -> std::expected<void, AuthError> {
        // The id always goes first, so in each statement it is $1 and the passed values start at
        // $2.
        params.insert(params.begin(), id);
        auto result = transaction.run(sql, std::move(params));
        if (!result) return std::unexpected(result.error());
        return {};
    };
    // Statements run as they are added, and their results are looked at after the last one. Once
    // one fails, PostgreSQL refuses those that follow, so the first error in the list is the
    // cause.
    std::vector<std::expected<void, AuthError>> steps;
    if (body.contains("email") && body["email"].is_string()) {
        std::string email = lower(body["email"]);
        if (!valid_email(email)) return std::unexpected(auth_errors::invalid_email());
        steps.push_back(apply("update auth.users set email = $2, email_change = '' where id = $1::uuid", {email}));
    }
    if (body.contains("password") && body["password"].is_string()) {
        if (auto checked = check_password(body["password"]); !checked) return std::unexpected(checked.error());
        auto hash = bcrypt_hash(body["password"].get<std::string>());
        if (!hash) return std::unexpected(auth_errors::unexpected_failure(hash.error()));
        steps.push_back(apply("update auth.users set encrypted_password = $2 where id = $1::uuid", {*hash}));
    }
    if (body.value("email_confirm", false)) {
        steps.push_back(apply(
            "update auth.users set email_confirmed_at = coalesce(email_confirmed_at, now()) where id = $1::uuid", {}));
    }
    for (const char* key : {"user_metadata", "app_metadata"}) {
        if (body.contains(key) && body[key].is_object()) {
            // One of two fixed names, since a column cannot be a parameter. The metadata is merged
            // at the top level as in update_user, so keys that are not sent are kept.
            std::string column = std::string(key) == "user_metadata" ? "raw_user_meta_data" : "raw_app_meta_data";
            steps.push_back(
                apply("update auth.users set " + column + " = " + column + " || $2::jsonb where id = $1::uuid",
                      {body[key].dump()}));
        }
    }
    if (body.contains("ban_duration") && body["ban_duration"].is_string()) {
        static const std::regex duration(R"(^(\d+)(h|m|s)$)");
        std::string text = body["ban_duration"];
        std::smatch match;
        if (text == "none") {
            steps.push_back(apply("update auth.users set banned_until = null where id = $1::uuid", {}));
        } else if (std::regex_match(text, match, duration)) {
            // Converts to seconds: 2h gives 2 * 3600 = 7200, 5m gives 5 * 60 = 300 and 45s stays
            // 45.
            long seconds = std::stol(match[1]) * (match[2] == "h" ? 3600 : match[2] == "m" ? 60 : 1);
            steps.push_back(apply(
                "update auth.users set banned_until = now() + make_interval(secs => $2::bigint) where id = $1::uuid",
                {std::to_string(seconds)}));
        } else {
            return std::unexpected(
                auth_errors::validation_failed("ban_duration must be none or a number followed by h, m or s"));
        }
    }
    // Added whatever the body contains, so even an empty one moves updated_at.
    steps.push_back(apply("update auth.users set updated_at = now() where id = $1::uuid", {}));
    for (const auto& step : steps) {
        if (!step) return std::unexpected(step.error());
    }
    return HttpResponse{};
}

// Returns one page of users, with the total in X-Total-Count and the neighbouring pages in Link.
AuthRun::Answer AuthRun::admin_list_users() {
    if (auto admin = require_service_role(); !admin) return std::unexpected(admin.error());
    // Reads a positive number from the query. Missing text, 0, negative numbers and trailing
    // characters as in 12abc all give the fallback instead of an error.
    auto number = [&](const std::string& key, long fallback) {
        std::string text = query_value(request_, key);
        long value = fallback;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        return error == std::errc() && end == text.data() + text.size() && value > 0 ? value : fallback;
    };
    long page = number("page", 1);
    // At most 1000, which also bounds the loop below, as it runs one query per user.
    long per_page = std::min(number("per_page", 50), 1000L);
    auto transaction = AuthTransaction::begin(pool_);
    if (!transaction) return std::unexpected(transaction.error());
    // The id breaks ties between equal creation times, so that the order is fixed and a user does
    // not appear on two pages. Page 3 with 50 per page skips (3 - 1) * 50 = 100 rows.
    auto listed =
        transaction->run("select id::text from auth.users order by created_at, id limit $1::bigint offset $2::bigint",
                         {std::to_string(per_page), std::to_string((page - 1) * per_page)});
    if (!listed) return std::unexpected(listed.error());
    Json users = Json::array();
    for (int row = 0; row < listed->rows(); ++row) {
        auto user = user_json(*transaction, listed->value(row, 0));
        if (!user) return std::unexpected(user.error());
        users.push_back(*user);
    }
    auto total_result = transaction->run("select count(*) from auth.users", {});
    if (!total_result) return std::unexpected(total_result.error());
    long total = std::stol(total_result->value(0, 0));
    // Division rounded up: 101 users at 50 per page give (101 + 49) / 50 = 3. Without users the
    // result would be 0, so it is raised to 1.
    long last = std::max(1L, (total + per_page - 1) / per_page);
    std::string per = std::to_string(per_page);
    std::string links;
    // There is no next link on the last page or beyond it, which is where a client that follows
    // the links stops.
    if (page < last)
        links += "</admin/users?page=" + std::to_string(page + 1) + "&per_page=" + per + ">; rel=\"next\", ";
    links += "</admin/users?page=" + std::to_string(last) + "&per_page=" + per + ">; rel=\"last\"";
    auto response = auth_json(200, {{"users", users}, {"aud", "authenticated"}});
    response.headers.emplace_back("X-Total-Count", std::to_string(total));
    response.headers.emplace_back("Link", links);
    return response;
}

// Turns one request into one response. What the methods return as an error becomes an error
// response at the end, in a single place.
HttpResponse AuthRun::dispatch(const std::string& subpath) {
    const std::string& method = request_.method;
    Json body = Json::object();
    if (!request_.body.empty()) {
        body = parse_wire_json(request_.body);
        // After this check the methods can rely on having an object. An empty body counts as {},
        // so requests without one need no special case.
        if (body.is_discarded() || !body.is_object()) {
            return auth_error_response({400, "bad_json", "Could not parse request body as JSON"});
        }
    }
    // A link from a mail is opened by a browser, which cannot add an apikey header, so this one
    // route goes without the key and relies on the token in the link.
    bool link = subpath == "/verify" && method == "GET";
    if (!link) {
        // Any valid key passes, whatever its role. Methods that need more check it themselves
        // through user_caller or require_service_role, and a new route has to do the same.
        if (auto key = apikey_caller(); !key) return auth_error_response(key.error());
    }
    // Stays in place if no branch below matches. Known paths with another HTTP method also end
    // here, except under /admin/users/, where admin_user judges the method.
    Answer answer = std::unexpected(auth_errors::unknown_endpoint(method, subpath));
    if (subpath == "/settings" && method == "GET")
        answer = settings();
    else if (subpath == "/signup" && method == "POST")
        answer = signup(body);
    else if (subpath == "/token" && method == "POST")
        answer = token(body);
    else if (subpath == "/user" && method == "GET")
        answer = get_user();
    else if (subpath == "/user" && method == "PUT")
        answer = update_user(body);
    else if (subpath == "/logout" && method == "POST")
        answer = logout();
    else if (subpath == "/recover" && method == "POST")
        answer = recover(body);
    else if (link)
        answer = verify_link();
    else if (subpath == "/verify" && method == "POST")
        answer = verify_post(body);
    else if (subpath == "/invite" && method == "POST")
        answer = invite(body);
    else if (subpath == "/resend" && method == "POST")
        answer = resend(body);
    else if (subpath == "/admin/users" && method == "POST")
        answer = admin_create_user(body);
    else if (subpath == "/admin/users" && method == "GET")
        answer = admin_list_users();
    else if (subpath.starts_with("/admin/users/"))
        answer = admin_user(subpath.substr(13));
    else if (auto feature = unavailable_feature(subpath); !feature.empty()) {
        // 400 rather than 5xx: auth-js retries 5xx answers and hides their text.
        answer = std::unexpected(auth_errors::not_available(feature));
    }
    return answer ? *answer : auth_error_response(answer.error());
}

}  // namespace

// Decides where a verified link may send the browser, and with it the session tokens: the desktop
// application, a loopback host on any port, or the same scheme and authority as the site URL. The
// path is not looked at.
bool redirect_allowed(const std::string& url, const std::string& site_url) {
    // Cuts a URL into scheme and authority, both in lower case as neither depends on capitals. It
    // returns nothing for text that has no :// or no host.
    auto origin_of = [](const std::string& text) -> std::optional<std::pair<std::string, std::string>> {
        auto scheme_end = text.find("://");
        if (scheme_end == std::string::npos) return std::nullopt;
        std::string scheme = lower(text.substr(0, scheme_end));
        auto authority_end = text.find_first_of("/?#", scheme_end + 3);
        std::string authority = lower(text.substr(
            scheme_end + 3, authority_end == std::string::npos ? std::string::npos : authority_end - scheme_end - 3));
        // An @ would make the text before it a user name, so localhost:1@other would look like
        // localhost here while a browser goes to other. A backslash is refused because browsers
        // read it as a slash and would end the host earlier.
        if (authority.empty() || authority.find('@') != std::string::npos ||
            authority.find('\\') != std::string::npos) {
            return std::nullopt;
        }
        return std::pair{scheme, authority};
    };
    auto target = origin_of(url);
    if (!target) return false;
    auto [scheme, authority] = *target;
    // The desktop application's own link scheme, which only it handles.
    if (scheme == "plinthwick") return authority == "app";
    if (scheme != "http" && scheme != "https") return false;
    std::string host = authority;
    // An IPv6 host has colons of its own, so it is cut after the bracket: [::1]:3000 gives [::1],
    // while localhost:3000 is cut at its colon.
    if (host.starts_with("[")) {
        host = host.substr(0, host.find(']') + 1);
    } else {
        host = host.substr(0, host.find(':'));
    }
    if (host == "127.0.0.1" || host == "localhost" || host == "[::1]") return true;
    auto site = origin_of(site_url);
    return site && *site == *target;
}

// Entry point for a request. A field of the wrong type, such as {"email":5}, makes the JSON
// library throw deep inside a method; catching it here turns that into a 400, so the methods can
// read fields without checking each type.
HttpResponse AuthHandler::handle(const HttpRequest& request, const std::string& subpath) const {
    AuthRun run(config_, pool_, request);
    try {
        return run.dispatch(subpath);
    } catch (const Json::exception& error) {  // a body field of the wrong JSON type; the transaction rolls back
        return auth_error_response({400, "validation_failed", std::string("Malformed request body: ") + error.what()});
    }
}

}  // namespace plinthwick::backend
