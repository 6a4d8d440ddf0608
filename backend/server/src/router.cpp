/*
 * Sends each request to the first mounted module whose prefix covers its path, after giving the
 * fixed answers itself. handle and handle_on_lane run the same steps: find the module, try the
 * answers that need none, call the module under a guard that turns a throw into an internal
 * failure response, then add the CORS headers to whatever came out. Ask answers_on_lane first,
 * because each module fills only one of its two handlers and calling the empty one throws and ends
 * as a failure.
 */
#include "router.hpp"

#include "error_catalogue.hpp"

#include <iostream>

namespace plinthwick::backend {
namespace {

// A browser refuses to send a cross-origin request carrying a custom header that the preflight
// answer does not list, so a new client header has to be added here.
constexpr const char* allowed_headers =
    "authorization, apikey, x-client-info, content-type, prefer, accept-profile, content-profile, x-retry-count, "
    "x-supabase-api-version, x-upsert, cache-control, x-metadata, x-region, traceparent, tracestate, baggage, range";
// Scripts on another origin can read only these response headers besides the few that browsers
// expose by default.
constexpr const char* exposed_headers =
    "content-range, x-supabase-api-version, x-total-count, link, x-relay-error, retry-after, x-sb-error-code";

void add_cors(HttpResponse& response) {
    response.headers.emplace_back("Access-Control-Allow-Origin", "*");
    response.headers.emplace_back("Access-Control-Expose-Headers", exposed_headers);
}

bool under(const std::string& path, const std::string& prefix) {
    return path == prefix || (path.starts_with(prefix) && path[prefix.size()] == '/');
}

void log_failure(const HttpRequest& request, const std::string& prefix, const char* reason) {
    std::cerr << "plinthwick-backend: " << request.method << " " << prefix << ": " << reason << std::endl;
}

// The boundary of one request: whatever a module throws ends this answer,
// never the connection or the process.
HttpResponse guarded(const auto& module, const HttpRequest& request) {
    try {
        return module.handler(request, request.path.substr(module.prefix.size()));
    } catch (const std::exception& error) {
        log_failure(request, module.prefix, error.what());
    } catch (...) {
        log_failure(request, module.prefix, "unknown failure");
    }
    return internal_failure_response();
}

// Awaiting inside the try also catches what the handler throws after it has suspended. The module
// and request are references, so both must outlive the task.
Task<HttpResponse> guarded_on_lane(const auto& module, const HttpRequest& request, LanePgPool& database) {
    try {
        std::string subpath = request.path.substr(module.prefix.size());
        co_return co_await module.lane_handler(request, std::move(subpath), database);
    } catch (const std::exception& error) {
        log_failure(request, module.prefix, error.what());
    } catch (...) {
        log_failure(request, module.prefix, "unknown failure");
    }
    co_return internal_failure_response();
}

}  // namespace

// Mount everything before serving: module_of hands out pointers into the vector, which growth
// would invalidate.
void Router::mount(std::string prefix, ModuleHandler handler, std::size_t body_limit) {
    modules_.push_back({std::move(prefix), std::move(handler), {}, body_limit});
}

void Router::mount_on_lane(std::string prefix, LaneModuleHandler handler, std::size_t body_limit) {
    modules_.push_back({std::move(prefix), {}, std::move(handler), body_limit});
}

// The first match in mount order wins, so a prefix nested in another must be mounted before it.
const Router::Module* Router::module_of(const std::string& path) const {
    for (const auto& module : modules_) {
        if (under(path, module.prefix)) return &module;
    }
    return nullptr;
}

std::size_t Router::body_limit(const std::string& path) const {
    const Module* module = module_of(path);
    return module ? module->body_limit : 0;  // no module: nothing to send a body to
}

void Router::mount_unavailable(std::string prefix, std::string service_name) {
    mount(
        std::move(prefix),
        [service_name](const HttpRequest&, const std::string&) { return service_unavailable_response(service_name); },
        0);
}

// Preflight comes before the module check, so an unknown path also gets 204. An empty result
// guarantees that the module is not null, which both callers rely on when they dereference it.
std::optional<HttpResponse> Router::answer_without_module(const HttpRequest& request, const Module* module) const {
    if (request.method == "OPTIONS") {
        return HttpResponse{204,
                            {{"Access-Control-Allow-Methods", "GET, HEAD, POST, PUT, PATCH, DELETE, OPTIONS"},
                             {"Access-Control-Allow-Headers", allowed_headers},
                             {"Access-Control-Max-Age", "86400"}},
                            ""};
    }
    if (request.path == "/health") return HttpResponse::json(200, {{"status", "ok"}});
    if (!module) return no_route_response(request.path);
    return std::nullopt;
}

bool Router::answers_on_lane(const HttpRequest& request) const {
    const Module* module = module_of(request.path);
    return !module || module->lane_handler || answer_without_module(request, module);
}

HttpResponse Router::handle(const HttpRequest& request) const {
    const Module* module = module_of(request.path);
    auto fixed = answer_without_module(request, module);
    HttpResponse response = fixed ? std::move(*fixed) : guarded(*module, request);
    add_cors(response);
    return response;
}

Task<HttpResponse> Router::handle_on_lane(const HttpRequest& request, LanePgPool& database) const {
    const Module* module = module_of(request.path);
    // (No co_await inside a conditional expression: GCC 12 miscompiles it.)
    auto response = answer_without_module(request, module);
    if (!response) response = co_await guarded_on_lane(*module, request, database);
    add_cors(*response);
    co_return std::move(*response);
}

}  // namespace plinthwick::backend
