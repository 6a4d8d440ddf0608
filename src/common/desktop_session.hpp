#pragma once

// Whether the desktop session is Wayland's. The windows still run through
// XWayland there, but the screen can only be captured through the desktop
// portal, and only once the user picks it.
namespace plinthwick {

bool wayland_session();

}  // namespace plinthwick
