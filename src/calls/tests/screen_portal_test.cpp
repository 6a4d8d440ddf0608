// The Wayland screen share's conversation with the desktop portal, against a
// portal of the test's own on a private bus: the real portal needs a
// compositor and asks the user.
#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <gst/gst.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "calls/screen_portal.hpp"

namespace plinthwick::calls {
namespace {

constexpr const char* kIntrospection = R"(<node>
  <interface name="org.freedesktop.portal.ScreenCast">
    <method name="CreateSession"><arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method>
    <method name="SelectSources"><arg type="o" direction="in"/><arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method>
    <method name="Start"><arg type="o" direction="in"/><arg type="s" direction="in"/><arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method>
    <method name="OpenPipeWireRemote"><arg type="o" direction="in"/><arg type="a{sv}" direction="in"/><arg type="h" direction="out"/></method>
    <property name="AvailableSourceTypes" type="u" access="read"/>
    <property name="AvailableCursorModes" type="u" access="read"/>
  </interface>
  <interface name="org.freedesktop.portal.Session">
    <method name="Close"/>
  </interface>
</node>)";

constexpr const char* kSession = "/org/freedesktop/portal/desktop/session/test/s1";

// The portal's side: answers each request on the path its token names, as
// xdg-desktop-portal does, with the outcome the test chose.
class FakePortal {
public:
    guint32 start_response = 0;  // 1: the user cancelled the picker
    std::vector<std::string> calls;
    std::vector<std::string> options_seen;

    explicit FakePortal(const std::string& address) : context_(g_main_context_new()) {
        thread_ = std::thread([this, address] { serve(address); });
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return ready; });
    }
    ~FakePortal() {
        g_main_context_invoke(
            context_,
            [](gpointer loop) -> gboolean {
                g_main_loop_quit(static_cast<GMainLoop*>(loop));
                return G_SOURCE_REMOVE;
            },
            loop_);
        thread_.join();
        g_main_context_unref(context_);
    }
    std::vector<std::string> seen() {
        std::lock_guard lock(mutex_);
        return calls;
    }

private:
    void serve(const std::string& address) {
        g_main_context_push_thread_default(context_);
        loop_ = g_main_loop_new(context_, FALSE);
        auto bus = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        auto info = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
        static const GDBusInterfaceVTable vtable{on_call, on_get_property, nullptr, {}};
        g_dbus_connection_register_object(bus, "/org/freedesktop/portal/desktop", info->interfaces[0], &vtable, this,
                                          nullptr, nullptr);
        g_dbus_connection_register_object(bus, kSession, info->interfaces[1], &vtable, this, nullptr, nullptr);
        g_bus_own_name_on_connection(
            bus, "org.freedesktop.portal.Desktop", G_BUS_NAME_OWNER_FLAGS_NONE,
            [](GDBusConnection*, const gchar*, gpointer self) {
                auto& portal = *static_cast<FakePortal*>(self);
                std::lock_guard lock(portal.mutex_);
                portal.ready = true;
                portal.ready_.notify_all();
            },
            nullptr, this, nullptr);
        g_main_loop_run(loop_);
        g_dbus_node_info_unref(info);
        g_object_unref(bus);
        g_main_loop_unref(loop_);
        g_main_context_pop_thread_default(context_);
    }

    static GVariant* on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                                     GError**, gpointer) {
        return g_variant_new_uint32(std::string(name) == "AvailableSourceTypes" ? 3 : 7);
    }

    static void on_call(GDBusConnection* bus, const gchar* sender, const gchar*, const gchar*, const gchar* method,
                        GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
        auto& portal = *static_cast<FakePortal*>(self);
        std::string name = method;
        {
            std::lock_guard lock(portal.mutex_);
            portal.calls.push_back(name);
        }
        if (name == "Close") return g_dbus_method_invocation_return_value(invocation, nullptr);
        GVariant* options = g_variant_get_child_value(parameters, g_variant_n_children(parameters) - 1);
        if (name == "SelectSources") {
            guint32 types = 0, cursor = 0;
            g_variant_lookup(options, "types", "u", &types);
            g_variant_lookup(options, "cursor_mode", "u", &cursor);
            std::lock_guard lock(portal.mutex_);
            portal.options_seen.push_back("types=" + std::to_string(types) + " cursor=" + std::to_string(cursor));
        }
        if (name == "OpenPipeWireRemote") {
            g_variant_unref(options);
            int ends[2];
            EXPECT_EQ(::pipe(ends), 0);
            auto descriptors = g_unix_fd_list_new_from_array(&ends[0], 1);
            ::close(ends[1]);
            g_dbus_method_invocation_return_value_with_unix_fd_list(invocation, g_variant_new("(h)", 0), descriptors);
            g_object_unref(descriptors);
            return;
        }
        const gchar* token = "";
        g_variant_lookup(options, "handle_token", "&s", &token);
        std::string caller = sender + 1;
        for (auto& c : caller)
            if (c == '.') c = '_';
        std::string request = "/org/freedesktop/portal/desktop/request/" + caller + "/" + token;
        g_variant_unref(options);
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", request.c_str()));

        GVariantBuilder results;
        g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
        guint32 response = 0;
        if (name == "CreateSession")
            g_variant_builder_add(&results, "{sv}", "session_handle", g_variant_new_string(kSession));
        if (name == "Start") {
            response = portal.start_response;
            GVariantBuilder streams;
            g_variant_builder_init(&streams, G_VARIANT_TYPE("a(ua{sv})"));
            g_variant_builder_add(&streams, "(u@a{sv})", 42u, g_variant_new("a{sv}", nullptr));
            g_variant_builder_add(&results, "{sv}", "streams", g_variant_builder_end(&streams));
        }
        g_dbus_connection_emit_signal(bus, sender, request.c_str(), "org.freedesktop.portal.Request", "Response",
                                      g_variant_new("(u@a{sv})", response, g_variant_builder_end(&results)), nullptr);
    }

    GMainContext* context_;
    GMainLoop* loop_ = nullptr;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable ready_;
    bool ready = false;
};

class ScreenPortalTest : public ::testing::Test {
protected:
    void SetUp() override {
        bus_daemon_ = g_test_dbus_new(G_TEST_DBUS_NONE);
        g_test_dbus_up(bus_daemon_);
        address_ = g_test_dbus_get_bus_address(bus_daemon_);
        client_ = g_dbus_connection_new_for_address_sync(
            address_.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        ASSERT_NE(client_, nullptr);
    }
    void TearDown() override {
        if (client_) g_object_unref(client_);
        g_test_dbus_down(bus_daemon_);
        g_object_unref(bus_daemon_);
    }
    StopFlag not_cancelled = std::make_shared<std::atomic<bool>>(false);
    GTestDBus* bus_daemon_ = nullptr;
    std::string address_;
    GDBusConnection* client_ = nullptr;
};

bool eventually(const std::function<bool()>& check) {
    for (int i = 0; i < 200 && !check(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return check();
}

TEST_F(ScreenPortalTest, AChosenScreenGivesItsStreamAndTheSessionClosesWithIt) {
    FakePortal portal(address_);
    auto cast = PortalScreenCast::start(client_, not_cancelled, std::chrono::seconds(10));
    ASSERT_TRUE(cast) << cast.error();
    EXPECT_EQ((*cast)->node(), 42u);
    EXPECT_GE((*cast)->remote(), 0);
    EXPECT_EQ(portal.options_seen, std::vector<std::string>{"types=3 cursor=2"})
        << "screens and windows, pointer drawn";
    cast->reset();
    EXPECT_TRUE(eventually([&] { return portal.seen().back() == "Close"; }));
    EXPECT_EQ(portal.seen(),
              (std::vector<std::string>{"CreateSession", "SelectSources", "Start", "OpenPipeWireRemote", "Close"}));
}

TEST_F(ScreenPortalTest, ACancelledPickerIsNotAllowedAndLeavesNoSession) {
    FakePortal portal(address_);
    portal.start_response = 1;
    auto cast = PortalScreenCast::start(client_, not_cancelled, std::chrono::seconds(10));
    ASSERT_FALSE(cast);
    EXPECT_EQ(cast.error(), "NotAllowedError");
    EXPECT_TRUE(eventually([&] { return portal.seen().back() == "Close"; }));
}

TEST_F(ScreenPortalTest, WithoutAPortalTheShareFailsAtOnce) {
    auto cast = PortalScreenCast::start(client_, not_cancelled, std::chrono::seconds(10));
    ASSERT_FALSE(cast);
    EXPECT_TRUE(cast.error().starts_with("portal-unavailable: ")) << cast.error();
}

TEST(ScreenPortalSourceTest, TheStreamSourceIsInstalled) {
    gst_init(nullptr, nullptr);
    GstElement* source = gst_element_factory_make("pipewiresrc", nullptr);
    ASSERT_NE(source, nullptr) << "gstreamer1.0-pipewire is not installed";
    gst_object_unref(source);
}

}  // namespace
}  // namespace plinthwick::calls
