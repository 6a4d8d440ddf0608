/*
 * Judges whether drawing falls to the processor, from two Mesa variables and the presence of a DRM
 * render node. current_rendering_environment() collects the facts from the process and /dev/dri;
 * is_software_rendering() works on the values it is given, so tests can pass made-up ones.
 */
#include "shell/software_rendering.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace plinthwick::shell {

namespace {

std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

bool is_set_true(const std::optional<std::string>& value) {
    return value && !value->empty() && *value != "0" && *value != "false";
}

bool has_render_node() {
    std::error_code error;
    // The error_code overloads keep a missing or unreadable /dev/dri from throwing: the loop ends
    // and the answer is false.
    for (std::filesystem::directory_iterator entry("/dev/dri", error), end; !error && entry != end;
         entry.increment(error)) {
        if (entry->path().filename().string().starts_with("renderD")) return true;
    }
    return false;
}

}  // namespace

bool is_software_rendering(const RenderingEnvironment& environment) {
    if (is_set_true(environment.libgl_always_software)) return true;
    // A driver not listed here, such as radeonsi, settles nothing; the render node then decides.
    if (auto driver = environment.gallium_driver) {
        for (auto software : {"llvmpipe", "softpipe", "swrast"})
            if (*driver == software) return true;
    }
    // Without a render node Mesa has no device to draw with but the processor.
    return !environment.has_render_node;
}

RenderingEnvironment current_rendering_environment() {
    return {variable("LIBGL_ALWAYS_SOFTWARE"), variable("GALLIUM_DRIVER"), has_render_node()};
}

}  // namespace plinthwick::shell
