#pragma once

#include <optional>
#include <string>

namespace plinthwick::shell {

// What decides whether the pages' WebGL is drawn by a software rasteriser
// (Mesa's llvmpipe or softpipe). WebKit shows the pages a masked renderer
// name, so the page cannot tell for itself.
struct RenderingEnvironment {
    std::optional<std::string> libgl_always_software;  // LIBGL_ALWAYS_SOFTWARE
    std::optional<std::string> gallium_driver;         // GALLIUM_DRIVER
    bool has_render_node = false;                      // a /dev/dri/renderD* device
};

bool is_software_rendering(const RenderingEnvironment& environment);

RenderingEnvironment current_rendering_environment();

}  // namespace plinthwick::shell
