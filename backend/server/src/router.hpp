#pragma once

#include "http_types.hpp"
#include "pg_async.hpp"

#include <optional>
#include <string>
#include <vector>

namespace plinthwick::backend {

// Routes by path prefix to the service modules (/rest/v1, /auth/v1, ...) and
// adds the CORS answers browsers need. A module is a handler taking the
// request and the path below its prefix.
class Router {
public:
    using ModuleHandler = std::function<HttpResponse(const HttpRequest&, const std::string& subpath)>;

    // A module answering on the I/O thread, with that thread's database
    // connections; it must never block.
    using LaneModuleHandler =
        std::function<Task<HttpResponse>(const HttpRequest&, std::string subpath, LanePgPool& database)>;

    // `body_limit`: the largest request body the module takes.
    void mount(std::string prefix, ModuleHandler handler, std::size_t body_limit);
    void mount_on_lane(std::string prefix, LaneModuleHandler handler, std::size_t body_limit);
    void mount_unavailable(std::string prefix, std::string service_name);
    // Whether `handle_on_lane` answers the request (else `handle`, which may block).
    bool answers_on_lane(const HttpRequest& request) const;
    HttpResponse handle(const HttpRequest& request) const;
    Task<HttpResponse> handle_on_lane(const HttpRequest& request, LanePgPool& database) const;
    std::size_t body_limit(const std::string& path) const;

private:
    struct Module {
        std::string prefix;
        ModuleHandler handler;  // empty for a lane module
        LaneModuleHandler lane_handler;
        std::size_t body_limit;
    };
    const Module* module_of(const std::string& path) const;
    // The answers that need no module: preflight, liveness, no route.
    std::optional<HttpResponse> answer_without_module(const HttpRequest& request, const Module* module) const;
    std::vector<Module> modules_;
};

}  // namespace plinthwick::backend
