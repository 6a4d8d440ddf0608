#pragma once

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "calls/records.hpp"

namespace plinthwick::calls {

// The page names ICE servers by RFC 7064/7065 URLs; the media library wants
// "stun://host:port" and "turn(s)://user:pass@host:port" URIs. It gathers
// through one STUN server only; every one named is kept, in order, to pick
// from.
struct IceServerUris {
    std::vector<std::string> stun;
    std::vector<std::string> turn;
};

std::expected<IceServerUris, std::string> ice_server_uris(const std::vector<IceConfig>& configs);

}  // namespace plinthwick::calls
