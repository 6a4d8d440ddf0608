#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "shell/audio_sources.hpp"

namespace plinthwick::shell {

// What a page may capture, as the commands name it (codes 0, 1, 2).
enum class MediaKind { microphone = 0, camera = 1, screen = 2 };
std::optional<MediaKind> media_kind_named(std::string_view name);

// The system's answer about a kind of capture, as the web UI reads the codes.
enum class MediaStatus { denied = 0, granted = 1, not_determined = 2, restricted = 3, on_demand = 4 };

// An origin as the web view reports it.
struct WebOrigin {
    std::string protocol;
    std::string host;
    int port = 0;  // 0: none given
};

// Same scheme and host (exact) and the same port, a missing port counting as
// 80 for http, 443 for https and 0 otherwise.
bool is_trusted_origin(const WebOrigin& origin, const WebOrigin& app);

// This computer's answer for a kind. Debian asks no consent for devices: the
// camera is granted when a video node can be opened by this user, the
// microphone as below, denied otherwise. Screen capture is granted on X11; on
// Wayland the desktop portal asks each time ("on demand").
MediaStatus system_media_status(MediaKind kind);

// The microphone is granted where an ALSA capture node in `sound_nodes` can
// be opened, or where the sound server has a source that is not a monitor
// (a USB or Bluetooth headset may exist only there).
MediaStatus microphone_status(const AudioSourceListing& sources, const std::filesystem::path& sound_nodes = "/dev/snd");

// What a capture request through the application left behind, kept in a
// small JSON file ({"PlinthwickWebMicrophoneConsent": true, ...}): a
// microphone or camera granted then is not asked about again by the web view.
// Never cleared by the application. Any thread.
class MediaConsent {
public:
    using StatusSource = std::function<MediaStatus(MediaKind)>;

    MediaConsent(std::filesystem::path file, StatusSource status = system_media_status);

    MediaStatus status(MediaKind kind) const;
    // The status after asking the system (which has no dialog of its own for
    // devices here); a granted microphone or camera is remembered.
    MediaStatus request(MediaKind kind);
    bool consented(MediaKind kind) const;
    // The test builds' stand-in devices answer for the system's.
    void use_status_source(StatusSource status);

private:
    bool flag(const char* key) const;
    void set_flag(const char* key);

    std::filesystem::path file_;
    StatusSource status_;
    mutable std::mutex mutex_;
};

// How the web view answers a page's capture request.
enum class CaptureDecision { allow, deny, ask_user };

// A page's request for the microphone and/or the camera, or the screen.
struct CaptureRequest {
    WebOrigin origin;
    bool audio = false;
    bool video = false;
    bool display = false;
};

CaptureDecision decide_capture(const CaptureRequest& request, const WebOrigin& app, const MediaConsent& consent);

}  // namespace plinthwick::shell
