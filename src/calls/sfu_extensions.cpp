/*
 * Rewrites the extension ids in an offer so that one URI keeps one id for as long as the object
 * lives. Four URIs have fixed ids and the others get the next free number on first sight,
 * remembered in a map that offers and direct id requests share. An offer is read twice: first to
 * learn which sections allow mixed header forms, then to copy it piece by piece with new ids. An
 * error returns no text, but ids assigned before it stay assigned.
 */
#include "calls/sfu_extensions.hpp"

#include <array>
#include <charconv>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace plinthwick::calls {
namespace {

constexpr std::string_view kEncryptUri = "urn:ietf:params:rtp-hdrext:encrypt";
// The fixed table holds ids 1 to 4, so a longer table must move this start up, or two URIs would
// share an id.
constexpr int kFirstDynamicId = 5;
constexpr int kReservedId = 15;
constexpr int kMaxId = 255;

std::optional<std::uint8_t> fixed_id(std::string_view key) {
    static constexpr std::array<std::pair<std::string_view, std::uint8_t>, 4> table{{
        {kTransportWideCcUri, 1},
        {kMidUri, 2},
        {kRtpStreamIdUri, 3},
        {kRepairedRtpStreamIdUri, 4},
    }};
    for (const auto& [uri, id] : table)
        if (uri == key) return id;
    return std::nullopt;
}

std::string_view without_line_end(std::string_view line) {
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// Pieces that each keep their own "\n"; the last may have none.
std::vector<std::string_view> pieces_of(std::string_view text) {
    std::vector<std::string_view> pieces;
    while (!text.empty()) {
        auto end = text.find('\n');
        auto length = end == std::string_view::npos ? text.size() : end + 1;
        pieces.push_back(text.substr(0, length));
        text.remove_prefix(length);
    }
    return pieces;
}

bool starts_media_section(std::string_view line) {
    return line.size() >= 2 && line.starts_with("m=");
}

// Section 0 is the part before the first m-line, and media sections count from 1. This needs its
// own pass because the attribute may come after the extmap lines it covers.
std::set<int> sections_allowing_mixed(const std::vector<std::string_view>& pieces) {
    std::set<int> sections;
    int section = 0;
    for (auto piece : pieces) {
        auto line = without_line_end(piece);
        if (line.size() < 2) continue;
        if (starts_media_section(line)) ++section;
        if (line == "a=extmap-allow-mixed") sections.insert(section);
    }
    return sections;
}

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Splits off the next whitespace-separated word, returning its offset too.
std::optional<std::pair<std::size_t, std::string_view>> next_word(std::string_view text, std::size_t from) {
    while (from < text.size() && is_space(text[from])) ++from;
    if (from >= text.size()) return std::nullopt;
    auto end = from;
    while (end < text.size() && !is_space(text[end])) ++end;
    return std::pair{from, text.substr(from, end - from)};
}

bool valid_id_text(std::string_view text) {
    // from_chars takes no plus sign, so one is removed first. A minus sign parses but fails the
    // range test.
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return false;
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size() && value >= 1 && value <= kMaxId;
}

}  // namespace

std::expected<std::uint8_t, std::string> SfuExtensionIds::id_for(const std::string& key) {
    if (auto id = fixed_id(key)) return *id;
    if (auto found = dynamic_ids_.find(key); found != dynamic_ids_.end()) return found->second;
    // The next id comes from the map's size, so entries must never be erased, or an id would be
    // given out twice. With 9 entries the next id is 14; with 10 it would be 15, which is skipped
    // for 16. The 250th entry gets 255 and one more is an error.
    int next = static_cast<int>(dynamic_ids_.size()) + kFirstDynamicId;
    if (next >= kReservedId) ++next;
    if (next > kMaxId) return std::unexpected("sfu-rtp-extension-limit");
    dynamic_ids_.emplace(key, static_cast<std::uint8_t>(next));
    return static_cast<std::uint8_t>(next);
}

std::expected<std::string, std::string> SfuExtensionIds::offer(std::string_view sdp) {
    auto pieces = pieces_of(sdp);
    auto mixed = sections_allowing_mixed(pieces);
    constexpr std::string_view prefix = "a=extmap:";
    std::string out;
    out.reserve(sdp.size());
    int section = 0;
    for (auto piece : pieces) {
        if (starts_media_section(piece)) ++section;
        if (piece.size() < prefix.size() || !piece.starts_with(prefix)) {
            out.append(piece);
            continue;
        }
        auto id_word = next_word(piece, prefix.size());
        if (!id_word) return std::unexpected("invalid-sfu-rtp-extension-id");
        auto [id_offset, id_field] = *id_word;
        // In "3/sendonly" only "3" is the id; the direction stays with the rest of the line. The
        // old number is validated and then discarded.
        auto id_text = id_field.substr(0, id_field.find('/'));
        if (!valid_id_text(id_text)) return std::unexpected("invalid-sfu-rtp-extension-id");
        auto uri_word = next_word(piece, id_offset + id_field.size());
        if (!uri_word) return std::unexpected("invalid-sfu-rtp-extension-uri");
        std::string key{uri_word->second};
        // An encrypted extension names the real one in a second URI. Both form the key, so
        // encrypted and plain variants get different ids.
        if (key == kEncryptUri) {
            auto inner = next_word(piece, uri_word->first + uri_word->second.size());
            if (!inner) return std::unexpected("invalid-sfu-rtp-extension-uri");
            key += " ";
            key += inner->second;
        }
        auto id = id_for(key);
        if (!id) return std::unexpected(id.error());
        // One-byte headers reach only id 14, so 16 and up need the two-byte form, which must be
        // allowed for the session or for this section.
        if (*id > kReservedId && !mixed.contains(0) && !mixed.contains(section))
            return std::unexpected("sfu-rtp-extensions-require-extmap-allow-mixed");
        out.append(prefix);
        out.append(std::to_string(*id));
        out.append(piece.substr(id_offset + id_text.size()));
    }
    return out;
}

}  // namespace plinthwick::calls
