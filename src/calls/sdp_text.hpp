#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calls/records.hpp"

// Reading SDP and candidate text the page hands over, before the media
// library sees it: its own parser accepts almost anything silently.
namespace plinthwick::calls {

std::expected<void, std::string> check_sdp_syntax(std::string_view sdp);
std::expected<void, std::string> check_candidate_syntax(std::string_view candidate);

// One audio or video media section of a description, as the far side wrote it.
struct MediaSection {
    int index = 0;
    std::string kind;  // "audio" or "video"
    std::optional<std::string> mid;
    bool far_side_sends = false;
    std::optional<std::string> track_id;  // from msid, when written
};

std::vector<MediaSection> media_sections(std::string_view sdp);

// The mid of every media section, by m-line index (none where it has none).
std::vector<std::optional<std::string>> mids_by_index(std::string_view sdp);

}  // namespace plinthwick::calls
