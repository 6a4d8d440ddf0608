#include "auth_handler.hpp"
#include "config.hpp"
#include "http_server.hpp"
#include "pg.hpp"
#include "rest_handler.hpp"
#include "router.hpp"
#include "schema_cache.hpp"

#include <csignal>
#include <iostream>
#include <string>

using namespace plinthwick::backend;

int main(int argc, char** argv) {
  if (argc != 3 || std::string(argv[1]) != "--config") {
    std::cerr << "usage: plinthwick-backend --config FILE\n";
    return 2;
  }
  std::signal(SIGPIPE, SIG_IGN);
  auto config = load_config(argv[2]);
  if (!config) {
    std::cerr << "plinthwick-backend: " << config.error() << "\n";
    return 1;
  }
  SchemaCacheHolder schema(config->db_conninfo, {"public"});
  if (auto started = schema.start(); !started) {
    std::cerr << "plinthwick-backend: " << started.error() << "\n";
    return 1;
  }
  PgPool pool(config->db_conninfo, config->db_pool_size);
  RestHandler rest(*config, pool, schema);
  AuthHandler auth(*config, pool);

  Router router;
  router.mount("/rest/v1", [&](const HttpRequest& request, const std::string& subpath) { return rest.handle(request, subpath); });
  router.mount("/auth/v1", [&](const HttpRequest& request, const std::string& subpath) { return auth.handle(request, subpath); });
  router.mount_unavailable("/realtime/v1", "Realtime");
  router.mount_unavailable("/storage/v1", "Storage");
  router.mount_unavailable("/functions/v1", "Edge functions");

  auto served = serve_http(config->listen_host, config->listen_port,
                           [&](const HttpRequest& request) { return router.handle(request); });
  std::cerr << "plinthwick-backend: " << served.error() << "\n";
  return 1;
}
