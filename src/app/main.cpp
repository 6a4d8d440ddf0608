#include "app/embedded_assets.hpp"
#include "app/run.hpp"

int main() {
    plinthwick::app::run(plinthwick::app::embedded_assets);
}
