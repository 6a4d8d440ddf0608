// Desktop notifications from the page API, through the real window.
#include "desktop_fixture.hpp"

namespace plinthwick::testing {
namespace {

TEST_F(DesktopTest, NotificationsArePostedOrRefusedClearly) {
    for (const auto* operation : {"notification.requestPermission", "notification.permissionState"}) {
        EXPECT_EQ(eval(std::string("return await __PLINTHWICK_SHELL__.shell('") + operation + "')"), "granted");
    }
    EXPECT_EQ(eval("return await __PLINTHWICK_SHELL__.shell('notification.isPermissionGranted')"), true);
    // without a notification daemon (a bare Xvfb) posting rejects with its reason
    auto posted = eval("try { return await __PLINTHWICK_SHELL__.shell('notification.notify',"
                       " {title: 'Titolo', body: 'Testo'}); } catch (e) { return e; }");
    EXPECT_TRUE(posted.is_null() || posted.get<std::string>().rfind("Notifica non inviata: ", 0) == 0) << posted;
    EXPECT_EQ(rejection("__PLINTHWICK_SHELL__.shell('notification.cancel')"),
              "L'operazione notification.cancel non è ancora disponibile.");
    open_window("desktop-avatar");
    EXPECT_EQ(rejection("__PLINTHWICK_SHELL__.shell('notification.notify', {title: 'x'})", "desktop-avatar"),
              "Operazione notification.notify non consentita per la finestra desktop-avatar.");
}

}  // namespace
}  // namespace plinthwick::testing
