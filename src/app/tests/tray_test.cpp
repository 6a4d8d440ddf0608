// Tray icons from the page API, through the real window.
#include "desktop_fixture.hpp"

namespace plinthwick::testing {
namespace {

TEST_F(DesktopTest, TrayOperationsAreRefusedUntilBuilt) {
    EXPECT_EQ(rejection("__PLINTHWICK_SHELL__.shell('tray.new')"), "L'operazione tray.new non è ancora disponibile.");
}

}  // namespace
}  // namespace plinthwick::testing
