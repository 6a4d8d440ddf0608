/*
 * Answers questions about a peer from webrtcbin's statistics report: whether its traffic is
 * relayed, whether it has sent media bytes, and what its codecs and streams look like as JSON. The
 * report is walked with each_entry, entries are picked by their type field, and small typed
 * readers fetch the values, falling back to empty text or zero where a field is absent. Links
 * between entries are followed by id text, from a transport to its selected pair and on to that
 * pair's candidates. The report is only read, and nothing is kept between calls.
 */
#include "calls/peer_stats.hpp"

#include <gst/webrtc/webrtc.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>

namespace plinthwick::calls {
namespace {

// Calls `visit` with every statistics object of the report, in order.
void each_entry(const GstStructure* report, const std::function<void(const GstStructure*)>& visit) {
    // A null report visits nothing, so the public functions answer false or an empty array for it.
    if (!report) return;
    auto count = gst_structure_n_fields(report);
    for (int i = 0; i < count; ++i) {
        auto value = gst_structure_get_value(report, gst_structure_nth_field_name(report, i));
        // Fields that hold no nested structure are skipped, so visitors can rely on a valid entry.
        if (value && G_VALUE_HOLDS(value, GST_TYPE_STRUCTURE)) visit(gst_value_get_structure(value));
    }
}

// None when the entry has no such enum field. Comparing an empty optional with a type is false, so
// callers compare the result directly without testing it first.
std::optional<GstWebRTCStatsType> type_of(const GstStructure* entry) {
    GstWebRTCStatsType type{};
    if (!gst_structure_get_enum(entry, "type", GST_TYPE_WEBRTC_STATS_TYPE, reinterpret_cast<gint*>(&type)))
        return std::nullopt;
    return type;
}

// Reads a field as text whether it is stored as a string or as an enum, which gives its nick. Any
// other type, like a missing field, reads as empty.
std::string text_of(const GstStructure* entry, const char* field) {
    auto value = gst_structure_get_value(entry, field);
    if (!value) return {};
    // A string value may hold a null pointer, which std::string cannot be built from.
    if (G_VALUE_HOLDS_STRING(value)) return g_value_get_string(value) ? g_value_get_string(value) : "";
    if (G_VALUE_HOLDS_ENUM(value)) {
        auto enum_value =
            g_enum_get_value(G_ENUM_CLASS(g_type_class_peek(G_VALUE_TYPE(value))), g_value_get_enum(value));
        return enum_value ? enum_value->value_nick : "";
    }
    return {};
}

// GStreamer's getters demand the exact width, so the 64-bit read is tried before the 32-bit one.
// An absent field, or one of another type, counts as 0.
std::uint64_t unsigned_of(const GstStructure* entry, const char* field) {
    guint64 wide = 0;
    if (gst_structure_get_uint64(entry, field, &wide)) return wide;
    guint narrow = 0;
    if (gst_structure_get_uint(entry, field, &narrow)) return narrow;
    return 0;
}

// Loss counts can be negative when duplicates arrive, so signed widths are tried first; a field
// stored unsigned still reads through unsigned_of.
std::int64_t signed_of(const GstStructure* entry, const char* field) {
    gint64 wide = 0;
    if (gst_structure_get_int64(entry, field, &wide)) return wide;
    gint narrow = 0;
    if (gst_structure_get_int(entry, field, &narrow)) return narrow;
    return static_cast<std::int64_t>(unsigned_of(entry, field));
}

Json real_of(const GstStructure* entry, const char* field) {
    gdouble value = 0.0;
    // A failed read leaves the 0.0 in place, so a missing field gives 0.0, while NaN or infinity
    // gives null because JSON has no number for them.
    gst_structure_get_double(entry, field, &value);
    return std::isfinite(value) ? Json(value) : Json(nullptr);
}

bool is_relay(const GstStructure* report, const std::string& candidate_id) {
    bool relay = false;
    each_entry(report, [&](const GstStructure* entry) {
        auto type = type_of(entry);
        bool candidate = type == GST_WEBRTC_STATS_LOCAL_CANDIDATE || type == GST_WEBRTC_STATS_REMOTE_CANDIDATE;
        if (candidate && text_of(entry, "id") == candidate_id && text_of(entry, "candidate-type") == "relay")
            relay = true;
    });
    return relay;
}

}  // namespace

bool stats_use_relay(const GstStructure* report) {
    // Two passes are needed because a pair may stand in the report before the transport that
    // selects it. If a transport names pair "p1" and p1's local candidate "c1" has type relay, the
    // answer is true.
    std::set<std::string> selected;
    each_entry(report, [&](const GstStructure* entry) {
        if (type_of(entry) != GST_WEBRTC_STATS_TRANSPORT) return;
        auto pair = text_of(entry, "selected-candidate-pair-id");
        // An empty id must stay out of the set, or a pair entry without an id would match it.
        if (!pair.empty()) selected.insert(pair);
    });
    bool relayed = false;
    each_entry(report, [&](const GstStructure* entry) {
        // Testing relayed first keeps a later direct pair from overwriting a true result.
        if (relayed || type_of(entry) != GST_WEBRTC_STATS_CANDIDATE_PAIR || !selected.contains(text_of(entry, "id")))
            return;
        relayed = is_relay(report, text_of(entry, "local-candidate-id")) ||
                  is_relay(report, text_of(entry, "remote-candidate-id"));
    });
    return relayed;
}

bool stats_show_bytes_sent(const GstStructure* report) {
    bool sent = false;
    each_entry(report, [&](const GstStructure* entry) {
        if (type_of(entry) == GST_WEBRTC_STATS_OUTBOUND_RTP && unsigned_of(entry, "bytes-sent") > 0) sent = true;
    });
    return sent;
}

// Whether an outbound stream sends: its own flag where the statistics carry
// one, else whether any packet left.
bool sending_of(const GstStructure* entry) {
    gboolean active = FALSE;
    // The getter's result says whether the flag exists, and active holds its value: a present
    // false wins even over a packet count of 500.
    if (gst_structure_get_boolean(entry, "active", &active)) return active;
    return unsigned_of(entry, "packets-sent") > 0;
}

// The reason the encoder holds back, written "None", "Cpu", "Bandwidth" or
// "Other"; "None" where the statistics give none.
std::string limitation_of(const GstStructure* entry) {
    std::string reason = text_of(entry, "quality-limitation-reason");
    if (reason == "cpu") return "Cpu";
    if (reason == "bandwidth") return "Bandwidth";
    if (reason.empty() || reason == "none") return "None";
    return "Other";
}

// Members webrtcbin does not report are written with their zero values.
std::optional<Json> media_stats(const GstStructure* entry) {
    auto type = type_of(entry);
    if (type == GST_WEBRTC_STATS_CODEC)
        return Json{{"type", "codec"}, {"id", text_of(entry, "id")}, {"mimeType", text_of(entry, "mime-type")}};
    // Audio and video share one shape, so an audio entry without frame fields shows width and
    // height as 0.
    if (type == GST_WEBRTC_STATS_INBOUND_RTP)
        return Json{{"type", "inbound"},
                    {"kind", text_of(entry, "kind")},
                    {"mid", text_of(entry, "mid")},
                    {"codecId", text_of(entry, "codec-id")},
                    {"packets", unsigned_of(entry, "packets-received")},
                    {"bytes", unsigned_of(entry, "bytes-received")},
                    {"lost", signed_of(entry, "packets-lost")},
                    {"jitter", real_of(entry, "jitter")},
                    {"frames", unsigned_of(entry, "frames-decoded")},
                    {"width", unsigned_of(entry, "frame-width")},
                    {"height", unsigned_of(entry, "frame-height")},
                    {"samples", unsigned_of(entry, "total-samples-received")},
                    {"audioLevel", real_of(entry, "audio-level")},
                    {"audioEnergy", real_of(entry, "total-audio-energy")},
                    {"concealedSamples", unsigned_of(entry, "concealed-samples")}};
    if (type == GST_WEBRTC_STATS_OUTBOUND_RTP)
        return Json{{"type", "outbound"},
                    {"kind", text_of(entry, "kind")},
                    {"mid", text_of(entry, "mid")},
                    {"codecId", text_of(entry, "codec-id")},
                    {"packets", unsigned_of(entry, "packets-sent")},
                    {"bytes", unsigned_of(entry, "bytes-sent")},
                    {"frames", unsigned_of(entry, "frames-encoded")},
                    {"fps", real_of(entry, "frames-per-second")},
                    {"width", unsigned_of(entry, "frame-width")},
                    {"height", unsigned_of(entry, "frame-height")},
                    {"active", sending_of(entry)},
                    {"encoder", text_of(entry, "encoder-implementation")},
                    {"qualityLimitedBy", limitation_of(entry)}};
    return std::nullopt;
}

Json media_stats_of(const GstStructure* report) {
    // Created as an explicit array so that a report with no listed entries gives [] and not null.
    Json media = Json::array();
    each_entry(report, [&](const GstStructure* entry) {
        if (auto object = media_stats(entry)) media.push_back(std::move(*object));
    });
    return media;
}

}  // namespace plinthwick::calls
