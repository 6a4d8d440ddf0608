#pragma once

#include <algorithm>
#include <expected>
#include <string>
#include <thread>
#include <vector>

namespace plinthwick::backend {

// One I/O thread per core: they never block, so more would only take turns
// and fewer would leave cores to the database alone.
inline int default_io_threads() {
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// Settings of one server process, read from the key=value file the start
// script writes (mode 0600: it holds the JWT secret and the database password).
struct Config {
    std::string listen_host = "127.0.0.1";
    int listen_port = 0;
    std::string public_url;   // how mail links reach this server
    std::string db_conninfo;  // libpq connection string of the login role
    std::string jwt_secret;
    std::string site_url;     // the web UI's address; auth redirects may go there
    std::string outbox_dir;   // one file per mail
    std::string storage_dir;  // bytes of stored objects, one folder per bucket
    int jwt_expiry_seconds = 3600;
    int db_pool_size = 64;  // the workers' pool (and workers); as many again shared out between the I/O threads
    int io_threads = default_io_threads();  // each runs the REST requests of its sockets, database work included
    int max_connections = 1024;             // HTTP and WebSocket together; more are answered 503
    int realtime_queue_limit = 20000;       // frames a realtime socket may have waiting before it falls behind
    int request_timeout_seconds = 30;       // a request's headers and body must arrive within this
    int idle_timeout_seconds = 60;          // a kept-alive connection waits this long for its next request
    int stop_grace_seconds = 10;            // after SIGTERM/SIGINT, in-flight requests may finish within this
    int min_password_length = 6;
    bool mailer_autoconfirm = false;
    bool disable_signup = false;
    int token_rate_limit_per_5min = 300;  // sign-in/refresh per client address
    int email_rate_limit_seconds = 60;    // one mail per address and kind in this window
    // The language model behind the "office-ai" function: "" (none: the
    // function answers that it is not configured), "openai-compatible" (the
    // chat completions API at office_ai_endpoint, e.g. https://host/v1) or
    // "deterministic" (offline, for tests). The key is sent, never logged.
    std::string office_ai_provider;
    std::string office_ai_endpoint;
    std::string office_ai_model;
    std::string office_ai_api_key;
    int office_ai_timeout_seconds = 60;
    // The TURN relay calls may use: its addresses (comma-separated, e.g.
    // turns:turn.example.com:443?transport=tcp) and the secret it shares with
    // this server. The page never sees the secret: "call-ice-servers" mints
    // credentials per user that expire after turn_credential_seconds.
    std::vector<std::string> turn_urls;
    std::string turn_secret;
    int turn_credential_seconds = 3600;
    // The Janus HTTP API behind the SFU functions, e.g.
    // http://127.0.0.1:8188/janus (empty: group and room media are not
    // available). Janus should listen on loopback only: its API has no
    // authentication of its own, and only this server may drive it.
    std::string janus_url;
    // A STUN server handed out with the relay (empty: none).
    std::string stun_url;
    // The schemas /rest/v1 serves (comma-separated); the first is the one a
    // request without Accept-Profile/Content-Profile uses.
    std::vector<std::string> rest_schemas = {"public"};
    // Whether Accept: application/vnd.pgrst.plan answers a request's
    // execution plan (off by default: it shows the schema's inner workings).
    bool rest_plan_enabled = false;
    // Whether select may use aggregate functions (sum(), count(), ...): off
    // by default, as one such request can scan a whole table.
    bool rest_aggregates_enabled = false;
};

std::expected<Config, std::string> load_config(const std::string& path);

}  // namespace plinthwick::backend
