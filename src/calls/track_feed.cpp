/*
 * Passes a track's samples to its subscribers, swapping each for a blank copy while the track is
 * disabled. One lock covers the subscriber list and the calls made from publish(), so
 * unsubscribe() waits for a running consumer, and a consumer must not subscribe or unsubscribe
 * from inside its own call. A sample is counted even with no subscribers.
 */
#include "calls/track_feed.hpp"

#include <gst/video/video.h>

#include <cstring>

namespace plinthwick::calls {
namespace {

// A copy of the sample whose picture is black or whose audio is silent.
GstSample* blanked(GstSample* sample) {
    auto caps = gst_sample_get_caps(sample);
    auto source = gst_sample_get_buffer(sample);
    if (!caps || !source) return gst_sample_ref(sample);
    auto buffer = gst_buffer_new_allocate(nullptr, gst_buffer_get_size(source), nullptr);
    // Keeps the timing and flags, so consumers see an unbroken timeline across a mute.
    gst_buffer_copy_into(buffer, source, GST_BUFFER_COPY_METADATA, 0, -1);
    GstMapInfo map;
    gst_buffer_map(buffer, &map, GST_MAP_WRITE);
    std::memset(map.data, 0, map.size);
    gst_buffer_unmap(buffer, &map);
    GstVideoInfo info;
    if (gst_video_info_from_caps(&info, caps)) {
        GstVideoFrame frame;
        if (gst_video_frame_map(&frame, &info, buffer, GST_MAP_WRITE)) {
            // Zero is black only for RGB; the engine's raw video is I420.
            if (GST_VIDEO_INFO_IS_YUV(&info)) {
                for (guint plane = 0; plane < GST_VIDEO_FRAME_N_PLANES(&frame); ++plane) {
                    auto data = static_cast<guint8*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, plane));
                    auto size =
                        GST_VIDEO_FRAME_PLANE_STRIDE(&frame, plane) * GST_VIDEO_FRAME_COMP_HEIGHT(&frame, plane);
                    // Black in limited-range YUV is 16 for luma and 128 for both chroma planes;
                    // zeros there would show green.
                    std::memset(data, plane == 0 ? 16 : 128, static_cast<std::size_t>(size));
                }
            }
            gst_video_frame_unmap(&frame);
        }
    }
    auto copy = gst_sample_new(buffer, caps, gst_sample_get_segment(sample), nullptr);
    gst_buffer_unref(buffer);
    return copy;
}

}  // namespace

int TrackFeed::subscribe(Consumer consumer) {
    std::lock_guard lock(mutex_);
    auto id = next_id_++;
    consumers_.emplace(id, std::move(consumer));
    return id;
}

void TrackFeed::unsubscribe(int id) {
    std::lock_guard lock(mutex_);
    consumers_.erase(id);
}

void TrackFeed::publish(GstSample* sample) {
    // Both branches give a reference owned here and dropped by the unref below; a consumer that
    // keeps the sample must take its own.
    GstSample* out = enabled_ ? gst_sample_ref(sample) : blanked(sample);
    {
        std::lock_guard lock(mutex_);
        for (auto& [id, consumer] : consumers_) consumer(out);
    }
    ++published_;
    gst_sample_unref(out);
}

}  // namespace plinthwick::calls
