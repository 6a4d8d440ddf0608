#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <string>
#include <string_view>

namespace plinthwick::calls {

// Stable RTP header extension ids for a peer talking to the SFU. The SFU
// forwards extensions by id, so an id must mean the same extension in every
// offer the peer makes during its life.
class SfuExtensionIds {
public:
    // Renumbers every "a=extmap:" line of an offer; every other byte is kept.
    std::expected<std::string, std::string> offer(std::string_view sdp);

    // The id an extension URI gets (or already has) on this peer, without an
    // offer: senders write their ids into caps before the offer is made.
    std::expected<std::uint8_t, std::string> id_for(const std::string& key);

private:
    std::map<std::string, std::uint8_t> dynamic_ids_;
};

inline constexpr std::string_view kTransportWideCcUri =
    "http://www.ietf.org/id/draft-holmer-rmcat-transport-wide-cc-extensions-01";
inline constexpr std::string_view kMidUri = "urn:ietf:params:rtp-hdrext:sdes:mid";
inline constexpr std::string_view kRtpStreamIdUri = "urn:ietf:params:rtp-hdrext:sdes:rtp-stream-id";
inline constexpr std::string_view kRepairedRtpStreamIdUri = "urn:ietf:params:rtp-hdrext:sdes:repaired-rtp-stream-id";

}  // namespace plinthwick::calls
