/*
 * Starts the backend from a configuration file, connects its parts and runs the HTTP server until
 * it stops. Requests under /rest/v1 are answered on the I/O lanes with the lanes' own database
 * connections, while the other mounts go through the shared pool; realtime streams are handed over
 * to their own service. Everything is a local of main and is passed on by reference, so the order
 * of declaration is also the order of lifetime: what is used must be declared before its user. The
 * exit code is 2 for wrong usage, 1 for a failed start and 0 after a normal stop.
 */
#include "auth_handler.hpp"
#include "config.hpp"
#include "functions_handler.hpp"
#include "http_server.hpp"
#include "pg.hpp"
#include "realtime_http.hpp"
#include "realtime_hub.hpp"
#include "realtime_relay.hpp"
#include "realtime_service.hpp"
#include "rest_handler.hpp"
#include "router.hpp"
#include "schema_cache.hpp"
#include "storage_handler.hpp"
#include "wal_listener.hpp"

#include <boost/asio/thread_pool.hpp>

#include <csignal>
#include <iostream>
#include <string>

using namespace plinthwick::backend;

namespace {

constexpr std::size_t kib = 1024;
constexpr std::size_t mib = 1024 * kib;

// The values are matched by position, and three of them are durations in seconds, so swapping two
// would still compile.
ServerLimits limits_of(const Config& config) {
    return {config.max_connections, std::chrono::seconds(config.request_timeout_seconds),
            std::chrono::seconds(config.idle_timeout_seconds), std::chrono::seconds(config.stop_grace_seconds)};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || std::string(argv[1]) != "--config") {
        std::cerr << "usage: plinthwick-backend --config FILE\n";
        return 2;
    }
    // Without this, writing to a socket whose peer has closed it would end the whole process;
    // ignored, the write fails with an error instead.
    std::signal(SIGPIPE, SIG_IGN);
    auto config = load_config(argv[2]);
    if (!config) {
        std::cerr << "plinthwick-backend: " << config.error() << "\n";
        return 1;
    }
    SchemaCacheHolder schema(config->db_conninfo, config->rest_schemas);
    if (auto started = schema.start(); !started) {
        std::cerr << "plinthwick-backend: " << started.error() << "\n";
        return 1;
    }
    PgPool pool(config->db_conninfo, config->db_pool_size);
    // As many threads as the shared pool has connections. The lanes further down get the same
    // figure for connections of their own, so db_pool_size is applied twice.
    boost::asio::thread_pool workers(static_cast<std::size_t>(config->db_pool_size));
    RestHandler rest(*config, schema);
    AuthHandler auth(*config, pool);
    RealtimeHub hub(pool);
    RealtimeRelay relay(config->db_conninfo, hub);
    relay.start();
    // The listener is given both the hub and the relay, so it is created and started after them.
    WalListener changes(config->db_conninfo, hub, relay);
    changes.start();
    RealtimeService realtime(*config, pool, hub, workers);
    RealtimeBroadcastApi realtime_http(*config, pool, hub);
    StorageHandler storage(*config, pool);
    FunctionsHandler functions(*config, pool);

    // Body limits: storage takes files up to the largest bucket's limit plus
    // the form around them; functions take a document of 5 MB in base64.
    Router router;
    router.mount_on_lane(
        "/rest/v1",
        [&](const HttpRequest& request, std::string subpath, LanePgPool& database) {
            return rest.handle(request, std::move(subpath), database);
        },
        16 * mib);
    router.mount(
        "/auth/v1",
        [&](const HttpRequest& request, const std::string& subpath) { return auth.handle(request, subpath); },
        256 * kib);
    router.mount(
        "/realtime/v1",
        [&](const HttpRequest& request, const std::string& subpath) { return realtime_http.handle(request, subpath); },
        1 * mib);
    router.mount(
        "/storage/v1",
        [&](const HttpRequest& request, const std::string& subpath) { return storage.handle(request, subpath); },
        64 * mib);
    // A 5 MB document grows by a third in base64, to about 6.7 MB, which fits the limit with room
    // to spare.
    router.mount(
        "/functions/v1",
        [&](const HttpRequest& request, const std::string& subpath) { return functions.handle(request, subpath); },
        16 * mib);

    // The first handler decides where a request runs; the second answers on the lane with its
    // database, the third without one.
    RequestHandlers handlers{
        [&](const HttpRequest& request) { return router.answers_on_lane(request); },
        [&](const HttpRequest& request, LanePgPool& database) { return router.handle_on_lane(request, database); },
        [&](const HttpRequest& request) { return router.handle(request); }};
    HttpServer server(
        limits_of(*config), IoLanes(config->io_threads, config->db_conninfo, config->db_pool_size), workers,
        std::move(handlers), [&](const std::string& path) { return router.body_limit(path); },
        [&](boost::beast::tcp_stream stream, RawRequest request, std::unique_ptr<ConnectionRegistry::Entry> entry) {
            realtime.serve(std::move(stream), std::move(request), std::move(entry));
        });
    if (auto listening = server.listen(config->listen_host, config->listen_port); !listening) {
        std::cerr << "plinthwick-backend: " << listening.error() << "\n";
        return 1;
    }
    // The server owns the lanes and their connections but not this pool, so it is given a callback
    // through which to cancel what the pool is running.
    server.run([&] { pool.cancel_running(); });
    // Stopped in the reverse order of starting, since the listener was built on the relay.
    changes.stop();
    relay.stop();
    // Waits for tasks still in the thread pool while the handlers and the database pool they refer
    // to are alive.
    workers.join();
    std::cerr << "plinthwick-backend: stopped" << std::endl;
    return 0;
}
