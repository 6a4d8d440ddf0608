#pragma once

#include "http_types.hpp"

#include <string>
#include <vector>

namespace plinthwick::backend {

// Routes by path prefix to the service modules (/rest/v1, /auth/v1, ...) and
// adds the CORS answers browsers need. A module is a handler taking the
// request and the path below its prefix.
class Router {
public:
    using ModuleHandler = std::function<HttpResponse(const HttpRequest&, const std::string& subpath)>;

    // `body_limit`: the largest request body the module takes.
    void mount(std::string prefix, ModuleHandler handler, std::size_t body_limit);
    void mount_unavailable(std::string prefix, std::string service_name);
    HttpResponse handle(const HttpRequest& request) const;
    std::size_t body_limit(const std::string& path) const;

private:
    struct Module {
        std::string prefix;
        ModuleHandler handler;
        std::size_t body_limit;
    };
    std::vector<Module> modules_;
};

}  // namespace plinthwick::backend
