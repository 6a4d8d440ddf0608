/*
 * Measures the loudness of a track by feeding its samples into a small GStreamer pipeline and
 * keeping the last result. start() subscribes to the feed; each sample is timestamped and pushed
 * into an appsrc, and `level` posts its measurements to on_level() on the bus. The feed callback,
 * the bus handler and the readers share one State made of atomics, so level() and stalled() never
 * take a lock.
 */
#include "calls/audio_meter.hpp"

#include <algorithm>
#include <cmath>

#include "calls/gst_util.hpp"

namespace plinthwick::calls {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kFreshness = std::chrono::milliseconds(500);
constexpr auto kStallLimit = std::chrono::seconds(5);

// A time point as a plain number, so that it fits an atomic; level() and stalled() turn it back
// with the same clock's duration.
std::int64_t ticks(Clock::time_point at) {
    return at.time_since_epoch().count();
}

}  // namespace

struct AudioMeter::State {
    std::atomic<float> level{0.0f};
    std::atomic<std::int64_t> last_sample = ticks(Clock::now());  // the start until a sample comes
    std::atomic<bool> sampled{false};
};

namespace {

// The loudest channel's RMS of the last interval.
GstBusSyncReply on_level(GstBus*, GstMessage* message, gpointer data) {
    auto& state = *static_cast<AudioMeter::State*>(data);
    auto structure = gst_message_get_structure(message);
    if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_ELEMENT || !structure || !gst_structure_has_name(structure, "level"))
        return GST_BUS_DROP;
    auto rms = gst_structure_get_value(structure, "rms");
    if (!rms || !G_VALUE_HOLDS(rms, G_TYPE_VALUE_ARRAY)) return GST_BUS_DROP;
    // `level` still reports its channels in a GValueArray.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    auto array = static_cast<GValueArray*>(g_value_get_boxed(rms));
    // Without any channel value this stays at minus infinity, which becomes level 0. Channels at
    // -40 and -12 dB give -12, which is level 80.
    double loudest = -INFINITY;
    for (guint i = 0; array && i < array->n_values; ++i)
        loudest = std::max(loudest, g_value_get_double(g_value_array_get_nth(array, i)));
    G_GNUC_END_IGNORE_DEPRECATIONS
    state.level = level_from_db(loudest);
    return GST_BUS_DROP;
}

}  // namespace

float level_from_db(double db) {
    // Infinities and NaN have no place on the scale and count as silence. Otherwise -30 dB gives
    // 50, while -75 dB would give -25 and is clamped to 0.
    if (!std::isfinite(db)) return 0.0f;
    return static_cast<float>(std::clamp((db + 60.0) / 60.0 * 100.0, 0.0, 100.0));
}

std::expected<std::unique_ptr<AudioMeter>, std::string> AudioMeter::start(std::shared_ptr<TrackFeed> feed) {
    g_autoptr(GError) error = nullptr;
    auto pipeline = gst_parse_launch(
        "appsrc name=source is-live=true format=time do-timestamp=true max-buffers=8 leaky-type=downstream ! "
        "audioconvert ! level interval=100000000 post-messages=true ! fakesink sync=false",
        &error);
    if (!pipeline) return std::unexpected("microphone-meter-failed");
    auto state = std::make_shared<State>();
    auto bus = gst_element_get_bus(pipeline);
    // The handler gets a bare pointer, so the state must outlive the pipeline: the meter's
    // destructor ends the pipeline before its members are released.
    gst_bus_set_sync_handler(bus, on_level, state.get(), nullptr);
    gst_object_unref(bus);
    ElementPtr source(gst_bin_get_by_name(GST_BIN(pipeline), "source"));
    auto input = std::make_shared<AppSrcInput>(source.get());
    auto subscription = feed->subscribe([input, state](GstSample* sample) {
        state->last_sample = ticks(Clock::now());
        state->sampled = true;
        input->push(sample);
    });
    // The meter owns the pipeline and the subscription before the start is tried, so a failed
    // start cleans up both through its destructor.
    std::unique_ptr<AudioMeter> meter(new AudioMeter(feed, pipeline, state, subscription));
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        return std::unexpected("microphone-meter-failed");
    return meter;
}

AudioMeter::AudioMeter(std::shared_ptr<TrackFeed> feed, GstElement* pipeline, std::shared_ptr<State> state,
                       int subscription)
    : feed_(std::move(feed)), pipeline_(pipeline), state_(std::move(state)), subscription_(subscription) {}

AudioMeter::~AudioMeter() {
    feed_->unsubscribe(subscription_);
    end_pipeline(pipeline_);
}

float AudioMeter::level() const {
    auto since = Clock::now() - Clock::time_point(Clock::duration(state_->last_sample.load()));
    // The stored level outlives the samples it came from, so age decides: 600 ms after the last
    // sample this gives 0 even if 80 is still stored.
    if (!state_->sampled || since > kFreshness) return 0.0f;
    return state_->level;
}

bool AudioMeter::stalled() const {
    return Clock::now() - Clock::time_point(Clock::duration(state_->last_sample.load())) > kStallLimit;
}

}  // namespace plinthwick::calls
