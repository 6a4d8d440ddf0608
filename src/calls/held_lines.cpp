/*
 * Rewrites direction attributes in SDP text line by line and keeps every other byte as it came. An
 * offer is cut into lines, its media sections are indexed, and each section's mid decides whether
 * its direction is remembered or replaced by the remembered one. The mids replaced that way are
 * kept as shared state, which the answer then reads, so an offer has to be processed before its
 * own answer.
 */
#include "calls/held_lines.hpp"

#include <optional>
#include <vector>

namespace plinthwick::calls {
namespace {

constexpr std::string_view kInactive = "a=inactive";

struct Line {
    std::string_view text;    // without its line ending
    std::string_view ending;  // "\r\n", "\n" or nothing
};

std::vector<Line> lines_of(std::string_view sdp) {
    std::vector<Line> lines;
    while (!sdp.empty()) {
        auto end = sdp.find('\n');
        // Unterminated text at the end still counts as a line.
        auto whole = sdp.substr(0, end == std::string_view::npos ? sdp.size() : end + 1);
        sdp.remove_prefix(whole.size());
        auto text = whole;
        if (text.ends_with('\n')) text.remove_suffix(1);
        if (text.ends_with('\r')) text.remove_suffix(1);
        // For "a=mid:0\r\n" the text is 7 characters and the ending the other 2, so joined can
        // give back the same bytes.
        lines.push_back({text, whole.substr(text.size())});
    }
    return lines;
}

bool is_direction(std::string_view line) {
    return line == "a=sendrecv" || line == "a=sendonly" || line == "a=recvonly" || line == kInactive;
}

// A media section's mid and the index of its own direction line.
struct Section {
    std::optional<std::string> mid;
    std::optional<std::size_t> direction;
};

// The media sections of `lines`, each under the index of its "m=" line.
std::map<std::size_t, Section> sections_of(const std::vector<Line>& lines) {
    std::map<std::size_t, Section> sections;
    // Null until the first "m=" line, so a session-level direction belongs to no section. The
    // pointer stays valid as sections are added because std::map does not move its nodes.
    Section* current = nullptr;
    for (std::size_t at = 0; at < lines.size(); ++at) {
        auto text = lines[at].text;
        if (text.starts_with("m="))
            current = &sections[at];
        else if (current && text.starts_with("a=mid:"))
            current->mid = std::string(text.substr(6));
        else if (current && is_direction(text))
            current->direction = at;
    }
    return sections;
}

std::string joined(const std::vector<Line>& lines, const std::map<std::size_t, std::string>& replaced) {
    std::string text;
    for (std::size_t at = 0; at < lines.size(); ++at) {
        auto found = replaced.find(at);
        text += found == replaced.end() ? std::string(lines[at].text) : found->second;
        text += lines[at].ending;
    }
    return text;
}

}  // namespace

std::string HeldLines::offer(std::string_view sdp) {
    auto lines = lines_of(sdp);
    std::map<std::size_t, std::string> replaced;
    for (const auto& [start, section] : sections_of(lines)) {
        if (!section.mid || !section.direction) continue;
        auto direction = lines[*section.direction].text;
        if (direction != kInactive) {
            directions_[*section.mid] = std::string(direction);
            held_.erase(*section.mid);
            continue;
        }
        // A mid offered as recvonly and then as inactive is applied as recvonly and held. A line
        // inactive since its first offer has no direction to restore and passes unchanged.
        auto last = directions_.find(*section.mid);
        if (last == directions_.end()) continue;
        replaced[*section.direction] = last->second;
        held_.insert(*section.mid);
    }
    return joined(lines, replaced);
}

// Reads held_ without changing it, so the same text gives the same answer until the next offer.
std::string HeldLines::answer(std::string_view sdp) const {
    auto lines = lines_of(sdp);
    std::map<std::size_t, std::string> replaced;
    for (const auto& [start, section] : sections_of(lines))
        if (section.mid && section.direction && held_.contains(*section.mid))
            replaced[*section.direction] = std::string(kInactive);
    return joined(lines, replaced);
}

}  // namespace plinthwick::calls
