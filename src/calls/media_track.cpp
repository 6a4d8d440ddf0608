/*
 * Ends a track in a fixed order and builds the record the page gets, with both sizes null.
 */
#include "calls/media_track.hpp"

namespace plinthwick::calls {

MediaTrack::~MediaTrack() {
    *stop_flag = true;
    if (feed) feed->set_enabled(false);
    meter.reset();
    preview.reset();
    playout.reset();
    capture.reset();
    lease.reset();
    // Left to the compiler, members would go in reverse order of declaration and this one first,
    // while the capture still ran.
    device_hold.reset();
}

Json track_info(const std::string& id, const std::string& kind) {
    Json info = Json::object();
    info["id"] = id;
    info["kind"] = kind;
    info["width"] = nullptr;
    info["height"] = nullptr;
    return info;
}

}  // namespace plinthwick::calls
