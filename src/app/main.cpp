/*
 * Passes run the arguments without the program name, and embedded_assets uncalled.
 */
#include "app/embedded_assets.hpp"
#include "app/run.hpp"

int main(int argc, char** argv) {
    plinthwick::app::run({argv + 1, static_cast<std::size_t>(argc - 1)}, plinthwick::app::embedded_assets);
}
