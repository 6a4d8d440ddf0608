#include "router.hpp"

#include "error_catalogue.hpp"

#include <iostream>

namespace plinthwick::backend {
namespace {

constexpr const char* allowed_headers =
    "authorization, apikey, x-client-info, content-type, prefer, accept-profile, content-profile, x-retry-count, "
    "x-supabase-api-version, x-upsert, cache-control, x-metadata, x-region, traceparent, tracestate, baggage, range";
constexpr const char* exposed_headers =
    "content-range, x-supabase-api-version, x-total-count, link, x-relay-error, retry-after, x-sb-error-code";

void add_cors(HttpResponse& response) {
    response.headers.emplace_back("Access-Control-Allow-Origin", "*");
    response.headers.emplace_back("Access-Control-Expose-Headers", exposed_headers);
}

bool under(const std::string& path, const std::string& prefix) {
    return path == prefix || (path.starts_with(prefix) && path[prefix.size()] == '/');
}

// The boundary of one request: whatever a module throws ends this answer,
// never the connection or the process.
HttpResponse guarded(const auto& module, const HttpRequest& request) {
    try {
        return module.handler(request, request.path.substr(module.prefix.size()));
    } catch (const std::exception& error) {
        std::cerr << "plinthwick-backend: " << request.method << " " << module.prefix << ": " << error.what()
                  << std::endl;
    } catch (...) {
        std::cerr << "plinthwick-backend: " << request.method << " " << module.prefix << ": unknown failure"
                  << std::endl;
    }
    return internal_failure_response();
}

}  // namespace

void Router::mount(std::string prefix, ModuleHandler handler, std::size_t body_limit) {
    modules_.push_back({std::move(prefix), std::move(handler), body_limit});
}

std::size_t Router::body_limit(const std::string& path) const {
    for (const auto& module : modules_) {
        if (under(path, module.prefix)) return module.body_limit;
    }
    return 0;  // no module: nothing to send a body to
}

void Router::mount_unavailable(std::string prefix, std::string service_name) {
    mount(
        std::move(prefix),
        [service_name](const HttpRequest&, const std::string&) { return service_unavailable_response(service_name); },
        0);
}

HttpResponse Router::handle(const HttpRequest& request) const {
    HttpResponse response;
    if (request.method == "OPTIONS") {
        response = {204,
                    {{"Access-Control-Allow-Methods", "GET, HEAD, POST, PUT, PATCH, DELETE, OPTIONS"},
                     {"Access-Control-Allow-Headers", allowed_headers},
                     {"Access-Control-Max-Age", "86400"}},
                    ""};
    } else if (request.path == "/health") {
        response = HttpResponse::json(200, {{"status", "ok"}});
    } else {
        response = no_route_response(request.path);
        for (const auto& module : modules_) {
            if (under(request.path, module.prefix)) {
                response = guarded(module, request);
                break;
            }
        }
    }
    add_cors(response);
    return response;
}

}  // namespace plinthwick::backend
