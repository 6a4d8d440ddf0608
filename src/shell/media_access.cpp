/*
 * Answers whether a page may use the microphone, the camera or the screen, by joining what the
 * system reports with consent remembered in a JSON file. The system part looks at device nodes,
 * the sound server and the session type. MediaConsent calls its status source for the current
 * answer and goes to the file on each use, so no flag is cached; one mutex guards the source and
 * the file. decide_capture checks the origin, then the status, then the consent, so a remembered
 * consent does not override a device refused now.
 */
#include "shell/media_access.hpp"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <system_error>

#include "common/desktop_session.hpp"
#include "common/json.hpp"

namespace plinthwick::shell {

namespace fs = std::filesystem;

namespace {

// These are the keys in the stored file: renaming one forgets the consent already given.
constexpr const char* microphone_consent = "PlinthwickWebMicrophoneConsent";
constexpr const char* camera_consent = "PlinthwickWebCameraConsent";
constexpr const char* screen_requested = "PlinthwickScreenPermissionRequested";

int effective_port(const WebOrigin& origin) {
    if (origin.port != 0) return origin.port;
    if (origin.protocol == "http") return 80;
    if (origin.protocol == "https") return 443;
    return 0;
}

// Capture device nodes: some exist, and whether this user may open one.
struct DeviceNodes {
    bool present = false;
    bool usable = false;
};

// A folder that is missing or cannot be read sets error and ends the loop with both flags false.
// One node this user may read and write is enough for usable.
DeviceNodes device_nodes(const fs::path& folder, std::string_view prefix, std::string_view suffix) {
    DeviceNodes nodes;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const auto name = it->path().filename().string();
        if (!name.starts_with(prefix) || !name.ends_with(suffix)) continue;
        nodes.present = true;
        if (::access(it->path().c_str(), R_OK | W_OK) == 0) nodes.usable = true;
    }
    return nodes;
}

const char* consent_key(MediaKind kind) {
    return kind == MediaKind::camera ? camera_consent : microphone_consent;
}

// not_determined and on_demand are no refusal: decide_capture goes on to ask the user for them.
bool refused(MediaStatus status) {
    return status == MediaStatus::denied || status == MediaStatus::restricted;
}

}  // namespace

std::optional<MediaKind> media_kind_named(std::string_view name) {
    if (name == "microphone") return MediaKind::microphone;
    if (name == "camera") return MediaKind::camera;
    if (name == "screen") return MediaKind::screen;
    return std::nullopt;
}

bool is_trusted_origin(const WebOrigin& origin, const WebOrigin& app) {
    return origin.protocol == app.protocol && origin.host == app.host && effective_port(origin) == effective_port(app);
}

MediaStatus system_media_status(MediaKind kind) {
    if (kind == MediaKind::screen) return wayland_session() ? MediaStatus::on_demand : MediaStatus::granted;
    if (kind == MediaKind::microphone) return microphone_status(sound_server_sources);
    return device_nodes("/dev", "video", "").usable ? MediaStatus::granted : MediaStatus::denied;
}

MediaStatus microphone_status(const AudioSourceListing& sources, const fs::path& sound_nodes) {
    // Capture nodes of ALSA end in "c" (pcmC0D0c).
    if (device_nodes(sound_nodes, "pcmC", "c").usable) return MediaStatus::granted;
    return has_microphone_source(sources()) ? MediaStatus::granted : MediaStatus::denied;
}

MediaConsent::MediaConsent(fs::path file, StatusSource status) : file_(std::move(file)), status_(std::move(status)) {}

MediaStatus MediaConsent::status(MediaKind kind) const {
    StatusSource status;
    {
        // The source is copied under the lock and called outside it, so a slow check holds up no
        // other thread and use_status_source can swap it meanwhile.
        std::lock_guard lock(mutex_);
        status = status_;
    }
    return status(kind);
}

void MediaConsent::use_status_source(StatusSource status) {
    std::lock_guard lock(mutex_);
    status_ = std::move(status);
}

MediaStatus MediaConsent::request(MediaKind kind) {
    // The screen request is noted whatever the answer, and before it is known; a microphone or
    // camera leaves a flag only when granted.
    if (kind == MediaKind::screen) set_flag(screen_requested);
    auto answer = status(kind);
    if (kind != MediaKind::screen && answer == MediaStatus::granted) set_flag(consent_key(kind));
    return answer;
}

bool MediaConsent::consented(MediaKind kind) const {
    return kind != MediaKind::screen && flag(consent_key(kind));
}

bool MediaConsent::flag(const char* key) const {
    std::lock_guard lock(mutex_);
    std::ifstream in(file_);
    // Parsed without exceptions: a missing, empty or damaged file gives a value that is no object,
    // which counts as no consent.
    Json flags = Json::parse(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), nullptr, false);
    auto found = flags.is_object() ? flags.find(key) : flags.end();
    return flags.is_object() && found != flags.end() && found->is_boolean() && found->get<bool>();
}

void MediaConsent::set_flag(const char* key) {
    // One lock spans reading, changing and writing, so two requests at once cannot lose each
    // other's flag.
    std::lock_guard lock(mutex_);
    Json flags = Json::object();
    {
        std::ifstream in(file_);
        Json read = Json::parse(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), nullptr, false);
        if (read.is_object()) flags = std::move(read);
    }
    if (flags.value(key, false) == true) return;
    flags[key] = true;
    std::error_code error;
    fs::create_directories(file_.parent_path(), error);
    // Written beside and renamed over, so a crash never leaves half a file.
    auto partial = file_;
    partial += ".partial";
    {
        std::ofstream out(partial, std::ios::trunc);
        out << flags.dump(2) << "\n";
        if (!out) return;
    }
    fs::rename(partial, file_, error);
}

CaptureDecision decide_capture(const CaptureRequest& request, const WebOrigin& app, const MediaConsent& consent) {
    if (!is_trusted_origin(request.origin, app)) return CaptureDecision::deny;
    // The screen: the desktop's own picker (the portal) asks, or X11 needs none.
    if (request.display) return CaptureDecision::allow;
    // A device not asked for counts as granted, so it cannot cause a refusal.
    auto microphone = request.audio ? consent.status(MediaKind::microphone) : MediaStatus::granted;
    auto camera = request.video ? consent.status(MediaKind::camera) : MediaStatus::granted;
    if (refused(microphone) || refused(camera)) return CaptureDecision::deny;
    // For audio alone, the camera is settled at once; a granted microphone still leads to ask_user
    // until its consent has been stored by request.
    auto settled = [&](bool involved, MediaStatus status, MediaKind kind) {
        return !involved || (status == MediaStatus::granted && consent.consented(kind));
    };
    if (!settled(request.audio, microphone, MediaKind::microphone)) return CaptureDecision::ask_user;
    if (!settled(request.video, camera, MediaKind::camera)) return CaptureDecision::ask_user;
    return CaptureDecision::allow;
}

}  // namespace plinthwick::shell
