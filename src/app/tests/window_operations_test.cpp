// Window and application operations that other desktops give meaning to.
#include "desktop_fixture.hpp"

namespace plinthwick::testing {
namespace {

TEST_F(DesktopTest, PlatformSpecificWindowOperationsAnswerOrRefuseClearly) {
    struct Case {
        const char* call;
        // For a call that resolves, this is the value it must give, where nullptr stands for JSON
        // null.
        Json answer;  // a string: the rejection text
        bool rejected;
    };
    const std::vector<Case> cases = {
        {"shell('window.startResizeDragging', {direction: 'SouthEast'})", nullptr, false},
        {"shell('window.startResizeDragging', {direction: 'Up'})", "Direzione di ridimensionamento sconosciuta: Up",
         true},
        {"shell('window.setShadow', {value: false})", nullptr, false},
        {"shell('window.setTitleBarStyle', {style: 'overlay'})", nullptr, false},
        {"shell('window.setTitleBarStyle', {style: 'hidden'})", "Stile della barra del titolo sconosciuto: hidden",
         true},
        {"shell('window.activityName')", "Operazione window.activityName disponibile solo su Android.", true},
        {"shell('window.sceneIdentifier')", "Operazione window.sceneIdentifier disponibile solo su iOS.", true},
        {"shell('app.removeListener', {event: 'back-button', channelId: 3})", nullptr, false},
    };
    for (const auto& [call, answer, rejected] : cases) {
        // The script is a bare call expression because rejection takes it in that form. The
        // resolving branch has to add "return await " itself, or there would be no value to
        // compare.
        auto script = std::string("__PLINTHWICK_SHELL__.") + call;
        if (rejected) {
            EXPECT_EQ(rejection(script), answer) << call;
        } else {
            EXPECT_EQ(eval("return await " + script), answer) << call;
        }
    }
    // The handler is passed as an object holding the channel's id, and registration must resolve
    // to that same id.
    EXPECT_EQ(eval("const channel = __PLINTHWICK_SHELL__.createChannel(() => {});"
                   "return (await __PLINTHWICK_SHELL__.shell('app.registerListener',"
                   " {event: 'back-button', handler: {__plinthwickChannel: channel.id}})) === channel.id"),
              true);
    // rfind with position 0 matches only at the very start, so 0 means the message begins with
    // this prefix. The detail after the colon is left open.
    EXPECT_EQ(rejection("__PLINTHWICK_SHELL__.shell('window.setShadow', {})")
                  .get<std::string>()
                  .rfind("Argomenti non validi per window.setShadow: ", 0),
              0u);
    // The arguments here are well formed, and the main window accepted the same operation above,
    // so the refusal can only concern the calling window.
    open_window("desktop-avatar");
    EXPECT_EQ(rejection("__PLINTHWICK_SHELL__.shell('window.setShadow', {value: true})", "desktop-avatar"),
              "Operazione window.setShadow non consentita per la finestra desktop-avatar.");
}

TEST_F(DesktopTest, EveryOperationOfTheCapabilityTableHasABody) {
    auto unbuilt = app.request({{"op", "unbuilt-operations"}});
    ASSERT_TRUE(unbuilt) << unbuilt.error();
    // Comparing with an empty array, not just its size, makes a failure print the operations that
    // were reported.
    EXPECT_EQ(*unbuilt, Json::array());
}

}  // namespace
}  // namespace plinthwick::testing
