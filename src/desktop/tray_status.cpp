#include "desktop/tray_status.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "desktop/text_labels.hpp"
#include "common/utf8_text.hpp"
#include "ipc/arg_types.hpp"

namespace plinthwick::desktop {

namespace {

constexpr std::array<LabelField, TrayLabels::count> label_fields{{
    {"open", "Apri Plinthwick Office"},
    {"tobbin", "Parla con Tobbin"},
    {"empty", "Nessun progetto in corso"},
    {"more", "+ altri {count}"},
    {"quit", "Esci"},
    {"tooltipBusy", "Plinthwick Office — run in corso"},
    {"projectFallback", "Progetto"},
}};

constexpr std::string_view idle_tooltip = "Plinthwick Office";
constexpr std::size_t shown_projects = 15;
constexpr std::size_t longest_project_label = 48;

std::optional<std::string> read_text(const Json& object, std::string_view key, std::string& into) {
    auto found = object.find(std::string(key));
    if (found == object.end()) return "missing field `" + std::string(key) + "`";
    if (auto error = read_label_text(*found, into)) return "field `" + std::string(key) + "`: " + *error;
    return std::nullopt;
}

Json action(std::string id, std::string text, bool enabled = true) {
    Json item{{"id", std::move(id)}, {"text", std::move(text)}};
    if (!enabled) item["enabled"] = false;
    return item;
}

float pulse_factor(std::size_t k) {
    const float angle = static_cast<float>(k) * 0.125f * std::numbers::pi_v<float> * 2.0f;
    return (std::cos(angle) * 0.5f + 0.5f) * 0.6f + 0.4f;
}

// Distance from (x, y) to the segment from (ax, ay) to (bx, by).
float segment_distance(float x, float y, float ax, float ay, float bx, float by) {
    const float dx = bx - ax, dy = by - ay;
    const float t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(x - (ax + t * dx), y - (ay + t * dy));
}

}  // namespace

std::expected<std::vector<TrayProject>, std::string> read_tray_projects(const Json& value) {
    if (!value.is_array()) return std::unexpected("invalid type: " + ipc::json_kind(value) + ", expected a sequence");
    std::vector<TrayProject> projects;
    projects.reserve(value.size());
    for (const auto& entry : value) {
        if (!entry.is_object()) {
            return std::unexpected("invalid type: " + ipc::json_kind(entry) + ", expected struct TrayProject");
        }
        TrayProject project;
        if (auto error = read_text(entry, "id", project.id)) return std::unexpected(*error);
        if (auto error = read_text(entry, "name", project.name)) return std::unexpected(*error);
        projects.push_back(std::move(project));
    }
    return projects;
}

std::expected<TrayLabels, std::string> read_tray_labels(const Json& value) {
    if (!value.is_object())
        return std::unexpected("invalid type: " + ipc::json_kind(value) + ", expected struct TrayLabels");
    TrayLabels labels;
    for (std::size_t i = 0; i < label_fields.size(); ++i) {
        if (!value.contains(std::string(label_fields[i].key))) continue;
        if (auto error = read_text(value, label_fields[i].key, labels.fields[i])) return std::unexpected(*error);
    }
    return labels;
}

std::string resolve_tray_label(const TrayLabels& labels, std::string_view key) {
    return resolve_label(label_fields, labels.fields, key);
}

std::string tray_project_label(std::string_view name, std::string_view fallback) {
    std::string text = unicode::collapse_unicode_space(name);
    if (text.empty()) text = unicode::trim_unicode_space(fallback);
    if (text.empty()) text = "Progetto";
    if (unicode::count_code_points(text) <= longest_project_label) return text;
    return std::string(unicode::first_code_points(text, longest_project_label - 1)) + "…";
}

std::string tray_more_label(std::string_view template_text, std::size_t hidden) {
    std::string text(unicode::trim_unicode_space(template_text));
    if (text.empty()) text = "+ altri {count}";
    const std::string placeholder = "{count}";
    const std::string count = std::to_string(hidden);
    for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + count.size())) {
        text.replace(at, placeholder.size(), count);
    }
    return text;
}

Json tray_menu_items(const std::vector<TrayProject>& projects, const TrayLabels& labels) {
    const Json separator{{"item", "Separator"}};
    Json items = Json::array({action("tray-open", resolve_tray_label(labels, "open")),
                              action("tray-tobbin", resolve_tray_label(labels, "tobbin")), separator});
    if (projects.empty()) items.push_back(action("tray-empty", resolve_tray_label(labels, "empty"), false));
    const auto fallback = resolve_tray_label(labels, "projectFallback");
    for (std::size_t i = 0; i < projects.size() && i < shown_projects; ++i) {
        items.push_back(action("tray-project:" + projects[i].id, tray_project_label(projects[i].name, fallback)));
    }
    if (projects.size() > shown_projects) {
        items.push_back(action(
            "tray-more", tray_more_label(resolve_tray_label(labels, "more"), projects.size() - shown_projects), false));
    }
    items.push_back(separator);
    items.push_back(action("tray-quit", resolve_tray_label(labels, "quit")));
    return items;
}

std::string tray_tooltip(bool busy, const TrayLabels& labels) {
    return busy ? resolve_tray_label(labels, "tooltipBusy") : std::string(idle_tooltip);
}

std::vector<std::uint8_t> tray_base_icon() {
    constexpr float half_width = 2.75f;  // a thick stroke
    constexpr float softness = 1.0f;     // width of the soft edge
    std::vector<std::uint8_t> rgba(tray_icon_side * tray_icon_side * 4, 0);
    for (int y = 0; y < tray_icon_side; ++y) {
        for (int x = 0; x < tray_icon_side; ++x) {
            const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            const float distance = std::min(segment_distance(px, py, 18.0f, 9.0f, 6.0f, 26.0f),
                                            segment_distance(px, py, 18.0f, 9.0f, 30.0f, 26.0f));
            const float coverage = std::clamp((half_width + softness * 0.5f - distance) / softness, 0.0f, 1.0f);
            rgba[(static_cast<std::size_t>(y) * tray_icon_side + x) * 4 + 3] =
                static_cast<std::uint8_t>(std::lround(coverage * 255.0f));
        }
    }
    return rgba;
}

std::vector<std::uint8_t> pulse_icon_rgba(std::span<const std::uint8_t> rgba, float factor) {
    std::vector<std::uint8_t> frame;
    frame.reserve(rgba.size() - rgba.size() % 4);
    for (std::size_t i = 0; i + 4 <= rgba.size(); i += 4) {
        frame.insert(frame.end(), rgba.begin() + i, rgba.begin() + i + 3);
        const float alpha = std::round(static_cast<float>(rgba[i + 3]) * factor);
        frame.push_back(static_cast<std::uint8_t>(std::clamp(alpha, 0.0f, 255.0f)));
    }
    return frame;
}

std::vector<std::vector<std::uint8_t>> animation_frames(std::span<const std::uint8_t> base) {
    std::vector<std::vector<std::uint8_t>> frames;
    for (std::size_t k = 0; k < 8; ++k) frames.push_back(pulse_icon_rgba(base, pulse_factor(k)));
    return frames;
}

TrayRuntime::TrayRuntime(std::vector<std::vector<std::uint8_t>> frames) : frames_(std::move(frames)) {}

std::optional<TrayChange> TrayRuntime::set_status(bool busy, std::vector<TrayProject> projects,
                                                  const std::optional<TrayLabels>& labels) {
    TrayLabels labels_copy;
    {
        std::lock_guard lock(reported_mutex_);
        const bool unchanged = projects == projects_ && busy == busy_ && (!labels || *labels == labels_);
        if (unchanged) return std::nullopt;
        if (labels) labels_ = *labels;
        projects_ = projects;
        labels_copy = labels_;
    }
    busy_ = busy;
    if (!busy) frame_counter_ = 0;
    return TrayChange{tray_menu_items(projects, labels_copy), tray_tooltip(busy, labels_copy),
                      !busy && !frames_.empty()};
}

std::optional<std::size_t> TrayRuntime::tick() {
    if (!busy_ || frames_.empty()) return std::nullopt;
    return frame_counter_.fetch_add(1) % frames_.size();
}

}  // namespace plinthwick::desktop
