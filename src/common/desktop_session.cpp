/*
 * Reads two environment variables, either of which is enough; an empty WAYLAND_DISPLAY counts as
 * unset.
 */
#include "common/desktop_session.hpp"

#include <cstdlib>
#include <string_view>

namespace plinthwick {

bool wayland_session() {
    const char* display = std::getenv("WAYLAND_DISPLAY");
    const char* session = std::getenv("XDG_SESSION_TYPE");
    return (display && *display) || (session && std::string_view(session) == "wayland");
}

}  // namespace plinthwick
