/*
 * Serves a storage API over HTTP: object bytes lie in files under the storage directory, while
 * names, metadata and permissions lie in PostgreSQL. StorageHandler::handle() identifies the
 * caller and gives the request to a StorageRun, whose route() checks bucket and object names and
 * picks one operation. Operations query through a StorageTransaction under the caller's role, or
 * under the service role for public and signed downloads. A file is named by a random version
 * stored in the object's row, so the row decides which bytes are current. Writers therefore store
 * new bytes before the row changes and delete old bytes only after the commit.
 */
#include "storage_handler.hpp"

#include "caller_transaction.hpp"
#include "crypto.hpp"
#include "error_catalogue.hpp"
#include "jwt.hpp"
#include "multipart.hpp"
#include "request_auth.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

namespace plinthwick::backend {
namespace {

namespace fs = std::filesystem;

// Writes an object's bytes beside their final name and renames them into
// place only once all of them are on disk, so a reader never meets part of
// an object. A failed write leaves nothing behind; a full disk says so.
std::expected<void, StorageError> store_bytes(const fs::path& file, const std::string& bytes) {
    // The temporary file lies in the same folder as the final one, so the rename stays within one
    // filesystem and swaps the name in a single step. The folder has to exist already.
    fs::path partial = file.string() + ".tmp";
    std::error_code fs_error;
    // Takes the error number by value, because removing the partial file overwrites `fs_error` and
    // may change errno. Out of space and over quota both count as a full disk.
    auto give_up = [&](int error_number) {
        fs::remove(partial, fs_error);
        bool full = error_number == ENOSPC || error_number == EDQUOT;
        return std::unexpected(full ? storage_errors::disk_full()
                                    : storage_errors::internal("cannot write the object's bytes"));
    };
    std::FILE* out = std::fopen(partial.c_str(), "wb");
    if (!out) return give_up(errno);
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size() && std::fflush(out) == 0;
    // errno is copied at once, since the fclose() below may change it. The copy matters only if
    // `written` is false.
    int write_error = errno;
    // Buffered data can fail as late as the close, so its result counts too. An earlier write
    // error is kept in preference to the one from closing.
    if (std::fclose(out) != 0 && written) {
        written = false;
        write_error = errno;
    }
    if (!written) return give_up(write_error);
    fs::rename(partial, file, fs_error);
    if (fs_error) return give_up(fs_error.value());
    return {};
}

// A transaction as the caller (its role and claims), so policies decide;
// its failures come back as storage error records.
class StorageTransaction {
public:
    // Fails with "unavailable" if no transaction could be opened; errors of later statements go
    // through from_pg() instead. Code that changes rows must call commit() itself, as upload() and
    // remove() do; the reading operations never call it.
    static std::expected<StorageTransaction, StorageError> begin(PgPool& pool, const std::string& role,
                                                                 const Json& claims) {
        auto transaction = CallerTransaction::open(pool, {role, claims});
        if (!transaction) return std::unexpected(storage_errors::unavailable(transaction.error()));
        return StorageTransaction(std::move(*transaction));
    }
    std::expected<PgResult, StorageError> exec(const PgStatement& statement) {
        auto result = transaction_.exec(statement);
        if (!result) return std::unexpected(storage_errors::from_pg(result.error()));
        return std::move(*result);
    }
    std::expected<void, StorageError> commit() {
        auto committed = transaction_.commit();
        if (!committed) return std::unexpected(storage_errors::from_pg(committed.error()));
        return {};
    }

private:
    explicit StorageTransaction(CallerTransaction transaction) : transaction_(std::move(transaction)) {}
    CallerTransaction transaction_;
};

// The payload of an upload in one form, whether it came as a raw body or as a form.
struct Upload {
    std::string bytes;
    std::string content_type;
    std::string cache_control;
};

// An empty header counts the same as a missing one.
std::string header_or(const HttpRequest& request, const std::string& name, const std::string& fallback) {
    std::string value = request.header(name);
    return value.empty() ? fallback : value;
}

// A body that is not multipart is the object itself, described by the request's headers. In a
// form, the type comes from the file part and the cache time from the "cacheControl" field, and
// the request's own cache-control header is not looked at.
std::expected<Upload, StorageError> read_upload(const HttpRequest& request) {
    std::string content_type = header_or(request, "content-type", "text/plain;charset=UTF-8");
    if (!content_type.starts_with("multipart/form-data")) {
        return Upload{request.body, content_type, header_or(request, "cache-control", "max-age=3600")};
    }
    auto parts = parse_multipart(content_type, request.body);
    if (!parts) return std::unexpected(storage_errors::invalid_request(parts.error()));
    Upload upload{"", "", "max-age=3600"};
    bool found = false;
    for (auto& part : *parts) {
        if (part.name == "cacheControl") {
            // The field holds just the seconds: "60" becomes "max-age=60".
            upload.cache_control = "max-age=" + part.body;
        } else if (!part.filename.empty() || part.name.empty()) {
            upload.bytes = std::move(part.body);
            upload.content_type = part.content_type.empty() ? "application/octet-stream" : part.content_type;
            found = true;
        }
    }
    if (!found) return std::unexpected(storage_errors::invalid_request("The form has no file part"));
    return upload;
}

// Reduces a content type to its bare lowercase type for comparison: "Image/PNG ; q=1" is cut at
// the semicolon, loses its trailing space and becomes "image/png". For text made of spaces only,
// find_last_not_of() returns npos, npos + 1 wraps to 0 and the whole text is erased.
std::string media_type(const std::string& content_type) {
    std::string type = content_type.substr(0, content_type.find(';'));
    type.erase(type.find_last_not_of(' ') + 1);
    for (auto& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return type;
}

// Anything but an array, such as JSON null, means the bucket sets no restriction, whereas an empty
// array refuses every type. The type is expected in the lowercase form media_type() gives.
bool mime_allowed(const Json& allowed, const std::string& type) {
    if (!allowed.is_array()) return true;
    for (const auto& item : allowed) {
        std::string pattern = item.get<std::string>();
        if (pattern == type) return true;
        if (pattern.ends_with("/*") && type.starts_with(pattern.substr(0, pattern.size() - 1))) return true;
    }
    return false;
}

// Three significant digits without trailing zeros: 52428800 bytes read "50" and 1572864 read
// "1.5".
std::string megabytes(long long bytes) {
    std::ostringstream out;
    out.precision(3);
    out << static_cast<double>(bytes) / (1024.0 * 1024.0);
    return out.str();
}

// Bucket ids as the buckets table allows them; anything else cannot name a
// folder of the storage directory.
bool valid_bucket_id(const std::string& id) {
    // The id becomes a folder name in file_of(). Requiring a letter or digit first rules out "."
    // and "..", and the character list below rules out slashes.
    if (id.empty() || id.size() > 63 || !std::isalnum(static_cast<unsigned char>(id[0]))) return false;
    return std::all_of(id.begin(), id.end(),
                       [](unsigned char c) { return std::isalnum(c) || c == '_' || c == '.' || c == '-'; });
}

// "object/<bucket>/<name>" style remainders.
std::pair<std::string, std::string> bucket_and_name(const std::string& rest) {
    // Splits at the first slash only, so "pics/a/b.png" gives "pics" and "a/b.png". Without a
    // slash the name is empty, which valid_object_name() then refuses.
    auto slash = rest.find('/');
    if (slash == std::string::npos) return {rest, ""};
    return {rest.substr(0, slash), rest.substr(slash + 1)};
}

// Handles one request. It keeps references to the configuration, the pool and the request, so it
// must not outlive them; only the caller is its own copy.
class StorageRun {
public:
    StorageRun(const Config& config, PgPool& pool, const HttpRequest& request, Caller caller)
        : config_(config), pool_(pool), request_(request), caller_(std::move(caller)) {}

    HttpResponse route(const std::string& subpath);

private:
    HttpResponse upload(const std::string& bucket, const std::string& name, bool replace_only);
    HttpResponse download(const std::string& bucket, const std::string& name, bool as_service);
    HttpResponse download_public(const std::string& bucket, const std::string& name);
    HttpResponse download_signed(const std::string& bucket, const std::string& name);
    HttpResponse sign_one(const std::string& bucket, const std::string& name);
    HttpResponse sign_many(const std::string& bucket);
    HttpResponse list(const std::string& bucket);
    HttpResponse remove(const std::string& bucket);
    HttpResponse info(const std::string& bucket, const std::string& name);
    HttpResponse buckets(const std::string& id);

    std::expected<StorageTransaction, StorageError> as_caller() {
        return StorageTransaction::begin(pool_, caller_.role, caller_.claims);
    }
    // The service role carries no claims of a person. It is used only where access is settled
    // another way: by the bucket's public flag or by a signed token.
    std::expected<StorageTransaction, StorageError> as_service() {
        return StorageTransaction::begin(pool_, "service_role", Json::object());
    }
    // An empty body counts as an empty object, so each operation applies its own defaults or
    // reports the missing field. Arrays and plain values are refused, which lets callers use
    // value() on the result.
    std::expected<Json, StorageError> json_body() const {
        if (request_.body.empty()) return Json::object();
        Json body = parse_wire_json(request_.body);
        if (body.is_discarded() || !body.is_object())
            return std::unexpected(storage_errors::invalid_request("The body is not a JSON object"));
        return body;
    }
    // Derives a separate key from the JWT secret, so a signed URL's token is not signed with the
    // key that identify_caller() is given. Changing the label or the secret makes all signed URLs
    // already handed out invalid.
    std::string signing_key() const { return hmac_sha256(config_.jwt_secret, "storage signed URLs"); }
    // The path is built from bucket and version and never from the object's name, so names need no
    // mapping to file names and two uploads of one name get separate files.
    fs::path file_of(const std::string& bucket, const std::string& version) const {
        return fs::path(config_.storage_dir) / bucket / version;
    }
    HttpResponse serve_file(const std::string& bucket, const std::string& name, const PgResult& row);

    const Config& config_;
    PgPool& pool_;
    const HttpRequest& request_;
    Caller caller_;
};

// Matches the specific prefixes before the general "/object/" one; in the other order, a GET of
// "/object/public/pics/a.png" would be read as an object in a bucket called "public". The numbers
// given to substr() are the lengths of the prefixes, such as 15 for "/object/public/", and must
// change with them.
HttpResponse StorageRun::route(const std::string& subpath) {
    const std::string& method = request_.method;
    bool reading = method == "GET" || method == "HEAD";
    auto starts = [&](const char* prefix) { return subpath.starts_with(prefix); };
    // Shared gate for operations on one object: the action runs only with a bucket id and an
    // object name that passed their checks. Operations on a whole bucket check the id themselves.
    auto checked = [&](const std::string& rest, auto action) -> HttpResponse {
        auto [bucket, name] = bucket_and_name(rest);
        if (!valid_bucket_id(bucket)) return storage_error_response(storage_errors::bucket_not_found());
        if (!valid_object_name(name)) return storage_error_response(storage_errors::invalid_key(name));
        return action(bucket, name);
    };
    if (starts("/object/public/") && reading) {
        return checked(subpath.substr(15), [&](auto& b, auto& n) { return download_public(b, n); });
    }
    if (starts("/object/sign/")) {
        std::string rest = subpath.substr(13);
        if (reading) return checked(rest, [&](auto& b, auto& n) { return download_signed(b, n); });
        // No slash after the bucket means the object names are in the body, so many are signed at
        // once; with a slash the path names a single object.
        if (method == "POST" && rest.find('/') == std::string::npos) {
            if (!valid_bucket_id(rest)) return storage_error_response(storage_errors::bucket_not_found());
            return sign_many(rest);
        }
        if (method == "POST") return checked(rest, [&](auto& b, auto& n) { return sign_one(b, n); });
    }
    if (starts("/object/authenticated/") && reading) {
        return checked(subpath.substr(22), [&](auto& b, auto& n) { return download(b, n, false); });
    }
    if (starts("/object/info/") && reading) {
        return checked(subpath.substr(13), [&](auto& b, auto& n) { return info(b, n); });
    }
    if (starts("/object/list/") && method == "POST") {
        if (!valid_bucket_id(subpath.substr(13))) return storage_error_response(storage_errors::bucket_not_found());
        return list(subpath.substr(13));
    }
    // The excluded names are operations of their own and not buckets. They pass on to the
    // not-implemented answer at the end.
    if (starts("/object/") && !starts("/object/move") && !starts("/object/copy") && !starts("/object/upload/") &&
        !starts("/object/list-v2/")) {
        std::string rest = subpath.substr(8);
        // Deletion takes its names from the body. A DELETE with an object name in the path matches
        // nothing here and ends as not implemented.
        if (method == "DELETE" && rest.find('/') == std::string::npos) {
            if (!valid_bucket_id(rest)) return storage_error_response(storage_errors::bucket_not_found());
            return remove(rest);
        }
        if (method == "POST") return checked(rest, [&](auto& b, auto& n) { return upload(b, n, false); });
        // PUT replaces an existing object only, while POST creates one and overwrites only if the
        // x-upsert header asks for it.
        if (method == "PUT") return checked(rest, [&](auto& b, auto& n) { return upload(b, n, true); });
        if (reading) return checked(rest, [&](auto& b, auto& n) { return download(b, n, false); });
    }
    if ((subpath == "/bucket" || starts("/bucket/")) && reading) {
        // "/bucket" and "/bucket/" both give an empty id, which buckets() takes as a request for
        // the whole list.
        return buckets(subpath == "/bucket" ? "" : subpath.substr(8));
    }
    return storage_error_response(storage_errors::not_implemented(method + " " + subpath));
}

// Checks the bucket's limits, writes the bytes under a new version, points the row at them,
// commits, and then deletes the bytes replaced. Until the commit the old row and the old file are
// untouched, so a failure on the way leaves the earlier object readable.
HttpResponse StorageRun::upload(const std::string& bucket, const std::string& name, bool replace_only) {
    auto body = read_upload(request_);
    if (!body) return storage_error_response(body.error());
    auto transaction = as_caller();
    if (!transaction) return storage_error_response(transaction.error());
    // A bucket without a list of types yields the text "null" here, so the column always has JSON
    // to parse and mime_allowed() sees no restriction. The query runs as the caller, so a bucket
    // hidden from that role is reported as not found.
    auto settings = transaction->exec(
        {"SELECT file_size_limit, coalesce(array_to_json(allowed_mime_types)::text, 'null') FROM storage.buckets "
         "WHERE id = $1",
         {bucket}});
    if (!settings) return storage_error_response(settings.error());
    if (settings->rows() == 0) return storage_error_response(storage_errors::bucket_not_found());
    // A NULL limit means no limit, and a file of exactly the limit is accepted.
    if (!settings->is_null(0, 0) && static_cast<long long>(body->bytes.size()) > std::stoll(settings->value(0, 0))) {
        return storage_error_response(storage_errors::too_large(megabytes(std::stoll(settings->value(0, 0)))));
    }
    std::string type = media_type(body->content_type);
    if (!mime_allowed(Json::parse(settings->value(0, 1)), type)) {
        return storage_error_response(storage_errors::mime_type_refused(type));
    }
    std::string version = random_hex(16);
    std::error_code fs_error;
    fs::path file = file_of(bucket, version);
    // The result is not tested here: if the folder cannot be made, opening the file in
    // store_bytes() fails and reports it.
    fs::create_directories(file.parent_path(), fs_error);
    if (auto stored = store_bytes(file, body->bytes); !stored) return storage_error_response(stored.error());
    // Every failure after this point has to call this, because no committed row would refer to the
    // new file.
    auto discard_new = [&] { fs::remove(file, fs_error); };
    // The ETag is the first 32 hex digits of the content's SHA-256, in the quotes HTTP requires,
    // so equal bytes get equal tags. "mimetype" keeps the full content type with its parameters,
    // not the shortened one used for the check.
    Json metadata = {{"eTag", "\"" + sha256_hex(body->bytes).substr(0, 32) + "\""},
                     {"size", body->bytes.size()},
                     {"mimetype", body->content_type},
                     {"cacheControl", body->cache_control},
                     {"contentLength", body->bytes.size()},
                     {"httpStatusCode", 200}};
    // The modification time is added in SQL, so it comes from the database's clock like
    // updated_at.
    std::string metadata_sql =
        "$4::jsonb || jsonb_build_object('lastModified', to_char(now() AT TIME ZONE 'UTC', "
        "'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"'))";
    // Used in RETURNING to learn which file is being replaced. A subquery there still sees the
    // table as it was before the statement, so it gives the old version, or NULL for a new object.
    std::string previous = "(SELECT o.version FROM storage.objects o WHERE o.bucket_id = $1 AND o.name = $2)";
    std::string sql;
    // An update of a missing object changes no row, which is reported below as not found. It never
    // creates one.
    if (replace_only) {
        sql = "UPDATE storage.objects SET version = $3, metadata = " + metadata_sql +
              ", updated_at = now() WHERE bucket_id = $1 AND name = $2 RETURNING id, " + previous;
    } else {
        sql = "INSERT INTO storage.objects (bucket_id, name, version, metadata) VALUES ($1, $2, $3, " + metadata_sql +
              ")";
        // Without this clause an existing name makes the INSERT fail on the unique key over bucket
        // and name, and the caller gets that database error.
        if (request_.header("x-upsert") == "true") {
            sql +=
                " ON CONFLICT (bucket_id, name) DO UPDATE SET version = excluded.version, metadata = "
                "excluded.metadata, "
                "updated_at = now(), owner = excluded.owner";
        }
        sql += " RETURNING id, " + previous;
    }
    auto written = transaction->exec({sql, {bucket, name, version, wire_text(metadata)}});
    // An error and an empty result are told apart only for the answer; in both cases the new file
    // is removed first.
    if (!written || written->rows() == 0) {
        discard_new();
        return storage_error_response(written ? storage_errors::object_not_found() : written.error());
    }
    auto committed = transaction->commit();
    if (!committed) {
        discard_new();
        return storage_error_response(committed.error());
    }
    // Only now is the old version certain to be unused. Deleting it before the commit would lose
    // the object if the commit failed. A failed deletion does not turn the finished upload into an
    // error.
    if (!written->is_null(0, 1)) fs::remove(file_of(bucket, written->value(0, 1)), fs_error);
    return HttpResponse::json(200, {{"Id", written->value(0, 0)}, {"Key", bucket + "/" + name}});
}

// serve_file() reads these by position, version first and metadata second, so the order must stay
// as it is.
constexpr const char* object_columns = "version, metadata::text";

HttpResponse StorageRun::serve_file(const std::string& bucket, const std::string& name, const PgResult& row) {
    // `bucket` is the id of the row just read, so it names a real bucket folder.
    std::ifstream in(file_of(bucket, row.value(0, 0)), std::ios::binary);
    // The row exists but its file cannot be opened, so this is an internal error and not "not
    // found".
    if (!in) return storage_error_response(storage_errors::internal("the object's bytes are missing"));
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // The headers below fall back to defaults when the row has no metadata or lacks a field.
    Json metadata = Json::parse(row.is_null(0, 1) ? "{}" : row.value(0, 1), nullptr, false);
    HttpResponse response{200, {}, bytes.str()};
    response.headers.emplace_back("Content-Type", metadata.value("mimetype", "application/octet-stream"));
    response.headers.emplace_back("Cache-Control", metadata.value("cacheControl", "no-cache"));
    response.headers.emplace_back("ETag", metadata.value("eTag", ""));
    // A "download" parameter makes the browser save the file. Its value is the file name to use;
    // if empty, the last part of the object's name is taken, "c.png" for "a/b/c.png". With no
    // slash, rfind() gives npos, and npos + 1 is 0, so the whole name is used. The name is
    // percent-encoded, as the filename* form requires.
    for (const auto& [key, value] : parse_query(request_.query)) {
        if (key != "download") continue;
        std::string filename = value.empty() ? name.substr(name.rfind('/') + 1) : value;
        response.headers.emplace_back("Content-Disposition", "attachment; filename*=UTF-8''" + url_encode(filename));
    }
    return response;
}

// With the caller's role, an object that policies hide looks the same as one that does not exist.
// The service role is requested only by download_signed(), after it has checked the token.
HttpResponse StorageRun::download(const std::string& bucket, const std::string& name, bool as_service_role) {
    auto transaction = as_service_role ? as_service() : as_caller();
    if (!transaction) return storage_error_response(transaction.error());
    auto row = transaction->exec(
        {std::string("SELECT ") + object_columns + " FROM storage.objects WHERE bucket_id = $1 AND name = $2",
         {bucket, name}});
    if (!row) return storage_error_response(row.error());
    if (row->rows() == 0) return storage_error_response(storage_errors::object_not_found());
    return serve_file(bucket, name, *row);
}

// Reads as the service role, so the condition on b.public is the whole access check and must stay
// in the query. An object in a private bucket answers as not found, which does not reveal that it
// exists.
HttpResponse StorageRun::download_public(const std::string& bucket, const std::string& name) {
    auto transaction = as_service();
    if (!transaction) return storage_error_response(transaction.error());
    auto row = transaction->exec({std::string("SELECT ") + object_columns +
                                      " FROM storage.objects o JOIN storage.buckets b ON b.id = o.bucket_id "
                                      "WHERE o.bucket_id = $1 AND o.name = $2 AND b.public",
                                  {bucket, name}});
    if (!row) return storage_error_response(row.error());
    if (row->rows() == 0) return storage_error_response(storage_errors::object_not_found());
    return serve_file(bucket, name, *row);
}

// The token replaces the policy check: sign_one() and sign_many() tested the signer's access when
// they issued it. A link therefore works until it expires, even if that person's access has since
// changed.
HttpResponse StorageRun::download_signed(const std::string& bucket, const std::string& name) {
    std::string token;
    for (const auto& [key, value] : parse_query(request_.query)) {
        // If the parameter is repeated, the last one counts.
        if (key == "token") token = value;
    }
    if (token.empty()) return storage_error_response(storage_errors::invalid_request("querystring must have token"));
    auto claims = verify_jwt(token, signing_key(), unix_now());
    if (!claims) {
        // Depends on the exact error text of verify_jwt(); a different wording there would make
        // expired links look like invalid ones.
        bool expired = claims.error() == "JWT expired";
        return storage_error_response(storage_errors::signed_url_refused(expired));
    }
    // A valid token opens only the object it was signed for. The text compared has to be built the
    // same way as the "url" claim in the signing functions.
    if (claims->value("url", "") != bucket + "/" + name) {
        return storage_error_response(storage_errors::signed_for_another_object());
    }
    return download(bucket, name, true);
}

// A count from the body, held to 0..most whatever number the client wrote.
std::expected<long, StorageError> bounded_number(const Json& body, const char* key, long fallback, long most) {
    const Json& value = body.value(key, Json());
    if (value.is_null()) return fallback;
    if (!value.is_number())
        return std::unexpected(storage_errors::invalid_request(std::string(key) + " must be a number"));
    // Clamping happens while the value is still a double, so a huge number cannot overflow the
    // conversion to long. With a maximum of 1000, 5000 gives 1000, -3 gives 0 and 2.7 gives 2.
    return static_cast<long>(std::clamp(value.get<double>(), 0.0, static_cast<double>(most)));
}

// Returns 0 for anything unusable, which callers test for. Accepted are 1 second to ten years of
// 365 days, 315360000 seconds, with fractions cut off: 59.9 gives 59, while 0.5 is below the
// minimum and gives 0.
long expires_in_of(const Json& body) {
    const Json& value = body.value("expiresIn", Json());
    if (!value.is_number()) return 0;
    double seconds = value.get<double>();
    return seconds >= 1 && seconds <= 10 * 365 * 24 * 3600.0 ? static_cast<long>(seconds) : 0;
}

HttpResponse StorageRun::sign_one(const std::string& bucket, const std::string& name) {
    auto body = json_body();
    if (!body) return storage_error_response(body.error());
    long expires_in = expires_in_of(*body);
    if (expires_in == 0)
        return storage_error_response(
            storage_errors::invalid_request("expiresIn must be a number of seconds, at least 1"));
    auto transaction = as_caller();
    if (!transaction) return storage_error_response(transaction.error());
    // The query runs as the caller, so only someone who can read the object can sign a link to it.
    // This is the check that download_signed() later relies on.
    auto row = transaction->exec({"SELECT 1 FROM storage.objects WHERE bucket_id = $1 AND name = $2", {bucket, name}});
    if (!row) return storage_error_response(row.error());
    if (row->rows() == 0) return storage_error_response(storage_errors::object_not_found());
    auto now = unix_now();
    std::string token =
        sign_jwt({{"url", bucket + "/" + name}, {"iat", now}, {"exp", now + expires_in}}, signing_key());
    return HttpResponse::json(200, {{"signedURL", "/object/sign/" + bucket + "/" + name + "?token=" + token}});
}

// Signs several objects with one query. A name that is missing or hidden gets its own error entry
// while the others still get links, and the answer keeps the order of the request.
HttpResponse StorageRun::sign_many(const std::string& bucket) {
    auto body = json_body();
    if (!body) return storage_error_response(body.error());
    long expires_in = expires_in_of(*body);
    const Json& paths = body->value("paths", Json());
    if (expires_in == 0)
        return storage_error_response(
            storage_errors::invalid_request("expiresIn must be a number of seconds, at least 1"));
    if (!paths.is_array())
        return storage_error_response(storage_errors::invalid_request("paths must be a list of object names"));
    // All entries are checked before the query, so the get<std::string>() further down cannot meet
    // another type.
    for (const auto& path : paths) {
        if (!path.is_string())
            return storage_error_response(storage_errors::invalid_request("paths must be a list of object names"));
    }
    auto transaction = as_caller();
    if (!transaction) return storage_error_response(transaction.error());
    auto found =
        transaction->exec({"SELECT name FROM storage.objects WHERE bucket_id = $1 AND name IN "
                           "(SELECT jsonb_array_elements_text($2::jsonb))",
                           {bucket, paths.dump()}});
    if (!found) return storage_error_response(found.error());
    // The names that the caller's role can see among those asked for; the set makes the lookup per
    // path cheap.
    std::set<std::string> visible;
    for (int i = 0; i < found->rows(); ++i) visible.insert(found->value(i, 0));
    // One time for the whole batch, so all its links expire together.
    auto now = unix_now();
    Json answer = Json::array();
    for (const auto& path : paths) {
        std::string name = path.get<std::string>();
        if (!visible.contains(name)) {
            answer.push_back({{"error", "Either the object does not exist or you do not have access to it"},
                              {"path", name},
                              {"signedURL", nullptr}});
            continue;
        }
        std::string token =
            sign_jwt({{"url", bucket + "/" + name}, {"iat", now}, {"exp", now + expires_in}}, signing_key());
        answer.push_back({{"error", nullptr},
                          {"path", name},
                          {"signedURL", "/object/sign/" + bucket + "/" + name + "?token=" + token}});
    }
    return HttpResponse::json(200, answer);
}

// Shows one level of a folder tree that exists only in the object names. With prefix "a/", the
// object "a/x.png" is listed as "x.png", while "a/b/c.png" and "a/b/d.png" collapse into one entry
// "b", whose id, times and metadata are null to mark a folder.
HttpResponse StorageRun::list(const std::string& bucket) {
    auto body = json_body();
    if (!body) return storage_error_response(body.error());
    std::string prefix = body->value("prefix", "");
    while (prefix.starts_with('/')) prefix.erase(0, 1);
    // The prefix is brought into the form "a/b/", from "/a/b" for instance. The closing slash
    // keeps folder "a" from also matching "ab/c.png". An empty prefix stays empty and means the
    // top level.
    if (!prefix.empty() && !prefix.ends_with('/')) prefix += '/';
    // Limit and offset count listed entries after grouping, so a folder counts once however many
    // objects it holds.
    auto limit = bounded_number(*body, "limit", 100, 1000);
    if (!limit) return storage_error_response(limit.error());
    auto offset = bounded_number(*body, "offset", 0, std::numeric_limits<int>::max());
    if (!offset) return storage_error_response(offset.error());
    // Matched against the entry's own name without regard to case and as plain text, so "%" and
    // "_" are no wildcards. Empty text matches everything.
    std::string search = body->value("search", "");
    const Json& sort = body->value("sortBy", Json::object());
    // Only the direction is taken from "sortBy"; entries are ordered by name whatever column it
    // gives. The direction becomes one of two fixed words, so no client text enters the SQL.
    bool descending = sort.is_object() && sort.value("order", "asc") == "desc";
    auto transaction = as_caller();
    if (!transaction) return storage_error_response(transaction.error());
    // Names one level below the prefix: a deeper name shows as its folder.
    auto rows = transaction->exec(
        {"WITH level AS ("
         "  SELECT split_part(substr(name, length($2) + 1), '/', 1) AS item,"
         "         position('/' IN substr(name, length($2) + 1)) > 0 AS folder, o.*"
         "  FROM storage.objects o WHERE bucket_id = $1 AND left(name, length($2)) = $2)"
         "SELECT json_build_object('name', item, 'id', CASE WHEN folder THEN NULL ELSE min(id::text) END,"
         "  'updated_at', CASE WHEN folder THEN NULL ELSE max(updated_at) END,"
         "  'created_at', CASE WHEN folder THEN NULL ELSE max(created_at) END,"
         "  'last_accessed_at', CASE WHEN folder THEN NULL ELSE max(last_accessed_at) END,"
         "  'metadata', CASE WHEN folder THEN NULL ELSE (array_agg(metadata))[1] END)::text "
         "FROM level WHERE $3 = '' OR strpos(lower(item), lower($3)) > 0 "
         "GROUP BY item, folder ORDER BY item " +
             std::string(descending ? "DESC" : "ASC") + " LIMIT $4 OFFSET $5",
         {bucket, prefix, search, std::to_string(*limit), std::to_string(*offset)}});
    if (!rows) return storage_error_response(rows.error());
    Json answer = Json::array();
    for (int i = 0; i < rows->rows(); ++i) answer.push_back(Json::parse(rows->value(i, 0)));
    return HttpResponse::json(200, answer);
}

// Deletes the rows as the caller and then the files of just the rows that were really deleted.
// Names that do not exist or may not be deleted are not an error; they are simply absent from the
// answer.
HttpResponse StorageRun::remove(const std::string& bucket) {
    auto body = json_body();
    if (!body) return storage_error_response(body.error());
    const Json& prefixes = body->value("prefixes", Json());
    if (!prefixes.is_array())
        return storage_error_response(storage_errors::invalid_request("prefixes must be a list of object names"));
    auto transaction = as_caller();
    if (!transaction) return storage_error_response(transaction.error());
    // The version comes back separately because it locates the file, and it is taken out of the
    // record that the client receives.
    auto removed = transaction->exec(
        {"DELETE FROM storage.objects WHERE bucket_id = $1 AND name IN (SELECT jsonb_array_elements_text($2::jsonb)) "
         "RETURNING version, (to_jsonb(storage.objects.*) - 'version' - 'path_tokens')::text",
         {bucket, prefixes.dump()}});
    if (!removed) return storage_error_response(removed.error());
    // The files go only after the commit; otherwise a failed commit would leave rows whose bytes
    // are lost.
    auto committed = transaction->commit();
    if (!committed) return storage_error_response(committed.error());
    Json answer = Json::array();
    std::error_code ignored;
    for (int i = 0; i < removed->rows(); ++i) {
        fs::remove(file_of(bucket, removed->value(i, 0)), ignored);
        answer.push_back(Json::parse(removed->value(i, 1)));
    }
    return HttpResponse::json(200, answer);
}

// Describes an object from its row alone, without opening the file. PostgreSQL builds the JSON
// text and it is sent as it is, so field names are set in the query.
HttpResponse StorageRun::info(const std::string& bucket, const std::string& name) {
    auto transaction = as_caller();
    if (!transaction) return storage_error_response(transaction.error());
    auto row = transaction->exec(
        {"SELECT json_build_object('id', id, 'name', name, 'bucket_id', bucket_id, 'version', version,"
         " 'size', (metadata->>'size')::bigint, 'content_type', metadata->>'mimetype',"
         " 'cache_control', metadata->>'cacheControl', 'etag', metadata->>'eTag', 'metadata', '{}'::json,"
         " 'last_modified', updated_at, 'created_at', created_at)::text "
         "FROM storage.objects WHERE bucket_id = $1 AND name = $2",
         {bucket, name}});
    if (!row) return storage_error_response(row.error());
    if (row->rows() == 0) return storage_error_response(storage_errors::object_not_found());
    return {200, {{"Content-Type", "application/json; charset=utf-8"}}, row->value(0, 0)};
}

// An empty id lists the buckets the caller's role can see; otherwise the answer is a single record
// or "not found". The id is not checked for its form because it serves only as a query parameter
// and never as a path.
HttpResponse StorageRun::buckets(const std::string& id) {
    auto transaction = as_caller();
    if (!transaction) return storage_error_response(transaction.error());
    auto rows = transaction->exec(
        {"SELECT json_build_object('id', id, 'name', name, 'owner', coalesce(owner::text, ''), 'public', public,"
         " 'file_size_limit', file_size_limit, 'allowed_mime_types', allowed_mime_types,"
         " 'created_at', created_at, 'updated_at', updated_at)::text "
         "FROM storage.buckets WHERE $1 = '' OR id = $1 ORDER BY id",
         {id}});
    if (!rows) return storage_error_response(rows.error());
    if (!id.empty()) {
        if (rows->rows() == 0) return storage_error_response(storage_errors::bucket_not_found());
        return {200, {{"Content-Type", "application/json; charset=utf-8"}}, rows->value(0, 0)};
    }
    Json answer = Json::array();
    for (int i = 0; i < rows->rows(); ++i) answer.push_back(Json::parse(rows->value(i, 0)));
    return HttpResponse::json(200, answer);
}

}  // namespace

// Accepts names of 1 to 1024 bytes whose parts between slashes are neither empty nor "." nor "..",
// without control characters or backslashes. Bytes above 0x7f pass, so UTF-8 names are allowed.
bool valid_object_name(const std::string& name) {
    if (name.empty() || name.size() > 1024 || name.front() == '/') return false;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f || c == '\\') return false;
    }
    std::size_t start = 0;
    // The "<=" lets the loop look once more after a trailing slash: for "a/" the second round
    // starts at 2, the size, finds an empty part and refuses the name. For "a/b" the last round
    // sets start to 4, past the size of 3, and the loop ends.
    while (start <= name.size()) {
        auto end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        std::string segment = name.substr(start, end - start);
        if (segment.empty() || segment == "." || segment == "..") return false;
        start = end + 1;
    }
    return true;
}

HttpResponse StorageHandler::handle(const HttpRequest& request, const std::string& subpath) const {
    if (config_.storage_dir.empty()) {
        return storage_error_response(storage_errors::internal("storage_dir is not set in the server configuration"));
    }
    // These two reads need no login: route() sends them to the public and signed downloads, which
    // make their own checks and do not use the caller. Identification is skipped for them, so an
    // expired token in the request cannot spoil a public download.
    bool signed_read = (request.method == "GET" || request.method == "HEAD") &&
                       (subpath.starts_with("/object/sign/") || subpath.starts_with("/object/public/"));
    Caller caller{"anon", Json::object(), ""};
    if (!signed_read) {
        auto identified = identify_caller(request, config_.jwt_secret);
        if (!identified) {
            return storage_error_response(
                storage_errors::token_refused(identified.error().expired ? "jwt expired" : identified.error().reason));
        }
        // Every other request takes its role and claims from here, and as_caller() opens its
        // transactions with them.
        caller = *identified;
    }
    // Operations read body fields with value(), which throws if a present field has the wrong
    // type, such as a number for "prefix". Catching it here turns that into an invalid request, so
    // the operations need no check of their own.
    try {
        return StorageRun(config_, pool_, request, std::move(caller)).route(subpath);
    } catch (const Json::exception& error) {  // a body field of the wrong JSON type
        return storage_error_response(
            storage_errors::invalid_request(std::string("Malformed request body: ") + error.what()));
    }
}

}  // namespace plinthwick::backend
