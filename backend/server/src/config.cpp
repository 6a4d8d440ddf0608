/*
 * Reads a settings file of key=value lines into a Config and refuses it at the first problem, with
 * a message saying what is wrong. load_config passes each line to apply, which finds the field by
 * the key and converts the value with the helpers above it. Checks on ranges and on settings that
 * depend on each other wait until the whole file is read, so the order of lines does not matter to
 * them. When a key that holds one value or a list is repeated, the last line wins.
 */
#include "config.hpp"

#include <charconv>
#include <fstream>

namespace plinthwick::backend {
namespace {

// The whole value must be one decimal number: from_chars skips no leading space and takes no plus
// sign, and the end check refuses leftovers such as "80x". A number too large for int gets the
// same message. Negative numbers pass, so callers that need a range must check it themselves.
std::expected<int, std::string> parse_int(const std::string& key, const std::string& value) {
    int number = 0;
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (error != std::errc() || end != value.data() + value.size()) {
        return std::unexpected("setting " + key + " is not a number: " + value);
    }
    return number;
}

// An empty value counts as false, unlike in parse_int, where it is an error. The match is exact,
// so "True" or "yes" is refused.
std::expected<bool, std::string> parse_bool(const std::string& key, const std::string& value) {
    if (value == "true" || value == "1") return true;
    if (value == "false" || value == "0" || value.empty()) return false;
    return std::unexpected("setting " + key + " is not true or false: " + value);
}

// "public, api": schema names, at least one, none empty.
// Relay addresses, comma-separated; each a turn: or turns: URL.
std::expected<void, std::string> set_turn_urls(std::vector<std::string>& urls, const std::string& value) {
    // A repeated turn_urls line replaces the earlier list instead of adding to it.
    urls.clear();
    std::size_t start = 0;
    // With "<" an empty value gives an empty list and one trailing comma is accepted. For "turn:a,
    // turn:b" the first comma is at 6, so the second piece starts at 7 and loses its leading space
    // below.
    while (start < value.size()) {
        auto end = value.find(',', start);
        if (end == std::string::npos) end = value.size();
        std::string url = value.substr(start, end - start);
        url.erase(0, url.find_first_not_of(' '));
        // For a piece of spaces only, the line above has already erased everything; here npos + 1
        // wraps to 0, so erasing from there is harmless on the empty string.
        url.erase(url.find_last_not_of(' ') + 1);
        // An empty piece between two commas fails here too, as it has neither prefix.
        if (!url.starts_with("turn:") && !url.starts_with("turns:"))
            return std::unexpected("turn_urls takes turn: or turns: addresses: " + url);
        urls.push_back(url);
        start = end + 1;
    }
    return {};
}

std::expected<void, std::string> set_schema_list(std::vector<std::string>& schemas, const std::string& value) {
    // Names are gathered aside and moved into the setting only when each one is valid, so an error
    // leaves the previous list as it was.
    std::vector<std::string> names;
    std::size_t start = 0;
    // "<=" gives one more round when start lands exactly on the end, which is how an empty value
    // or a trailing comma is caught. In "public," the comma is at 6, start becomes 7, equal to the
    // size, and the empty last name is refused. Plain "public" moves start to 7, past its size of
    // 6, and the loop ends.
    while (start <= value.size()) {
        auto end = value.find(',', start);
        if (end == std::string::npos) end = value.size();
        std::string name = value.substr(start, end - start);
        name.erase(0, name.find_first_not_of(' '));
        name.erase(name.find_last_not_of(' ') + 1);
        if (name.empty()) return std::unexpected("rest_schemas has an empty schema name: " + value);
        names.push_back(name);
        start = end + 1;
    }
    schemas = std::move(names);
    return {};
}

// Stores one setting. Keys must match exactly, spaces included, and an unknown key is an error, so
// a misspelt setting stops the load instead of being ignored. Text values are stored as they
// stand; a new setting needs its own branch here.
std::expected<void, std::string> apply(Config& config, const std::string& key, const std::string& value) {
    // The field is written only after the value has parsed; key and value are captured for the
    // error message.
    auto set_int = [&](int& field) -> std::expected<void, std::string> {
        auto number = parse_int(key, value);
        if (!number) return std::unexpected(number.error());
        field = *number;
        return {};
    };
    auto set_bool = [&](bool& field) -> std::expected<void, std::string> {
        auto flag = parse_bool(key, value);
        if (!flag) return std::unexpected(flag.error());
        field = *flag;
        return {};
    };
    if (key == "listen_host")
        config.listen_host = value;
    else if (key == "listen_port")
        return set_int(config.listen_port);
    else if (key == "public_url")
        config.public_url = value;
    else if (key == "db_conninfo")
        config.db_conninfo = value;
    else if (key == "jwt_secret")
        config.jwt_secret = value;
    else if (key == "site_url")
        config.site_url = value;
    else if (key == "outbox_dir")
        config.outbox_dir = value;
    else if (key == "storage_dir")
        config.storage_dir = value;
    else if (key == "jwt_expiry_seconds")
        return set_int(config.jwt_expiry_seconds);
    else if (key == "db_pool_size")
        return set_int(config.db_pool_size);
    else if (key == "io_threads")
        return set_int(config.io_threads);
    else if (key == "max_connections")
        return set_int(config.max_connections);
    else if (key == "realtime_queue_limit")
        return set_int(config.realtime_queue_limit);
    else if (key == "request_timeout_seconds")
        return set_int(config.request_timeout_seconds);
    else if (key == "idle_timeout_seconds")
        return set_int(config.idle_timeout_seconds);
    else if (key == "stop_grace_seconds")
        return set_int(config.stop_grace_seconds);
    else if (key == "min_password_length")
        return set_int(config.min_password_length);
    else if (key == "mailer_autoconfirm")
        return set_bool(config.mailer_autoconfirm);
    else if (key == "disable_signup")
        return set_bool(config.disable_signup);
    else if (key == "token_rate_limit_per_5min")
        return set_int(config.token_rate_limit_per_5min);
    else if (key == "email_rate_limit_seconds")
        return set_int(config.email_rate_limit_seconds);
    else if (key == "office_ai_provider")
        config.office_ai_provider = value;
    else if (key == "office_ai_endpoint")
        config.office_ai_endpoint = value;
    else if (key == "office_ai_model")
        config.office_ai_model = value;
    else if (key == "office_ai_api_key")
        config.office_ai_api_key = value;
    else if (key == "office_ai_timeout_seconds")
        return set_int(config.office_ai_timeout_seconds);
    else if (key == "turn_urls")
        return set_turn_urls(config.turn_urls, value);
    else if (key == "turn_secret")
        config.turn_secret = value;
    else if (key == "turn_credential_seconds")
        return set_int(config.turn_credential_seconds);
    else if (key == "janus_url")
        config.janus_url = value;
    else if (key == "stun_url")
        config.stun_url = value;
    else if (key == "rest_schemas")
        return set_schema_list(config.rest_schemas, value);
    else if (key == "rest_plan_enabled")
        return set_bool(config.rest_plan_enabled);
    else if (key == "rest_aggregates_enabled")
        return set_bool(config.rest_aggregates_enabled);
    else
        return std::unexpected("unknown setting " + key);
    // Reached by the branches that just assign text, which cannot fail.
    return {};
}

// Endpoint, model and time-out matter only to the openai-compatible provider; with an empty or
// deterministic one they are not looked at, so even a time-out of 0 passes.
std::expected<void, std::string> check_office_ai(const Config& config) {
    const std::string& provider = config.office_ai_provider;
    if (provider.empty() || provider == "deterministic") return {};
    if (provider != "openai-compatible")
        return std::unexpected("office_ai_provider must be empty, openai-compatible or deterministic: " + provider);
    if (!config.office_ai_endpoint.starts_with("http://") && !config.office_ai_endpoint.starts_with("https://"))
        return std::unexpected("office_ai_endpoint must be an http(s) address for the openai-compatible provider");
    if (config.office_ai_model.empty()) return std::unexpected("office_ai_model is missing");
    if (config.office_ai_timeout_seconds <= 0) return std::unexpected("office_ai_timeout_seconds must be positive");
    return {};
}

}  // namespace

std::expected<Config, std::string> load_config(const std::string& path) {
    std::ifstream file(path);
    if (!file) return std::unexpected("cannot read " + path);
    Config config;
    std::string line;
    while (std::getline(file, line)) {
        // A comment needs its # in the first column; a # further along belongs to the value. A
        // line holding only spaces is not skipped and fails below for want of an equals sign.
        if (line.empty() || line.front() == '#') continue;
        auto equals = line.find('=');
        if (equals == std::string::npos) return std::unexpected("bad line in " + path + ": " + line.substr(0, 40));
        // The split is at the first equals sign, so a value may contain more of them, as a
        // connection string does: "a=b=c" gives key "a" and value "b=c". Nothing is trimmed on
        // either side.
        auto applied = apply(config, line.substr(0, equals), line.substr(equals + 1));
        if (!applied) return std::unexpected(applied.error());
    }
    if (config.listen_port <= 0) return std::unexpected("listen_port is missing");
    if (config.jwt_secret.size() < 32) return std::unexpected("jwt_secret is missing or shorter than 32 characters");
    if (config.db_conninfo.empty()) return std::unexpected("db_conninfo is missing");
    // parse_int lets zero and negative numbers through, so these are caught here, whether they
    // were set in the file or left at their defaults.
    for (int count : {config.db_pool_size, config.io_threads, config.max_connections, config.realtime_queue_limit,
                      config.request_timeout_seconds, config.idle_timeout_seconds}) {
        if (count <= 0)
            return std::unexpected(
                "db_pool_size, io_threads, max_connections, realtime_queue_limit and the time-outs must be positive");
    }
    if (!config.janus_url.empty() && !config.janus_url.starts_with("http://") &&
        !config.janus_url.starts_with("https://"))
        return std::unexpected("janus_url must be an http:// or https:// address");
    // The secret is demanded only when relay addresses are set; its size is counted in bytes.
    if (!config.turn_urls.empty() && config.turn_secret.size() < 16)
        return std::unexpected("turn_secret is missing or shorter than 16 characters while turn_urls is set");
    // Checked even when no relay is configured. The upper bound, 86400 seconds, is one day.
    if (config.turn_credential_seconds <= 0 || config.turn_credential_seconds > 86400)
        return std::unexpected("turn_credential_seconds must lie between 1 and 86400");
    auto office_ai = check_office_ai(config);
    if (!office_ai) return std::unexpected(office_ai.error());
    // Done last, when host and port have their final values, so public_url may be left out or
    // stand anywhere in the file.
    if (config.public_url.empty())
        config.public_url = "http://" + config.listen_host + ":" + std::to_string(config.listen_port);
    return config;
}

}  // namespace plinthwick::backend
