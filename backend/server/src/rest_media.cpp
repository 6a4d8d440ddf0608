/*
 * Chooses the format of an answer from an Accept header and names its Content-Type. The header is
 * split into media ranges, each parsed into a type, parameters and a q value, and the ranges are
 * tried from the highest q down until one maps to a known kind. The same entry point also reads
 * the target named inside an execution plan's for parameter, since the handler passes that text
 * back through it.
 */
#include "rest_media.hpp"

#include <algorithm>
#include <optional>
#include <set>

namespace plinthwick::backend {
namespace {

std::string_view trim(std::string_view text) {
    auto first = text.find_first_not_of(" \t");
    // Blank input returns here, so the last-character search below is sure to find something.
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string lowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

struct MediaRange {
    std::string type;
    std::vector<std::pair<std::string, std::string>> params;
    double quality = 1.0;
    std::string param(const std::string& name) const {
        for (const auto& [key, value] : params)
            if (key == name) return value;
        return {};
    }
};

// Strips one surrounding pair of double quotes and leaves the inside untouched, backslashes
// included. A lone quote character is shorter than two and stays as it is.
std::string unquoted(std::string_view value) {
    value = trim(value);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    return std::string(value);
}

// Splits on commas outside double quotes (a plan's for="..." may hold one).
std::vector<std::string_view> split_ranges(std::string_view header) {
    std::vector<std::string_view> out;
    bool quoted = false;
    std::size_t start = 0;
    // The loop runs one step past the end so that the last item, which no comma follows, is also
    // emitted. Empty items, as in "a,,b", are dropped.
    for (std::size_t i = 0; i <= header.size(); ++i) {
        if (i < header.size() && header[i] == '"') quoted = !quoted;
        if (i == header.size() || (header[i] == ',' && !quoted)) {
            if (auto item = trim(header.substr(start, i - start)); !item.empty()) out.push_back(item);
            start = i + 1;
        }
    }
    return out;
}

MediaRange parse_range(std::string_view text) {
    MediaRange range;
    std::size_t semicolon = text.find(';');
    // With no semicolon the position is npos, so substr takes the whole text and the parameter
    // loop is skipped.
    range.type = lowered(trim(text.substr(0, semicolon)));
    while (semicolon != std::string_view::npos) {
        std::size_t next = semicolon + 1;
        bool quoted = false;
        // A semicolon inside quotes belongs to the value, so for="text/csv;x=1" stays one
        // parameter.
        while (next < text.size() && (text[next] != ';' || quoted)) {
            if (text[next] == '"') quoted = !quoted;
            ++next;
        }
        std::string_view item = trim(text.substr(semicolon + 1, next - semicolon - 1));
        auto equals = item.find('=');
        // A parameter without an equals sign is ignored. Keys are lowercased, while values keep
        // their case.
        if (equals != std::string_view::npos) {
            std::string key = lowered(trim(item.substr(0, equals)));
            std::string value = unquoted(item.substr(equals + 1));
            if (key == "q") {
                try {
                    range.quality = std::stod(value);
                } catch (...) {
                    // A q that is not a number, or is empty, counts as 0, which makes choose_media
                    // skip the range instead of failing the request.
                    range.quality = 0;
                }
            } else {
                range.params.emplace_back(key, value);
            }
        }
        semicolon = next < text.size() ? next : std::string_view::npos;
    }
    return range;
}

// Reads a list separated by bars and keeps only known names: "Analyze|foo|wal" gives analyze and
// wal. The handler pastes these names straight into the EXPLAIN text, so whatever is added to the
// set becomes SQL.
std::vector<std::string> plan_options(const std::string& text) {
    static const std::set<std::string> known = {"analyze", "verbose", "settings", "buffers", "wal"};
    std::vector<std::string> options;
    std::size_t start = 0;
    while (start <= text.size()) {
        auto end = text.find('|', start);
        if (end == std::string::npos) end = text.size();
        std::string option = lowered(trim(std::string_view(text).substr(start, end - start)));
        if (known.contains(option)) options.push_back(option);
        start = end + 1;
    }
    return options;
}

std::optional<MediaChoice> match(const MediaRange& range) {
    MediaChoice choice;
    choice.strip_nulls = range.param("nulls") == "stripped";
    const std::string& type = range.type;
    if (type == "*/*" || type == "application/*" || type == "application/json" ||
        type == "application/vnd.pgrst.array+json" || type == "application/vnd.pgrst.array") {
        choice.kind = MediaKind::json;
    } else if (type == "application/vnd.pgrst.object+json" || type == "application/vnd.pgrst.object") {
        choice.kind = MediaKind::object;
    } else if (type == "text/csv") {
        choice.kind = MediaKind::csv;
    } else if (type == "application/geo+json") {
        choice.kind = MediaKind::geojson;
    } else if (type == "application/vnd.pgrst.plan" || type == "application/vnd.pgrst.plan+text" ||
               type == "application/vnd.pgrst.plan+json") {
        choice.kind = MediaKind::plan;
        // The bare plan type without a suffix is a text plan.
        choice.plan_json = type.ends_with("+json");
        // Without a for parameter, plan_for keeps its default of application/json.
        if (auto target = range.param("for"); !target.empty()) choice.plan_for = lowered(target);
        choice.plan_options = plan_options(range.param("options"));
    } else {
        return std::nullopt;
    }
    return choice;
}

}  // namespace

std::expected<MediaChoice, RestError> choose_media(std::string_view accept) {
    if (trim(accept).empty()) return MediaChoice{};
    std::vector<MediaRange> ranges;
    for (auto item : split_ranges(accept)) ranges.push_back(parse_range(item));
    // The sort must be stable because equal q values are decided by header order. "text/csv;q=0.5,
    // application/json" tries JSON first, as a missing q counts as 1.
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const MediaRange& a, const MediaRange& b) { return a.quality > b.quality; });
    for (const auto& range : ranges) {
        // A q of 0 means the client refuses that type, so it is passed over even when nothing else
        // matches.
        if (range.quality <= 0) continue;
        if (auto choice = match(range)) return *choice;
    }
    return std::unexpected(pgrst::media_type_unavailable(std::string(trim(accept))));
}

// Null stripping is reported for the array and object kinds only; the choice may carry the flag
// for other kinds, where it does not show here.
std::string media_content_type(const MediaChoice& choice) {
    switch (choice.kind) {
        case MediaKind::json:
            return choice.strip_nulls ? "application/vnd.pgrst.array+json; nulls=stripped; charset=utf-8"
                                      : "application/json; charset=utf-8";
        case MediaKind::object:
            return std::string("application/vnd.pgrst.object+json") + (choice.strip_nulls ? "; nulls=stripped" : "") +
                   "; charset=utf-8";
        case MediaKind::csv:
            return "text/csv; charset=utf-8";
        case MediaKind::geojson:
            return "application/geo+json; charset=utf-8";
        case MediaKind::plan:
            return std::string("application/vnd.pgrst.plan+") + (choice.plan_json ? "json" : "text") + "; for=\"" +
                   choice.plan_for + "\"; charset=utf-8";
    }
    return "application/json; charset=utf-8";
}

}  // namespace plinthwick::backend
