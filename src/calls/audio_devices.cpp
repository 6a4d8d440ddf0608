/*
 * Counts who records and who plays call audio, and mixes received tracks in one GStreamer pipeline
 * that ends in the output element. A lease from acquire() raises one direction's count and lowers
 * it when dropped; the playout count starts and stops the pipeline. play() adds a branch per call,
 * from an appsrc to a mixer pad, and the PlayoutInput it returns takes that branch out again. A
 * playout lease and a track may come in either order, since both build a missing pipeline. One
 * mutex guards the counts and the branches; the buffer count is atomic instead.
 */
#include "calls/audio_devices.hpp"

#include <gst/gst.h>

#include "calls/gst_util.hpp"
#include "common/log.hpp"

namespace plinthwick::calls {
namespace {

// Number of audio inputs the device monitor sees; none when it cannot look.
int count_audio_inputs() {
    auto monitor = gst_device_monitor_new();
    gst_device_monitor_add_filter(monitor, "Audio/Source", nullptr);
    // A monitor that cannot start counts as no inputs, so acquire() then refuses the first
    // recording user with NotFoundError.
    if (!gst_device_monitor_start(monitor)) {
        gst_object_unref(monitor);
        return 0;
    }
    auto devices = gst_device_monitor_get_devices(monitor);
    int count = static_cast<int>(g_list_length(devices));
    // The list and a reference to each device in it belong to the caller; an empty list is null,
    // which both list calls accept.
    g_list_free_full(devices, gst_object_unref);
    gst_device_monitor_stop(monitor);
    gst_object_unref(monitor);
    return count;
}

// Runs on the pipeline's streaming thread for each buffer leaving `played`, so the count is atomic
// and takes no lock.
GstPadProbeReturn count_played(GstPad*, GstPadProbeInfo*, gpointer data) {
    ++*static_cast<std::atomic<std::uint64_t>*>(data);
    return GST_PAD_PROBE_OK;
}

// Echo cancellation on the microphone needs what is played: the probe
// hands it to webrtcdsp.
constexpr const char* kPlayoutDescription =
    "audiomixer name=mix ! audioconvert ! audioresample ! audio/x-raw,rate=48000 ! webrtcechoprobe ! "
    "audioconvert ! audioresample ! identity name=played";

// Both limits of 8 buffers drop the oldest audio when full, so a slow or stopped mix loses sound
// instead of gathering delay and memory.
constexpr const char* kInputDescription =
    "appsrc name=source is-live=true format=time do-timestamp=true max-buffers=8 leaky-type=downstream ! "
    "audioconvert ! audioresample ! queue max-size-buffers=8 leaky=downstream";

}  // namespace

AudioDevices::AudioDevices(std::string output) : output_(std::move(output)) {}

AudioDevices::~AudioDevices() {
    if (!playout_) return;
    // GStreamer elements must be in the NULL state before their last reference goes.
    gst_element_set_state(playout_, GST_STATE_NULL);
    gst_object_unref(playout_);
}

std::expected<void, std::string> AudioDevices::build_playout() {
    if (playout_) return {};
    g_autoptr(GError) error = nullptr;
    auto pipeline = gst_parse_launch(kPlayoutDescription, &error);
    if (!pipeline) return std::unexpected("NotReadableError: native audio device could not start");
    // The output is made by name, never spliced into the description.
    auto output = gst_element_factory_make(output_.c_str(), "output");
    if (!output) {
        gst_object_unref(pipeline);
        return std::unexpected("NotReadableError: native audio device could not start");
    }
    // The bin takes over the new element's floating reference, so `output` needs no unref of its
    // own from here on.
    gst_bin_add(GST_BIN(pipeline), output);
    auto played = gst_bin_get_by_name(GST_BIN(pipeline), "played");
    gst_element_link(played, output);
    auto pad = gst_element_get_static_pad(played, "src");
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, count_played, &buffers_played_, nullptr);
    gst_object_unref(pad);
    gst_object_unref(played);
    mixer_ = gst_bin_get_by_name(GST_BIN(pipeline), "mix");
    gst_object_unref(mixer_);  // the pipeline keeps it
    // Set last: a build that failed earlier leaves `playout_` null, and the next caller tries
    // again from the start.
    playout_ = pipeline;
    return {};
}

std::expected<std::unique_ptr<AudioDevices::PlayoutInput>, std::string> AudioDevices::play(
    const std::shared_ptr<AudioDevices>& self, std::shared_ptr<TrackFeed> feed) {
    std::lock_guard lock(mutex_);
    if (auto built = build_playout(); !built) return std::unexpected(built.error());
    g_autoptr(GError) error = nullptr;
    // TRUE gives the bin a ghost pad for the queue's open end; that is the "src" pad linked below
    // and looked up in remove_input().
    auto branch = gst_parse_bin_from_description(kInputDescription, TRUE, &error);
    if (!branch) return std::unexpected("NotReadableError: native audio device could not start");
    gst_bin_add(GST_BIN(playout_), branch);
    auto branch_pad = gst_element_get_static_pad(branch, "src");
    // Each branch gets a mixer pad of its own. The mixer keeps the pad after the unref below,
    // until remove_input() releases it.
    auto mixer_pad = gst_element_request_pad_simple(mixer_, "sink_%u");
    gst_pad_link(branch_pad, mixer_pad);
    gst_object_unref(mixer_pad);
    gst_object_unref(branch_pad);
    // An element added to a running pipeline does not start by itself. With no playout lease the
    // pipeline is stopped, and the branch stays stopped with it until acquire() starts both.
    gst_element_sync_state_with_parent(branch);
    // Looked up in the branch, not in the whole pipeline, where every branch has an element called
    // "source".
    ElementPtr source(gst_bin_get_by_name(GST_BIN(branch), "source"));
    auto input = std::make_shared<AppSrcInput>(source.get());
    auto subscription = feed->subscribe([input](GstSample* sample) { input->push(sample); });
    return std::make_unique<PlayoutInput>(self, std::move(feed), branch, subscription);
}

void AudioDevices::remove_input(GstElement* branch) {
    std::lock_guard lock(mutex_);
    auto pad = gst_element_get_static_pad(branch, "src");
    // The peer has to be fetched before the removal, which unlinks the branch and can free it. The
    // reference held here keeps the mixer pad valid until it is released.
    auto mixer_pad = gst_pad_get_peer(pad);
    gst_object_unref(pad);
    gst_element_set_state(branch, GST_STATE_NULL);
    gst_bin_remove(GST_BIN(playout_), branch);
    if (mixer_pad) {
        gst_element_release_request_pad(mixer_, mixer_pad);
        gst_object_unref(mixer_pad);
    }
}

AudioDevices::PlayoutInput::PlayoutInput(std::shared_ptr<AudioDevices> devices, std::shared_ptr<TrackFeed> feed,
                                         GstElement* branch, int subscription)
    : devices_(std::move(devices)), feed_(std::move(feed)), branch_(branch), subscription_(subscription) {}

AudioDevices::PlayoutInput::~PlayoutInput() {
    // The feed is told to stop first, so that it has no subscription left for a branch that is
    // being taken apart. `devices_` keeps the pipeline's owner alive until remove_input() has
    // returned.
    feed_->unsubscribe(subscription_);
    devices_->remove_input(branch_);
}

AudioDevices::Lease::~Lease() {
    devices_->release(playout_);
}

// The count rises only after the checks pass, so a refused caller leaves nothing to release.
// `self` must be the pointer that owns this object: the lease holds it and calls release() through
// it.
std::expected<std::unique_ptr<AudioLease>, std::string> AudioDevices::acquire(const std::shared_ptr<AudioDevices>& self,
                                                                              bool playout) {
    std::lock_guard lock(mutex_);
    if (playout) {
        // The first playout user opens the output, the last closes it.
        if (playout_users_ == 0) {
            if (auto built = build_playout(); !built) return std::unexpected(built.error());
            // Without an output device the call goes on; it is just not heard.
            if (gst_element_set_state(playout_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
                log::warn("calls", "the audio output could not start; received audio is not played");
        }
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
    // Only the last playout user stops the pipeline: going from 2 to 1 keeps it playing, from 1 to
    // 0 sets it to NULL. It stays built, with its branches, for the next lease.
    if (playout && users == 0 && playout_) gst_element_set_state(playout_, GST_STATE_NULL);
}

unsigned AudioDevices::recording_users() const {
    std::lock_guard lock(mutex_);
    return recording_users_;
}

// Both counts are read under one lock, so the fields agree: one recording and two playout users
// give 3 owners with both directions enabled.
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
