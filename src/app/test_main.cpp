// The entry of the application's test builds: the shipped program plus the
// test control socket the desktop tests drive it through.
#include "app/embedded_assets.hpp"
#include "app/run.hpp"
#include "app/test_control.hpp"

int main(int argc, char** argv) {
    plinthwick::app::run({argv + 1, static_cast<std::size_t>(argc - 1)}, plinthwick::app::embedded_assets,
                         plinthwick::app::start_test_control_if_asked);
}
