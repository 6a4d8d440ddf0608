/*
 * Turns the page's ICE server URLs into the URI strings the media library takes. Each URL is split
 * into scheme, host with port, and query. STUN results are collected without duplicates, while
 * TURN results take their login from the config the URL came in. The first URL that does not parse
 * fails the whole list.
 */
#include "calls/ice_servers.hpp"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace plinthwick::calls {
namespace {

std::string percent_encoded(std::string_view text) {
    std::string out;
    for (unsigned char c : text) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '.' || c == '_' || c == '~';
        if (plain) {
            out.push_back(static_cast<char>(c));
        } else {
            // Room for three characters such as "%2F" and the terminating null. The loop's
            // unsigned char keeps bytes above 127 at two digits.
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

struct ParsedUrl {
    std::string scheme;
    std::string host_port;  // host with its port, default added
    std::string query;      // "?transport=..." or empty
};

std::expected<ParsedUrl, std::string> parse_url(std::string_view url) {
    auto bad = [&] {
        return std::unexpected("an RtcError occurred: InvalidParameter - invalid ICE server url " + std::string(url));
    };
    auto colon = url.find(':');
    if (colon == std::string_view::npos) return bad();
    ParsedUrl parsed{std::string(url.substr(0, colon)), {}, {}};
    if (parsed.scheme != "stun" && parsed.scheme != "stuns" && parsed.scheme != "turn" && parsed.scheme != "turns")
        return bad();
    auto rest = url.substr(colon + 1);
    if (rest.starts_with("//")) rest.remove_prefix(2);
    if (auto query = rest.find('?'); query != std::string_view::npos) {
        parsed.query = std::string(rest.substr(query));
        rest = rest.substr(0, query);
    }
    // The login comes from the config, so a URL with an "@" is refused, as is one with no host.
    if (rest.empty() || rest.find('@') != std::string_view::npos) return bad();
    auto port_colon = rest.rfind(':');
    bool bracketed = rest.starts_with('[');
    // Colons inside an IPv6 literal do not mark a port: in "[::1]" the last colon is at 2, before
    // the bracket at 4, so the default is added; in "[::1]:3478" it is at 5, behind the bracket.
    bool has_port = port_colon != std::string_view::npos && (!bracketed || port_colon > rest.find(']'));
    parsed.host_port = std::string(rest);
    if (!has_port) {
        bool secure = parsed.scheme.ends_with('s');
        parsed.host_port += secure ? ":5349" : ":3478";
    }
    return parsed;
}

}  // namespace

std::expected<IceServerUris, std::string> ice_server_uris(const std::vector<IceConfig>& configs) {
    IceServerUris uris;
    for (const auto& config : configs) {
        for (const auto& url : config.urls) {
            auto parsed = parse_url(url);
            if (!parsed) return std::unexpected(parsed.error());
            if (parsed->scheme.starts_with("stun")) {
                auto uri = "stun://" + parsed->host_port;
                if (std::ranges::find(uris.stun, uri) == uris.stun.end()) uris.stun.push_back(std::move(uri));
                continue;
            }
            // User name and password are encoded so that a ":" or "@" in them cannot be read as a
            // separator. Missing ones become empty text.
            uris.turn.push_back(parsed->scheme + "://" + percent_encoded(config.username.value_or("")) + ":" +
                                percent_encoded(config.credential.value_or("")) + "@" + parsed->host_port +
                                parsed->query);
        }
    }
    return uris;
}

}  // namespace plinthwick::calls
