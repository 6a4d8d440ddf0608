/*
 * Asks the user's running sound server for its recording sources and waits for the answer. It
 * drives a private PulseAudio main loop on the calling thread: the state callback requests the
 * list once connected, the source callback collects entries, and either of them or the deadline
 * timer sets the shared Listing's `done`, which ends the loop.
 */
#include "shell/audio_sources.hpp"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <memory>

namespace plinthwick::shell {

namespace {

constexpr pa_usec_t answer_limit = 1'000'000;

struct Listing {
    std::vector<AudioSource> sources;
    bool done = false;
};

void on_source(pa_context*, const pa_source_info* info, int end_of_list, void* data) {
    auto& listing = *static_cast<Listing*>(data);
    // The closing call carries no source. The marker is positive at the end of the list and
    // negative on an error, and both finish the listing.
    if (end_of_list != 0 || !info) {
        listing.done = true;
        return;
    }
    listing.sources.push_back({info->name ? info->name : "", info->monitor_of_sink != PA_INVALID_INDEX});
}

void on_state(pa_context* context, void* data) {
    auto& listing = *static_cast<Listing*>(data);
    switch (pa_context_get_state(context)) {
        case PA_CONTEXT_READY:
            // Releasing the operation drops only this reference; the request continues. If none
            // was created, no source callback will follow, so the wait must end here.
            if (auto operation = pa_context_get_source_info_list(context, on_source, data))
                pa_operation_unref(operation);
            else
                listing.done = true;
            break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            listing.done = true;
            break;
        default:
            break;
    }
}

void on_deadline(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* data) {
    static_cast<Listing*>(data)->done = true;
}

struct MainloopFree {
    void operator()(pa_mainloop* loop) const { pa_mainloop_free(loop); }
};

struct ContextRelease {
    void operator()(pa_context* context) const {
        // Cleared first because disconnecting changes the state and would call on_state. The
        // Listing is declared after the context and is already destroyed by then.
        pa_context_set_state_callback(context, nullptr, nullptr);
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
};

}  // namespace

std::vector<AudioSource> sound_server_sources() {
    std::unique_ptr<pa_mainloop, MainloopFree> loop(pa_mainloop_new());
    if (!loop) return {};
    auto* api = pa_mainloop_get_api(loop.get());
    std::unique_ptr<pa_context, ContextRelease> context(pa_context_new(api, "plinthwick-media-status"));
    if (!context) return {};
    Listing listing;
    pa_context_set_state_callback(context.get(), on_state, &listing);
    if (pa_context_connect(context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return {};
    struct timeval deadline;
    pa_timeval_add(pa_gettimeofday(&deadline), answer_limit);
    auto* timer = api->time_new(api, &deadline, on_deadline, &listing);
    // Each pass blocks until an event arrives, and the timer guarantees one. Sources received
    // before the deadline are still returned.
    while (!listing.done && pa_mainloop_iterate(loop.get(), 1, nullptr) >= 0) {
    }
    // Must be freed while the main loop that owns it still exists.
    api->time_free(timer);
    return listing.sources;
}

bool has_microphone_source(const std::vector<AudioSource>& sources) {
    return std::ranges::any_of(sources, [](const AudioSource& source) { return !source.monitor; });
}

}  // namespace plinthwick::shell
