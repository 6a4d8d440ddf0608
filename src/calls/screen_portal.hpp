#pragma once

#include <gio/gio.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>

#include "calls/media_track.hpp"
#include "common/fd_io.hpp"

// Screen capture on Wayland: the desktop portal's ScreenCast interface asks
// the user which screen or window to share and hands over a PipeWire stream.
namespace plinthwick::calls {

// One portal session with its chosen stream. The PipeWire remote stays open
// as long as the session; closing the session ends the stream.
class PortalScreenCast {
public:
    // Creates the session, lets the user choose a screen or window and starts
    // the stream. "NotAllowedError" when the user cancels the picker; "portal-
    // unavailable: ..." when the portal cannot be reached or answers wrongly;
    // "AbortError" when `cancel` is set or `limit` passes first.
    static std::expected<std::unique_ptr<PortalScreenCast>, std::string> start(GDBusConnection* bus,
                                                                               const StopFlag& cancel,
                                                                               std::chrono::milliseconds limit);
    ~PortalScreenCast();
    PortalScreenCast(const PortalScreenCast&) = delete;
    PortalScreenCast& operator=(const PortalScreenCast&) = delete;

    int remote() const { return remote_.get(); }
    std::uint32_t node() const { return node_; }

private:
    PortalScreenCast(GDBusConnection* bus, std::string session, Fd remote, std::uint32_t node);

    GDBusConnection* bus_;  // referenced
    std::string session_;
    Fd remote_;
    std::uint32_t node_;
};

}  // namespace plinthwick::calls
