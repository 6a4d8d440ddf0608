/*
 * Turns an HTTP request into an ApiRequest, or into the first RestError met on the way.
 * read_api_request drives the rest: it settles the schema and path, reads the Accept, Prefer and
 * Range headers, then splits into a function call, whose arguments come from the query or the
 * body, or a table request, whose body becomes the payload. The helpers fill one ApiRequest in
 * place, so the fields they branch on (read_only, schema, target, action) must be set before they
 * are called.
 */
#include "rest_request.hpp"

#include <charconv>
#include <limits>
#include <set>

namespace plinthwick::backend {
namespace {

// The whole text must be a number that fits a long: "12" gives 12, while "", "12x", " 12", "+12"
// and an overflowing number give none. A minus sign is accepted.
std::optional<long> parse_long(std::string_view text) {
    long number = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return number;
}

// Cuts spaces only, not tabs, and returns a view into the caller's text, which must outlive it.
std::string_view trimmed(std::string_view text) {
    auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::expected<Json, RestError> json_body(const HttpRequest& request) {
    Json body = parse_wire_json(request.body);
    if (body.is_discarded()) return std::unexpected(pgrst::invalid_json());
    return body;
}

std::expected<RestAction, RestError> table_action(const std::string& method) {
    if (method == "GET" || method == "HEAD") return RestAction::read;
    if (method == "POST") return RestAction::insert;
    if (method == "PATCH") return RestAction::update;
    if (method == "DELETE") return RestAction::remove;
    return std::unexpected(pgrst::method_unsupported(method));
}

// The body of a write, shaped for its action.
std::expected<void, RestError> read_payload(const HttpRequest& request, ApiRequest& api) {
    if (api.action == RestAction::insert) {
        auto body = json_body(request);
        if (!body) return std::unexpected(body.error());
        // A single object is wrapped, so {"a":1} and [{"a":1}] give the same payload. The elements
        // themselves are not checked here.
        api.payload = body->is_array() ? std::move(*body) : Json::array({std::move(*body)});
    } else if (api.action == RestAction::update) {
        auto body = json_body(request);
        if (!body) return std::unexpected(body.error());
        if (!body->is_object()) return std::unexpected(pgrst::invalid_json());
        api.payload = std::move(*body);
    }
    return {};
}

// The arguments of a call: a GET names them in the query (claimed before the
// query is read as filters), a POST sends them as one JSON object.
std::expected<void, RestError> read_arguments(const HttpRequest& request, const SchemaCache& cache,
                                              const std::vector<std::pair<std::string, std::string>>& query,
                                              ApiRequest& api) {
    if (!api.read_only) {
        // An empty body is a call without arguments. Text that does not parse gives a discarded
        // value, which is not an object, so the next check refuses it too.
        Json body = request.body.empty() ? Json::object() : parse_wire_json(request.body);
        if (!body.is_object()) return std::unexpected(pgrst::invalid_json());
        for (auto& [key, value] : body.items()) api.arguments.emplace_back(key, value);
    }
    std::set<std::string> argument_names;
    if (api.read_only) {
        // Collects the argument names of every function the cache gives for this name. For a POST
        // the set stays empty, so no query key is claimed as an argument.
        for (const Function* function : cache.functions(api.schema, api.target)) {
            for (const auto& arg : function->args) argument_names.insert(arg.name);
        }
    }
    auto parts = parse_query_parts(query, [&](const std::string& key) { return argument_names.contains(key); });
    if (!parts) return std::unexpected(parts.error());
    api.parts = std::move(*parts);
    // Query values arrive as JSON strings: n=5 gives "5", not the number 5.
    for (const auto& [key, value] : api.parts.rpc_args) api.arguments.emplace_back(key, Json(value));
    return {};
}

}  // namespace

// Splits the header at commas and applies the items in order. Flags are only ever switched on, and
// for count, resolution and max-affected the last readable item wins.
Preferences parse_prefer(std::string_view header) {
    Preferences preferences;
    std::size_t start = 0;
    // A start equal to the size still yields one empty item, which matches nothing; the next start
    // lies past the size and ends the loop.
    while (start <= header.size()) {
        auto end = header.find(',', start);
        if (end == std::string_view::npos) end = header.size();
        std::string_view item = trimmed(header.substr(start, end - start));
        if (item == "return=representation") {
            preferences.representation = true;
        } else if (item == "count=exact" || item == "count=planned" || item == "count=estimated") {
            preferences.count = true;
            preferences.count_method = item.substr(6);
        } else if (item.starts_with("resolution=")) {
            preferences.resolution = item.substr(11);
        } else if (item == "missing=default") {
            preferences.missing_default = true;
        } else if (item == "handling=strict") {
            preferences.strict = true;
        } else if (item == "tx=rollback") {
            preferences.rollback = true;
        } else if (item.starts_with("max-affected=")) {
            if (auto limit = parse_long(item.substr(13))) preferences.max_affected = limit;
        }
        start = end + 1;
    }
    return preferences;
}

std::optional<RangeRequest> parse_range(std::string_view header) {
    auto dash = header.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    // The first dash splits the text, so "-5" has an empty start and is no range, and the offset
    // cannot be negative.
    auto from = parse_long(header.substr(0, dash));
    if (!from) return std::nullopt;
    RangeRequest range{*from, std::nullopt};
    // "10-19" gives offset 10 and limit 19 - 10 + 1 = 10. An end that is unreadable or below the
    // start, as in "10-5", leaves the range open.
    auto to = parse_long(header.substr(dash + 1));
    // The count of items must itself fit a long: 0-LONG_MAX would not.
    if (to && *to >= *from && *to - *from < std::numeric_limits<long>::max()) range.limit = *to - *from + 1;
    return range;
}

std::expected<ApiRequest, RestError> read_api_request(const HttpRequest& request, const std::string& subpath,
                                                      const SchemaCache& cache) {
    ApiRequest api;
    api.read_only = request.method == "GET" || request.method == "HEAD";
    api.schema = request.header(api.read_only ? "accept-profile" : "content-profile");
    if (api.schema.empty()) api.schema = cache.default_schema();
    if (!cache.exposes(api.schema)) {
        return std::unexpected(pgrst::schema_not_exposed(api.schema));
    }
    std::string name = subpath.starts_with("/") ? subpath.substr(1) : subpath;
    // A path is one segment or starts with "rpc/": "/films" passes and "/films/1" is refused. A
    // bare "/rpc" is read as a table of that name.
    if (name.empty() || (name.find('/') != std::string::npos && !name.starts_with("rpc/"))) {
        return std::unexpected(pgrst::invalid_path());
    }
    auto media = choose_media(request.header("accept"));
    if (!media) return std::unexpected(media.error());
    api.media = std::move(*media);
    api.preferences = parse_prefer(request.header("prefer"));
    api.range = parse_range(request.header("range"));
    auto query = parse_query(request.query);

    if (name.starts_with("rpc/")) {
        if (!api.read_only && request.method != "POST") {
            return std::unexpected(pgrst::rpc_verb_refused());
        }
        api.action = RestAction::call;
        api.target = name.substr(4);
        if (auto read = read_arguments(request, cache, query, api); !read) return std::unexpected(read.error());
        return api;
    }
    auto action = table_action(request.method);
    if (!action) return std::unexpected(action.error());
    api.action = *action;
    api.target = name;
    auto parts = parse_query_parts(query, nullptr);
    if (!parts) return std::unexpected(parts.error());
    api.parts = std::move(*parts);
    // read_payload chooses the shape of the body by api.action, so this has to follow the
    // assignment above.
    if (auto read = read_payload(request, api); !read) return std::unexpected(read.error());
    return api;
}

}  // namespace plinthwick::backend
