#include "calls/audio_devices.hpp"

#include <gst/gst.h>

namespace plinthwick::calls {
namespace {

// Number of audio inputs the device monitor sees; none when it cannot look.
int count_audio_inputs() {
    auto monitor = gst_device_monitor_new();
    gst_device_monitor_add_filter(monitor, "Audio/Source", nullptr);
    if (!gst_device_monitor_start(monitor)) {
        gst_object_unref(monitor);
        return 0;
    }
    auto devices = gst_device_monitor_get_devices(monitor);
    int count = static_cast<int>(g_list_length(devices));
    g_list_free_full(devices, gst_object_unref);
    gst_device_monitor_stop(monitor);
    gst_object_unref(monitor);
    return count;
}

}  // namespace

AudioDevices::Lease::~Lease() {
    devices_->release(playout_);
}

std::expected<std::unique_ptr<AudioLease>, std::string> AudioDevices::acquire(const std::shared_ptr<AudioDevices>& self,
                                                                              bool playout) {
    std::lock_guard lock(mutex_);
    if (playout) {
        ++playout_users_;
    } else {
        if (recording_users_ == 0) {
            if (count_audio_inputs() == 0) return std::unexpected("NotFoundError: no native audio input devices");
        }
        ++recording_users_;
    }
    return std::make_unique<AudioLease>(self, playout);
}

void AudioDevices::release(bool playout) {
    std::lock_guard lock(mutex_);
    auto& users = playout ? playout_users_ : recording_users_;
    if (users > 0) --users;
}

unsigned AudioDevices::recording_users() const {
    std::lock_guard lock(mutex_);
    return recording_users_;
}

Json AudioDevices::diagnostics() const {
    std::lock_guard lock(mutex_);
    // A direction is enabled and initialised exactly while it has users.
    return Json{{"active", recording_users_ + playout_users_ > 0},
                {"owners", recording_users_ + playout_users_},
                {"recordingEnabled", recording_users_ > 0},
                {"recordingInitialized", recording_users_ > 0},
                {"playoutEnabled", playout_users_ > 0},
                {"playoutInitialized", playout_users_ > 0}};
}

unsigned AudioDevices::playout_users() const {
    std::lock_guard lock(mutex_);
    return playout_users_;
}

}  // namespace plinthwick::calls
