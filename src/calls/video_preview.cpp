/*
 * Turns frames of a track feed into JPEG stills through a GStreamer pipeline. The feed calls
 * offer, which drops frames that come too soon or while nobody is watching and pushes the others
 * into appsrc. keep_image takes the encoded result from appsink and stores it under image_mutex,
 * and image() copies it out. image() also renews looked_at, without which offer stops passing
 * frames on. The feed's callback and the sink's both work on one State, which has to outlive them.
 */
#include "calls/video_preview.hpp"

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

#include <atomic>
#include <mutex>

#include "calls/capture_limits.hpp"
#include "calls/gst_util.hpp"

namespace plinthwick::calls {

namespace {

using Clock = std::chrono::steady_clock;
// Lets through at most about 15 frames a second.
constexpr auto kSpacing = std::chrono::milliseconds(66);
// A preview nobody asked for in this long converts nothing.
constexpr auto kUnwatched = std::chrono::seconds(2);
constexpr CaptureLimits kBoundingBox{3840, 2160, 60};

// A plain integer fits in a std::atomic; offer rebuilds the time point from it.
std::int64_t ticks(Clock::time_point at) {
    return at.time_since_epoch().count();
}

}  // namespace

struct VideoPreview::State {
    std::mutex image_mutex;
    std::vector<std::uint8_t> image;
    // Starting at the present lets frames through for the first two seconds, before anyone has
    // called image().
    std::atomic<std::int64_t> looked_at = ticks(Clock::now());
    // On the feed's publishing thread only.
    Clock::time_point accepted = Clock::now() - std::chrono::seconds(1);
    // The size last set on size_filter, kept so that offer replaces the caps only when it changes.
    FrameSize size;
    GstElement* size_filter = nullptr;  // owned by the pipeline
    std::unique_ptr<AppSrcInput> input;

    void offer(GstSample* sample);
};

namespace {

GstFlowReturn keep_image(GstAppSink* sink, gpointer data) {
    auto& state = *static_cast<VideoPreview::State*>(data);
    auto sample = gst_app_sink_pull_sample(sink);
    // appsink gives null at the end of the stream or once stopped, which is no error here.
    if (!sample) return GST_FLOW_OK;
    GstMapInfo map;
    auto buffer = gst_sample_get_buffer(sample);
    if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        // Copied because the mapped bytes may not be used after the unmap. The copy is made before
        // the lock, and the swapped-out image is freed after it is released, so image() waits only
        // for a swap.
        std::vector<std::uint8_t> image(map.data, map.data + map.size);
        gst_buffer_unmap(buffer, &map);
        std::lock_guard lock(state.image_mutex);
        state.image.swap(image);
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

}  // namespace

void VideoPreview::State::offer(GstSample* sample) {
    auto now = Clock::now();
    if (now - Clock::time_point(Clock::duration(looked_at.load())) > kUnwatched) return;
    if (now - accepted < kSpacing) return;
    // Set before the caps are read, so a frame with unusable caps still uses up its 66 ms.
    accepted = now;
    GstVideoInfo info;
    if (!gst_video_info_from_caps(&info, gst_sample_get_caps(sample))) return;
    auto fitted = fitted_size(GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info), kBoundingBox);
    if (fitted != size) {
        size = fitted;
        // The engine's raw video is I420, which the JPEG encoder takes as it
        // is: a frame inside the box is neither converted nor scaled.
        auto caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "I420", "width", G_TYPE_INT,
                                        static_cast<gint>(size.width), "height", G_TYPE_INT,
                                        static_cast<gint>(size.height), nullptr);
        g_object_set(size_filter, "caps", caps, nullptr);
        // The filter holds its own reference by now; this drops the local one.
        gst_caps_unref(caps);
    }
    input->push(sample);
}

std::expected<std::unique_ptr<VideoPreview>, std::string> VideoPreview::start(std::shared_ptr<TrackFeed> feed) {
    g_autoptr(GError) error = nullptr;
    // Each stage holds one buffer and drops the older one when full, so a slow encoder skips
    // frames instead of falling behind.
    auto pipeline = gst_parse_launch(
        "appsrc name=source is-live=true format=time do-timestamp=true max-buffers=1 leaky-type=downstream ! "
        "queue max-size-buffers=1 leaky=downstream ! videoscale ! videoconvert ! capsfilter name=size ! "
        "jpegenc quality=85 ! appsink name=sink sync=false max-buffers=1 drop=true",
        &error);
    if (!pipeline) return std::unexpected(std::string("preview-unavailable: ") + (error ? error->message : ""));
    auto state = std::make_shared<State>();
    ElementPtr source(gst_bin_get_by_name(GST_BIN(pipeline), "source"));
    ElementPtr filter(gst_bin_get_by_name(GST_BIN(pipeline), "size"));
    ElementPtr sink(gst_bin_get_by_name(GST_BIN(pipeline), "sink"));
    state->size_filter = filter.get();
    state->input = std::make_unique<AppSrcInput>(source.get());
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = keep_image;
    // The sink gets a bare pointer that keeps nothing alive, so the pipeline has to end before the
    // last shared_ptr to the State goes.
    gst_app_sink_set_callbacks(GST_APP_SINK(sink.get()), &callbacks, state.get(), nullptr);
    auto subscription = feed->subscribe([state](GstSample* sample) { state->offer(sample); });
    // Built before the pipeline starts, so that on a failed start its destructor unsubscribes and
    // ends the pipeline.
    std::unique_ptr<VideoPreview> preview(new VideoPreview(feed, pipeline, state, subscription));
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        return std::unexpected("preview-unavailable: the preview could not start");
    return preview;
}

VideoPreview::VideoPreview(std::shared_ptr<TrackFeed> feed, GstElement* pipeline, std::shared_ptr<State> state,
                           int subscription)
    : feed_(std::move(feed)), pipeline_(pipeline), state_(std::move(state)), subscription_(subscription) {}

// The feed is cut off first, then the pipeline ends while state_ still exists, since members are
// destroyed only after this body.
VideoPreview::~VideoPreview() {
    feed_->unsubscribe(subscription_);
    end_pipeline(pipeline_);
}

// After a pause of over two seconds the first call returns the image from before it, as that call
// is what lets new frames through.
std::vector<std::uint8_t> VideoPreview::image() {
    state_->looked_at = ticks(Clock::now());
    std::lock_guard lock(state_->image_mutex);
    return state_->image;
}

}  // namespace plinthwick::calls
