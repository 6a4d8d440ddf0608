#pragma once

#include <gst/gst.h>

#include <cstdint>
#include <optional>

#include "common/json.hpp"

// Reading webrtcbin's statistics report ("application/x-webrtc-stats": one
// field per statistics object). The report's kind and codec fields are
// unreliable under bundling, so nothing here relies on them to find a stream.
namespace plinthwick::calls {

// Whether the selected candidate pair of any transport has a relayed
// candidate on either side.
bool stats_use_relay(const GstStructure* report);

// Whether any outbound RTP stream in the report has sent payload bytes.
bool stats_show_bytes_sent(const GstStructure* report);

// The diagnostics object of one statistics entry of the kinds diagnostics
// show (codec, inbound, outbound; webrtcbin reports no media source or
// playout entries); none for the others.
std::optional<Json> media_stats(const GstStructure* entry);

// The diagnostics objects of every listed entry, in the report's order.
Json media_stats_of(const GstStructure* report);

}  // namespace plinthwick::calls
