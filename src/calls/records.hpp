#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "common/json.hpp"

// The JSON records exchanged with the page about peers.
namespace plinthwick::calls {

struct IceConfig {
    std::vector<std::string> urls;
    std::optional<std::string> username;
    std::optional<std::string> credential;
};

struct Candidate {
    std::string candidate;  // the SDP attribute without its leading "a="
    std::optional<std::string> sdp_mid;
    std::optional<std::int32_t> sdp_mline_index;
};

struct Sdp {
    std::string type;
    std::string sdp;
};

struct Slot {
    std::string slot;
    std::string kind;
    std::optional<std::string> track_id;
};

// Records arrive as objects or as arrays of their values in key order; the
// dispatcher has checked the shape, these only read it.
std::expected<IceConfig, std::string> ice_config_from_json(const Json& value);
std::expected<Candidate, std::string> candidate_from_json(const Json& value);
std::expected<Sdp, std::string> sdp_from_json(const Json& value);
std::expected<Slot, std::string> slot_from_json(const Json& value);

Json to_json(const Candidate& candidate);
Json to_json(const Sdp& sdp);

// Writes each candidate whose mid names a media section right after that
// section's "a=mid:" line; the text comes out with CRLF line endings.
Sdp with_candidates(const Sdp& sdp, const std::vector<Candidate>& candidates);

}  // namespace plinthwick::calls
