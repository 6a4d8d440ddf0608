#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <expected>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.hpp"

namespace plinthwick::desktop {

// What the tray shows: the projects with running work, their menu, the
// tooltip, and the pulse of the icon while work runs. No GTK here: the shell
// applies what this decides.

struct TrayProject {
    std::string id;
    std::string name;
    bool operator==(const TrayProject&) const = default;
};

// The seven texts the web UI sends in its language; empty means the default.
struct TrayLabels {
    static constexpr std::size_t count = 7;
    std::array<std::string, count> fields;
    bool operator==(const TrayLabels&) const = default;
};

std::expected<std::vector<TrayProject>, std::string> read_tray_projects(const Json& value);
std::expected<TrayLabels, std::string> read_tray_labels(const Json& value);

// The field `key` ("open", "tobbin", "empty", "more", "quit", "tooltipBusy",
// "projectFallback") trimmed, or its default when that leaves nothing.
std::string resolve_tray_label(const TrayLabels& labels, std::string_view key);

// A project's menu text: white space collapsed, the fallback (or "Progetto")
// when nothing is left, cut to 47 characters and "…" beyond 48.
std::string tray_project_label(std::string_view name, std::string_view fallback);
std::string tray_more_label(std::string_view template_text, std::size_t hidden);

// The tray menu as menu items of the shell's page-menu form.
Json tray_menu_items(const std::vector<TrayProject>& projects, const TrayLabels& labels);
std::string tray_tooltip(bool busy, const TrayLabels& labels);

inline constexpr int tray_icon_side = 36;
// The tray icon: black, its alpha drawing a thick upward chevron with soft
// edges; RGBA rows top to bottom.
std::vector<std::uint8_t> tray_base_icon();
// Every pixel's alpha multiplied by `factor` (rounded, clamped); a trailing
// incomplete pixel is dropped.
std::vector<std::uint8_t> pulse_icon_rgba(std::span<const std::uint8_t> rgba, float factor);
// The eight frames of one pulse: full opacity down to 40 % and back.
std::vector<std::vector<std::uint8_t>> animation_frames(std::span<const std::uint8_t> base);

// What the tray must change after a status report.
struct TrayChange {
    Json menu_items;
    std::string tooltip;
    // The pulse stopped: show the first frame again.
    bool show_first_frame = false;
};

// The tray's state between the web UI's reports and the animation ticks.
class TrayRuntime {
public:
    explicit TrayRuntime(std::vector<std::vector<std::uint8_t>> frames);

    // Stores the report; nothing to change when it repeats the last one.
    // Absent labels keep the stored ones.
    std::optional<TrayChange> set_status(bool busy, std::vector<TrayProject> projects,
                                         const std::optional<TrayLabels>& labels);

    // The index of the frame to show at this animation step, while busy.
    std::optional<std::size_t> tick();

    const std::vector<std::vector<std::uint8_t>>& frames() const { return frames_; }
    bool busy() const { return busy_; }

private:
    const std::vector<std::vector<std::uint8_t>> frames_;
    std::atomic<std::size_t> frame_counter_ = 0;
    // The last report's labels and projects, compared and replaced together.
    std::mutex reported_mutex_;
    TrayLabels labels_;
    std::vector<TrayProject> projects_;
    std::atomic<bool> busy_ = false;
};

}  // namespace plinthwick::desktop
