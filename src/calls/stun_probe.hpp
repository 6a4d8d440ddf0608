#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The media library gathers through one STUN server only. When the page
// names several, each is sent a STUN binding request and the first that
// answers is the one the library is given, so a server that is down no longer
// costs the call its server-reflexive candidates.
namespace plinthwick::calls {

// The index in `uris` ("stun://host:port") of the server that answered first
// within `limit`; none when no server answered.
std::optional<std::size_t> first_answering_stun(const std::vector<std::string>& uris, std::chrono::milliseconds limit);

}  // namespace plinthwick::calls
