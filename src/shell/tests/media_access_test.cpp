/*
 * Covers the decision on a page's request for microphone, camera or screen. That decision combines
 * the page's origin, the status the system reports and the consent kept in a JSON file. The
 * fixture replaces the system with a map the tests can change midway and puts the consent file in
 * a temporary folder. The last two tests call the real status functions, steering them through
 * environment variables, a folder of fake device nodes and a made-up list of sound sources.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>

#include "common/json.hpp"
#include "shell/media_access.hpp"

using namespace plinthwick;
using namespace plinthwick::shell;
namespace fs = std::filesystem;

namespace {

const WebOrigin app{"plinthwick", "app", 0};

struct ConsentFixture {
    fs::path dir;
    std::map<MediaKind, MediaStatus> system{{MediaKind::microphone, MediaStatus::granted},
                                            {MediaKind::camera, MediaStatus::granted},
                                            {MediaKind::screen, MediaStatus::granted}};
    MediaConsent consent;

    // `dir` is declared before `consent` because the consent path is built from it. The lambda
    // looks the status up at each call, so a test's later change to `system` takes effect; it
    // holds `this`, so a fixture must stay where it was built.
    ConsentFixture()
        : dir(make_dir()),
          consent(dir / "product" / "media-consent.json", [this](MediaKind kind) { return system[kind]; }) {}
    ~ConsentFixture() { fs::remove_all(dir); }
    static fs::path make_dir() {
        // mkdtemp() writes the final name over the X's, so the pattern has to be a writable array
        // and not a string literal.
        char pattern[] = "/tmp/plinthwick-media-XXXXXX";
        return ::mkdtemp(pattern);
    }
    Json file() const {
        std::ifstream in(dir / "product" / "media-consent.json");
        // With exceptions off, a missing or broken file gives a discarded value, which fails the
        // comparison in the test instead of throwing.
        return Json::parse(in, nullptr, false);
    }
};

}  // namespace

TEST(MediaAccess, TrustsOnlyTheApplicationsOwnOrigin) {
    struct Case {
        WebOrigin origin;
        WebOrigin own;
        bool trusted;
    };
    // Port 0 stands for the scheme's default, so http on 80 equals http on 0 and https on 443
    // equals https on 0, while 5173 differs. The host is compared with its case.
    const Case cases[] = {
        {{"plinthwick", "app", 0}, app, true},
        {{"plinthwick", "App", 0}, app, false},
        {{"https", "app", 0}, app, false},
        {{"plinthwick", "app", 8080}, app, false},
        {{"http", "localhost", 80}, {"http", "localhost", 0}, true},
        {{"https", "localhost", 0}, {"https", "localhost", 443}, true},
        {{"http", "localhost", 5173}, {"http", "localhost", 0}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_trusted_origin(c.origin, c.own), c.trusted)
            << c.origin.protocol << "://" << c.origin.host << ":" << c.origin.port;
    }
}

TEST(MediaAccess, OwnPagesAreAskedUntilARequestThroughTheApplicationGranted) {
    ConsentFixture fixture;
    // The three flags ask for microphone, camera and screen, in that order.
    CaptureRequest microphone{app, true, false, false};
    EXPECT_EQ(decide_capture(microphone, app, fixture.consent), CaptureDecision::ask_user);
    // A request made through the application is what records consent; the same capture that was
    // asked about above is allowed afterwards.
    EXPECT_EQ(fixture.consent.request(MediaKind::microphone), MediaStatus::granted);
    EXPECT_EQ(fixture.file(), (Json{{"PlinthwickWebMicrophoneConsent", true}}));
    EXPECT_EQ(decide_capture(microphone, app, fixture.consent), CaptureDecision::allow);
    // the camera was never requested: both together are still asked about
    EXPECT_EQ(decide_capture({app, true, true, false}, app, fixture.consent), CaptureDecision::ask_user);

    // another origin, or the same host under another scheme, never
    EXPECT_EQ(decide_capture({{"https", "app", 0}, true, false, false}, app, fixture.consent), CaptureDecision::deny);
    EXPECT_EQ(decide_capture({{"https", "example.com", 0}, false, false, true}, app, fixture.consent),
              CaptureDecision::deny);
    // No screen request has been made here, yet the answer is allow: unlike microphone and camera,
    // the screen needs no recorded consent once the system grants it.
    EXPECT_EQ(decide_capture({app, false, false, true}, app, fixture.consent), CaptureDecision::allow);

    // a system refusal holds even for a consented kind
    fixture.system[MediaKind::microphone] = MediaStatus::denied;
    EXPECT_EQ(decide_capture(microphone, app, fixture.consent), CaptureDecision::deny);
    // Consent is recorded first, so the denial below can come from nothing but the system's
    // "restricted".
    EXPECT_EQ(fixture.consent.request(MediaKind::camera), MediaStatus::granted);
    fixture.system[MediaKind::camera] = MediaStatus::restricted;
    EXPECT_EQ(decide_capture({app, false, true, false}, app, fixture.consent), CaptureDecision::deny);
}

TEST(MediaAccess, ScreenRequestsAreRememberedAndRefusalsGiveNoConsent) {
    ConsentFixture fixture;
    fixture.system[MediaKind::camera] = MediaStatus::denied;
    EXPECT_EQ(fixture.consent.request(MediaKind::camera), MediaStatus::denied);
    EXPECT_FALSE(fixture.consent.consented(MediaKind::camera));
    EXPECT_EQ(fixture.consent.request(MediaKind::screen), MediaStatus::granted);
    // The comparison covers the whole file, so it also shows that the refused camera left no
    // entry.
    EXPECT_EQ(fixture.file(), (Json{{"PlinthwickScreenPermissionRequested", true}}));
}

TEST(MediaAccess, ScreenIsOnDemandUnderWaylandAndGrantedOnX11) {
    const char* saved = std::getenv("WAYLAND_DISPLAY");
    const char* session = std::getenv("XDG_SESSION_TYPE");
    // The values are copied because changing the environment may invalidate what getenv()
    // returned; from here on the two pointers only tell whether a variable was set.
    // XDG_SESSION_TYPE is cleared so that WAYLAND_DISPLAY alone decides.
    std::string saved_text = saved ? saved : "", session_text = session ? session : "";
    ::unsetenv("XDG_SESSION_TYPE");
    ::setenv("WAYLAND_DISPLAY", "wayland-0", 1);
    EXPECT_EQ(system_media_status(MediaKind::screen), MediaStatus::on_demand);
    ::unsetenv("WAYLAND_DISPLAY");
    EXPECT_EQ(system_media_status(MediaKind::screen), MediaStatus::granted);
    // The environment belongs to the whole process, so later tests would otherwise see the changed
    // values. A variable that was unset at the start simply stays unset.
    if (saved) ::setenv("WAYLAND_DISPLAY", saved_text.c_str(), 1);
    if (session) ::setenv("XDG_SESSION_TYPE", session_text.c_str(), 1);
}

TEST(MediaAccess, MicrophoneIsGrantedByASoundServerSourceThatIsNoMonitor) {
    // an empty folder stands for a machine without ALSA capture nodes
    ConsentFixture fixture;
    const auto no_nodes = fixture.dir / "snd";
    fs::create_directories(no_nodes);
    struct Case {
        const char* what;
        std::vector<AudioSource> sources;
        MediaStatus expected;
    };
    // The second field marks a monitor, which carries what a sink plays and not what a microphone
    // hears. One source that is no monitor is enough.
    const Case cases[] = {
        {"no sound server", {}, MediaStatus::denied},
        {"only monitors of sinks", {{"alsa_output.pci.analog-stereo.monitor", true}}, MediaStatus::denied},
        {"a headset beside a monitor",
         {{"alsa_output.usb.monitor", true}, {"bluez_input.00_11_22_33_44_55", false}},
         MediaStatus::granted},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(microphone_status([&] { return c.sources; }, no_nodes), c.expected) << c.what;
    }

    // a capture node answers without asking the sound server; a playback node is no microphone
    bool asked = false;
    auto listing = [&] {
        asked = true;
        return std::vector<AudioSource>{};
    };
    // ALSA ends a PCM node's name in "p" for playback and "c" for capture. With just the playback
    // node the sound server still has to be asked, and its empty list means denied.
    std::ofstream(no_nodes / "pcmC0D0p").put('\n');
    EXPECT_EQ(microphone_status(listing, no_nodes), MediaStatus::denied);
    EXPECT_TRUE(asked);
    // The previous call set the flag; without this reset the final check would fail.
    asked = false;
    std::ofstream(no_nodes / "pcmC0D0c").put('\n');
    EXPECT_EQ(microphone_status(listing, no_nodes), MediaStatus::granted);
    EXPECT_FALSE(asked);
}
