#include "auth_handler.hpp"
#include "config.hpp"
#include "functions_handler.hpp"
#include "http_server.hpp"
#include "pg.hpp"
#include "realtime_http.hpp"
#include "realtime_hub.hpp"
#include "realtime_service.hpp"
#include "rest_handler.hpp"
#include "router.hpp"
#include "schema_cache.hpp"
#include "storage_handler.hpp"
#include "wal_listener.hpp"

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
  RealtimeHub hub(pool);
  WalListener changes(config->db_conninfo, hub);
  changes.start();
  RealtimeService realtime(*config, pool, hub);
  RealtimeBroadcastApi realtime_http(*config, pool, hub);
  StorageHandler storage(*config, pool);
  FunctionsHandler functions(*config, pool);

  Router router;
  router.mount("/rest/v1", [&](const HttpRequest& request, const std::string& subpath) { return rest.handle(request, subpath); });
  router.mount("/auth/v1", [&](const HttpRequest& request, const std::string& subpath) { return auth.handle(request, subpath); });
  router.mount("/realtime/v1", [&](const HttpRequest& request, const std::string& subpath) { return realtime_http.handle(request, subpath); });
  router.mount("/storage/v1", [&](const HttpRequest& request, const std::string& subpath) { return storage.handle(request, subpath); });
  router.mount("/functions/v1", [&](const HttpRequest& request, const std::string& subpath) { return functions.handle(request, subpath); });

  auto served = serve_http(config->listen_host, config->listen_port,
                           [&](const HttpRequest& request) { return router.handle(request); },
                           [&](boost::asio::ip::tcp::socket socket, RawRequest request) {
                             realtime.serve(std::move(socket), std::move(request));
                           });
  std::cerr << "plinthwick-backend: " << served.error() << "\n";
  return 1;
}
