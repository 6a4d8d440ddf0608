/*
 * Checks the basic shape of SDP and candidate text, and pulls a few facts out of each media
 * section. The functions keep no state between calls. The two checks stop at the first offending
 * line and put it in the error, while the two readers skip lines they do not recognise and cannot
 * report a failure. The line and word helpers return views into the caller's text, so whatever is
 * handed out is copied into strings first.
 */
#include "calls/sdp_text.hpp"

#include <cctype>
#include <charconv>

namespace plinthwick::calls {
namespace {

// Accepts both "\n" and "\r\n" endings. A final line end adds no empty line: "v=0\r\ns=-\r\n"
// gives two lines.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        auto end = text.find('\n');
        auto line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string_view> words_of(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && text[at] == ' ') ++at;
        auto end = text.find(' ', at);
        if (end == std::string_view::npos) end = text.size();
        if (end > at) words.push_back(text.substr(at, end - at));
        at = end;
    }
    return words;
}

// The whole text must be digits that fit 64 bits: "12x" fails because parsing stops early, "-1"
// and "+1" because no sign is accepted.
bool is_number(std::string_view text) {
    unsigned long long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc{} && end == text.data() + text.size();
}

std::unexpected<std::string> parse_error(std::string_view line, std::string_view description) {
    return std::unexpected("Failed to parse sdp: " + std::string(line) + " - " + std::string(description));
}

// None means the line is not a direction attribute at all, which callers must keep apart from
// false.
std::optional<bool> direction_sends(std::string_view line) {
    if (line == "a=sendrecv" || line == "a=sendonly") return true;
    if (line == "a=recvonly" || line == "a=inactive") return false;
    return std::nullopt;
}

// The value is a stream id followed by a track id, so "s t" gives "t" and a lone stream id gives
// none.
std::optional<std::string> msid_track(std::string_view value) {
    auto words = words_of(value);
    if (words.size() < 2) return std::nullopt;
    return std::string(words[1]);
}

}  // namespace

std::expected<void, std::string> check_sdp_syntax(std::string_view sdp) {
    auto lines = lines_of(sdp);
    if (lines.empty() || !lines.front().starts_with("v="))
        return parse_error(lines.empty() ? "" : lines.front(), "Expect line: v=");
    bool has_media = false;
    for (auto line : lines) {
        if (line.empty()) continue;
        if (line.size() < 2 || line[1] != '=' || !std::islower(static_cast<unsigned char>(line[0])))
            return parse_error(line, "Invalid SDP line.");
        if (line.starts_with("m=")) {
            auto words = words_of(line.substr(2));
            // The port may carry a count after a slash, so "9/2" is checked as "9". "m=audio 9
            // RTP/AVP 0" has exactly the four words needed.
            if (words.size() < 4 || !is_number(words[1].substr(0, words[1].find('/'))))
                return parse_error(line, "Expects at least 4 fields.");
            has_media = true;
        }
    }
    if (!has_media) return parse_error(lines.front(), "Description has no media section.");
    return {};
}

std::expected<void, std::string> check_candidate_syntax(std::string_view candidate) {
    auto text = candidate;
    if (text.starts_with("a=")) text.remove_prefix(2);
    if (!text.starts_with("candidate:")) return parse_error(candidate, "Expect line: candidate:<candidate-str>");
    auto words = words_of(text.substr(10));
    // foundation component transport priority address port "typ" type
    if (words.size() < 8 || !is_number(words[1]) || !is_number(words[3]) || !is_number(words[5]) || words[6] != "typ")
        return parse_error(candidate, "Invalid candidate");
    return {};
}

// Walks the lines once, filling the newest section. Whether the far side sends is settled only
// when a section ends, because its direction and bundle-only lines can stand anywhere inside it.
std::vector<MediaSection> media_sections(std::string_view sdp) {
    std::vector<MediaSection> sections;
    // Without any direction line SDP means sendrecv, so the default is true.
    bool session_sends = true;
    bool in_media = false;
    bool rejected = false;
    bool bundle_only = false;
    std::optional<bool> own_direction;
    auto close_section = [&] {
        if (!in_media) return;
        auto& section = sections.back();
        // The section's own direction wins over the session's. Port 0 means rejected, except with
        // bundle-only, where the section is still live on the bundled transport.
        section.far_side_sends = own_direction.value_or(session_sends) && (!rejected || bundle_only);
    };
    int index = -1;
    for (auto line : lines_of(sdp)) {
        if (line.starts_with("m=")) {
            close_section();
            ++index;
            auto words = words_of(line.substr(2));
            sections.push_back(MediaSection{index, words.empty() ? "" : std::string(words[0])});
            in_media = true;
            rejected = words.size() > 1 && words[1] == "0";
            bundle_only = false;
            // Cleared for each section; otherwise "a=recvonly" in the first would also silence a
            // second one without a direction.
            own_direction.reset();
            continue;
        }
        if (auto sends = direction_sends(line)) {
            if (in_media)
                own_direction = *sends;
            else
                session_sends = *sends;
            continue;
        }
        if (!in_media) continue;
        auto& section = sections.back();
        if (line == "a=bundle-only")
            bundle_only = true;
        else if (line.starts_with("a=mid:"))
            section.mid = std::string(line.substr(6));
        else if (line.starts_with("a=msid:"))
            section.track_id = msid_track(line.substr(7));
        else if (!section.track_id && line.starts_with("a=ssrc:")) {
            // The older form puts msid inside an ssrc line: "a=ssrc:1 msid:s t" gives "t". It
            // counts only while no track id is known, whereas an "a=msid:" line replaces an
            // earlier one.
            auto at = line.find(" msid:");
            if (at != std::string_view::npos) section.track_id = msid_track(line.substr(at + 6));
        }
    }
    close_section();
    // Dropped only after the walk, so index still counts every m-line: audio, application, video
    // leaves indexes 0 and 2.
    std::erase_if(sections, [](const MediaSection& s) { return s.kind != "audio" && s.kind != "video"; });
    return sections;
}

std::vector<std::optional<std::string>> mids_by_index(std::string_view sdp) {
    std::vector<std::optional<std::string>> mids;
    for (auto line : lines_of(sdp)) {
        if (line.starts_with("m="))
            mids.emplace_back();
        else if (!mids.empty() && line.starts_with("a=mid:"))
            mids.back() = std::string(line.substr(6));
    }
    return mids;
}

}  // namespace plinthwick::calls
