#pragma once

namespace plinthwick::app {

class Application;

// In the test builds only. With PLINTHWICK_TEST_CONTROL=<socket path> set,
// in a folder of this user's that no one else may enter, listens there for the
// desktop tests and benchmarks: one JSON request per line, one JSON answer
// per line ({"ok": value} or {"error": text}). Requests:
//   {"op":"eval","label":L,"script":S}  S is the body of an async function in the page
//   {"op":"windows"}                    [{label, visible, uri}]
//   {"op":"close","label":L}            a close request, as the window's close button
//   {"op":"destroy","label":L}
//   {"op":"emit","event":E,"payload":P} a native event to every window
//   {"op":"menu","id":I}                a click on an application menu item
//   {"op":"trace","enabled":B}          start, or stop and answer the page message arrival times (ns)
//   {"op":"dialogs"}                    [{kind: "message" | "chooser", title}] of the visible dialogs
//   {"op":"answer-dialog","title":T,"response":R,"path":P}
//                                       answers the dialog titled T as a user would: R is "accept",
//                                       "cancel", "ok", "yes" or "no"; a chooser first gets P as its choice
//   {"op":"press-keys","label":L,"accelerator":A}
//                                       A ("<Control>r") to the window's key bindings; whether one took it
//   {"op":"menu-bar","label":L}         the entries of the window's menu bar, or null
//   {"op":"menu-bar-click","label":L,"text":T}
//                                       a click on the item of the window's menu bar labelled T
//   {"op":"tray-menu","id":I}           a click on an item of the application's tray menu
//   {"op":"pointer","x":X,"y":Y,"button":B}
//                                       moves the X pointer to screen point (X, Y) when given, then
//                                       presses ("down") or releases ("up") its primary button when given
//   {"op":"tray"}                       {tooltip, items, frame, menuBuilds} of the application's tray
//   {"op":"unbuilt-operations"}         names of the capability table's operations without a body
//   {"op":"quit"}
// Without the variable nothing listens. PLINTHWICK_TEST_MOCK_CAPTURE=1 gives
// the windows WebKit's stand-in camera and microphone.
void start_test_control_if_asked(Application& application);

}  // namespace plinthwick::app
