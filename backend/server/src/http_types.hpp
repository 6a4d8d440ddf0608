#pragma once

#include <common/json.hpp>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plinthwick::backend {

// JSON text for the wire. Texts built from request bytes (a path, a header,
// a topic) may hold bytes that are not UTF-8: they become U+FFFD here rather
// than an exception of the JSON library.
inline std::string wire_text(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool is_utf8(std::string_view text);

// JSON received from outside (a body, a frame, a token, a replicated row).
// Discarded when malformed, and also when nested deeper than any real
// document is: copying or writing such a value recurses once per level and
// would exhaust the thread's stack.
constexpr int wire_json_max_depth = 512;
Json parse_wire_json(std::string_view text);

struct HttpRequest {
    std::string method;
    std::string path;                            // decoded path, without the query
    std::string query;                           // raw query string, without '?'
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
    std::string client_address;

    std::string header(const std::string& lower_name) const {
        auto found = headers.find(lower_name);
        return found == headers.end() ? std::string() : found->second;
    }
};

struct HttpResponse {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    static HttpResponse json(int status, const Json& body) {
        return {status, {{"Content-Type", "application/json; charset=utf-8"}}, wire_text(body)};
    }
};

using HttpHandler = std::function<HttpResponse(const HttpRequest&)>;

// Query strings as supabase-js writes them (form encoding: '+' is a space),
// as an ordered list because keys repeat and order carries meaning.
std::vector<std::pair<std::string, std::string>> parse_query(const std::string& query);
std::string form_decode(const std::string& text);
std::string url_encode(const std::string& text);

}  // namespace plinthwick::backend
