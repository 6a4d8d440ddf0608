/*
 * Reads the page's JSON records into structs, writes them back, and merges candidates into SDP
 * text. The readers go through field(), so the index they pass must match the key's position in
 * the array form. A missing required member gives an error text, while an optional one that is
 * absent or of the wrong type is left empty.
 */
#include "calls/records.hpp"

#include <string_view>

namespace plinthwick::calls {
namespace {

// The value of field `index`/`key` of a record given as object or array.
const Json* field(const Json& record, std::size_t index, const char* key) {
    // A short array counts as missing its last members: a Slot given as two values has no index 2,
    // so its track id stays empty. The pointer refers into the record and lives no longer than it.
    if (record.is_array()) return index < record.size() ? &record[index] : nullptr;
    if (!record.is_object()) return nullptr;
    auto found = record.find(key);
    return found == record.end() ? nullptr : &*found;
}

std::optional<std::string> optional_string(const Json* value) {
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

std::expected<std::string, std::string> required_string(const Json& record, std::size_t index, const char* key,
                                                        const char* name) {
    auto value = field(record, index, key);
    if (!value || !value->is_string()) return std::unexpected(std::string("invalid ") + name + ": missing " + key);
    return value->get<std::string>();
}

}  // namespace

std::expected<Slot, std::string> slot_from_json(const Json& value) {
    auto slot = field(value, 0, "slot");
    auto kind = field(value, 1, "kind");
    if (!slot || !slot->is_string() || !kind || !kind->is_string())
        return std::unexpected("invalid struct Slot: missing slot or kind");
    return Slot{slot->get<std::string>(), kind->get<std::string>(), optional_string(field(value, 2, "trackId"))};
}

std::expected<IceConfig, std::string> ice_config_from_json(const Json& value) {
    auto urls = field(value, 0, "urls");
    if (!urls || !urls->is_array()) return std::unexpected("invalid struct IceConfig: missing urls");
    IceConfig config;
    // One url that is not a string rejects the whole config; an empty list is accepted.
    for (const auto& url : *urls) {
        if (!url.is_string()) return std::unexpected("invalid struct IceConfig: urls");
        config.urls.push_back(url.get<std::string>());
    }
    config.username = optional_string(field(value, 1, "username"));
    config.credential = optional_string(field(value, 2, "credential"));
    return config;
}

std::expected<Candidate, std::string> candidate_from_json(const Json& value) {
    auto text = required_string(value, 0, "candidate", "struct Candidate");
    if (!text) return std::unexpected(text.error());
    Candidate candidate{*text, optional_string(field(value, 1, "sdpMid")), std::nullopt};
    auto index = field(value, 2, "sdpMLineIndex");
    // Only a JSON integer is taken; "0" or 0.0 leaves the index empty.
    if (index && index->is_number_integer()) candidate.sdp_mline_index = index->get<std::int32_t>();
    return candidate;
}

std::expected<Sdp, std::string> sdp_from_json(const Json& value) {
    auto type = required_string(value, 0, "type", "struct Sdp");
    if (!type) return std::unexpected(type.error());
    auto text = required_string(value, 1, "sdp", "struct Sdp");
    if (!text) return std::unexpected(text.error());
    return Sdp{*type, *text};
}

Json to_json(const Candidate& candidate) {
    Json out = Json::object();
    out["candidate"] = candidate.candidate;
    // Absent members are written as null, so the page finds the same three keys every time.
    out["sdpMid"] = candidate.sdp_mid ? Json(*candidate.sdp_mid) : Json(nullptr);
    out["sdpMLineIndex"] = candidate.sdp_mline_index ? Json(*candidate.sdp_mline_index) : Json(nullptr);
    return out;
}

Json to_json(const Sdp& sdp) {
    Json out = Json::object();
    out["type"] = sdp.type;
    out["sdp"] = sdp.sdp;
    return out;
}

Sdp with_candidates(const Sdp& sdp, const std::vector<Candidate>& candidates) {
    std::string out;
    std::string_view text = sdp.sdp;
    constexpr std::string_view mid_prefix = "a=mid:";
    while (!text.empty()) {
        auto end = text.find('\n');
        auto line = text.substr(0, end);
        // The last line may lack a newline. Adding 1 to npos would wrap to 0, remove nothing and
        // loop forever.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Without this the mid would read "0\r" and match no candidate.
        if (line.ends_with('\r')) line.remove_suffix(1);
        out.append(line).append("\r\n");
        if (line.size() <= mid_prefix.size() || !line.starts_with(mid_prefix)) continue;
        auto mid = line.substr(mid_prefix.size());
        // For the line "a=mid:0", a candidate with mid "0" is written below it with "a=" put back
        // in front. Candidates without a mid are not written.
        for (const auto& candidate : candidates)
            if (candidate.sdp_mid && *candidate.sdp_mid == mid)
                out.append("a=").append(candidate.candidate).append("\r\n");
    }
    return Sdp{sdp.type, out};
}

}  // namespace plinthwick::calls
