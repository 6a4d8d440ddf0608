/*
 * Builds a GStreamer pipeline from a text description that ends in an appsink, and passes what
 * arrives there to a track's feed. Samples come in on the streaming thread: audio is published as
 * it is, while video is first paced and fitted to the current limits. Errors and end of stream
 * come through the bus's sync handler, on the thread that posted them. Both callbacks share one
 * context, which has to outlive the pipeline, so teardown stops the pipeline before the context is
 * freed.
 */
#include "calls/local_capture.hpp"

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

#include <atomic>
#include <string>

#include "calls/gst_util.hpp"
#include "common/log.hpp"

namespace plinthwick::calls {

// Handed to the GStreamer callbacks as a raw pointer, so its address must not change while the
// pipeline runs. Moving the unique_ptr that owns it is fine, since the object itself stays in
// place.
struct LocalCapture::Context {
    std::shared_ptr<TrackFeed> feed;
    std::shared_ptr<CaptureLimitsCell> limits;
    std::function<void()> on_end;
    // Set by whichever comes first, the source's own end or the destructor. It is atomic because
    // those run on different threads.
    std::atomic<bool> ended{false};
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    FramePacer pacer;  // on the streaming thread only
};

namespace {

// Each description names its source element "source", which is how start and aim_screen_capture
// find it again to set properties.
std::string source_description(const SourceSpec& spec) {
    auto limit = " num-buffers=" + std::to_string(spec.buffer_limit);
    auto test_caps = " ! video/x-raw,width=" + std::to_string(spec.width) + ",height=" + std::to_string(spec.height) +
                     ",framerate=" + std::to_string(spec.frame_rate) + "/1";
    const std::string audio_caps = "audio/x-raw,format=S16LE,layout=interleaved,rate=48000,channels=1";
    // Straight to I420, the encoder's form: a frame already at its fitted size goes on as it is.
    const std::string to_video = " ! videoconvert ! video/x-raw,format=I420";
    const std::string to_audio = " ! audioconvert ! audioresample ! " + audio_caps;
    switch (spec.kind) {
        case SourceKind::TestAudio:
            // 480 samples are 10 ms at 48 kHz.
            return "audiotestsrc name=source is-live=true wave=sine samplesperbuffer=480" + limit + to_audio;
        case SourceKind::TestVideo:
            return "videotestsrc name=source is-live=true pattern=smpte" + limit + test_caps + to_video;
        case SourceKind::Microphone:
            // webrtcdsp cancels the echo of what the playout's probe played.
            return "pulsesrc name=source ! audioconvert ! audioresample ! "
                   "audio/x-raw,format=S16LE,rate=48000,channels=1 ! webrtcdsp" +
                   to_audio;
        case SourceKind::Camera:
            // Without chosen caps the camera and videoconvert settle the mode between themselves.
            return "v4l2src name=source" + (spec.camera_caps.empty() ? "" : " ! " + spec.camera_caps) + to_video;
        case SourceKind::Screen:
            return "ximagesrc name=source show-pointer=true use-damage=false" + to_video;
        case SourceKind::PortalScreen:
            return "pipewiresrc name=source always-copy=true" + to_video;
    }
    return {};
}

// An I420 frame at the source's size, paced and fitted to the limits.
void publish_video(LocalCapture::Context& context, GstSample* sample) {
    // Read anew for each frame, which is what lets changed limits apply to a running capture.
    auto limits = context.limits->get();
    // Pacing comes before fitting, so a frame that is dropped costs no scaling.
    if (!context.pacer.admit(std::chrono::steady_clock::now(), limits.frame_rate)) return;
    auto frame = fitted_i420(sample, limits, context.started);
    if (!frame) return;
    context.feed->publish(*frame);
    // fitted_i420 hands back a reference of its own, released here; on_new_sample releases the
    // pulled one.
    gst_sample_unref(*frame);
}

GstFlowReturn on_new_sample(GstAppSink* sink, gpointer data) {
    auto& context = *static_cast<LocalCapture::Context*>(data);
    if (auto sample = gst_app_sink_pull_sample(sink)) {
        if (context.feed->kind() == "video")
            publish_video(context, sample);
        else
            context.feed->publish(sample);
        gst_sample_unref(sample);
    }
    // A dropped or unfitted frame is no error: any other result would stop the stream.
    return GST_FLOW_OK;
}

GstBusSyncReply on_bus_message(GstBus*, GstMessage* message, gpointer data) {
    auto& context = *static_cast<LocalCapture::Context*>(data);
    auto type = GST_MESSAGE_TYPE(message);
    if (type == GST_MESSAGE_ERROR) {
        g_autoptr(GError) error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        log::warn("calls", std::string("a capture source stopped: ") + (error ? error->message : "error"));
    }
    // The message type is tested first, so other messages leave the flag alone. The exchange lets
    // one caller through: an error followed by end of stream calls on_end once.
    if ((type == GST_MESSAGE_EOS || type == GST_MESSAGE_ERROR) && !context.ended.exchange(true)) context.on_end();
    // Messages are dealt with here and not queued, as this code has no loop reading the bus.
    return GST_BUS_DROP;
}

// A window by its id; a screen by its area of the root window.
void aim_screen_capture(GstElement* pipeline, const ScreenSource& target) {
    ElementPtr source(gst_bin_get_by_name(GST_BIN(pipeline), "source"));
    if (target.kind == "window") {
        // g_object_set is variadic and converts nothing, so each value is cast to the exact type
        // of its property.
        g_object_set(source.get(), "xid", static_cast<guint64>(target.id), nullptr);
        return;
    }
    if (target.width <= 0 || target.height <= 0) return;  // the whole root window
    // The end coordinates are inclusive: a screen at x 1920 with width 1920 ends at 3839.
    g_object_set(source.get(), "startx", static_cast<guint>(target.x), "starty", static_cast<guint>(target.y), "endx",
                 static_cast<guint>(target.x + target.width - 1), "endy",
                 static_cast<guint>(target.y + target.height - 1), nullptr);
}

}  // namespace

const char* kind_of(SourceKind kind) {
    return kind == SourceKind::TestAudio || kind == SourceKind::Microphone ? "audio" : "video";
}

std::expected<std::unique_ptr<LocalCapture>, std::string> LocalCapture::start(const SourceSpec& spec,
                                                                              std::shared_ptr<TrackFeed> feed,
                                                                              std::shared_ptr<CaptureLimitsCell> limits,
                                                                              std::function<void()> on_end) {
    g_autoptr(GError) error = nullptr;
    // With sync=false the sink hands samples over as they arrive and does not wait for their clock
    // time.
    auto description = source_description(spec) + " ! appsink name=sink sync=false";
    auto pipeline = gst_parse_launch(description.c_str(), &error);
    if (!pipeline) {
        std::string text = error ? error->message : "the capture pipeline could not be built";
        return std::unexpected("NotReadableError: " + text);
    }
    // The device is set as a property, never spliced into the description.
    if (!spec.device.empty()) {
        ElementPtr source(gst_bin_get_by_name(GST_BIN(pipeline), "source"));
        g_object_set(source.get(), "device", spec.device.c_str(), nullptr);
    }
    if (spec.kind == SourceKind::Screen) aim_screen_capture(pipeline, spec.screen);
    if (spec.kind == SourceKind::PortalScreen) {
        ElementPtr source(gst_bin_get_by_name(GST_BIN(pipeline), "source"));
        g_object_set(source.get(), "fd", spec.pipewire_remote, "path", std::to_string(spec.pipewire_node).c_str(),
                     nullptr);
    }
    auto context = std::make_unique<Context>();
    context->feed = std::move(feed);
    context->limits = std::move(limits);
    context->on_end = std::move(on_end);
    ElementPtr sink(gst_bin_get_by_name(GST_BIN(pipeline), "sink"));
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = on_new_sample;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink.get()), &callbacks, context.get(), nullptr);
    auto bus = gst_element_get_bus(pipeline);
    // Both callbacks are in place before the pipeline plays, so neither the first frame nor an
    // early error is missed. It also means on_end can run before start has returned.
    gst_bus_set_sync_handler(bus, on_bus_message, context.get(), nullptr);
    gst_object_unref(bus);
    // From here the LocalCapture owns the pipeline, so the failure return below also tears it down
    // through the destructor.
    std::unique_ptr<LocalCapture> capture(new LocalCapture(pipeline, std::move(context)));
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        return std::unexpected("NotReadableError: the capture source could not start");
    return capture;
}

LocalCapture::LocalCapture(GstElement* pipeline, std::unique_ptr<Context> context)
    : pipeline_(pipeline), context_(std::move(context)) {}

// The flag goes up first so that a message posted during teardown is not reported as the source's
// own end. The pipeline is ended in the body, while context_ still exists, because members are
// destroyed after it.
LocalCapture::~LocalCapture() {
    context_->ended = true;
    end_pipeline(pipeline_);
}

}  // namespace plinthwick::calls
