#include "app/app_config.hpp"

#include "common/product.hpp"
#include "shell/origin.hpp"

namespace plinthwick::app {

shell::WindowConfig main_window_config() {
    shell::WindowConfig config;
    config.label = "main";
    config.url = std::string(shell::app_origin) + "/index.html";
    config.title = std::string(product::name);
    config.width = 1440;
    config.height = 900;
    config.min_width = 700;
    config.min_height = 600;
    config.resizable = true;
    config.decorations = true;
    // The page paints its own background (transparent window, clear web view).
    config.transparent = true;
    config.visible = false;
    config.focus = true;
    return config;
}

}  // namespace plinthwick::app
