#pragma once

#include "http_types.hpp"
#include "error_catalogue.hpp"
#include "rest_media.hpp"
#include "rest_query.hpp"
#include "schema_cache.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plinthwick::backend {

// The first stage of a REST request: what the client asks for, read from its
// method, path, headers, query and body. Names are not yet resolved against
// the schema; that is the plan's work.

struct Preferences {
    bool representation = false;  // return=representation
    bool count = false;           // count=exact|planned|estimated
    std::string count_method;     // exact, planned or estimated
    std::string resolution;       // merge-duplicates, ignore-duplicates or empty
    bool missing_default = false;
    bool strict = false;
    std::optional<long> max_affected;  // honoured under handling=strict
    bool rollback = false;             // tx=rollback: answer as if done, keep nothing
};

// The Prefer header; unknown or malformed items are ignored, as PostgREST
// does without handling=strict.
Preferences parse_prefer(std::string_view header);

// "Range: 10-19" (items): the header form of offset and limit. An open range
// ("10-") has no limit; a header that is not a range is none.
struct RangeRequest {
    long offset = 0;
    std::optional<long> limit;
};
std::optional<RangeRequest> parse_range(std::string_view header);

enum class RestAction { read, insert, update, remove, call };

struct ApiRequest {
    RestAction action = RestAction::read;
    std::string schema;      // from Accept-Profile or Content-Profile
    std::string target;      // the table, or the function of a call
    bool read_only = false;  // GET and HEAD change nothing
    MediaChoice media;       // from Accept
    Preferences preferences;
    std::optional<RangeRequest> range;
    QueryParts parts;
    // insert: the rows (always an array); update: the object of new values.
    Json payload;
    // call: the arguments by name, from the query (GET) or the body (POST).
    std::vector<std::pair<std::string, Json>> arguments;
};

// Reads a request below /rest/v1 (`subpath` is the rest of its path). The
// schema cache only says which schemas are exposed and which query keys of
// a GET call are the function's arguments rather than filters.
std::expected<ApiRequest, RestError> read_api_request(const HttpRequest& request, const std::string& subpath,
                                                      const SchemaCache& cache);

}  // namespace plinthwick::backend
