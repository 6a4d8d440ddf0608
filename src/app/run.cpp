#include "app/run.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "app/app_config.hpp"
#include "app/application.hpp"
#include "common/app_paths.hpp"
#include "shell/origin.hpp"
#include "shell/single_instance.hpp"

namespace plinthwick::app {

namespace {

[[noreturn]] void fatal(const std::string& message) {
    std::fprintf(stderr, "fatal: %s\n", message.c_str());
    std::fflush(stderr);
    std::exit(1);
}

constexpr std::size_t context_stack_size = 8 * 1024 * 1024;

struct ContextJob {
    std::span<const shell::EmbeddedAsset> (*assets)();
    std::optional<AppContext> context;
    bool failed = false;
};

// The context (configuration and the asset index) is large; it is built on a
// thread with a stack of its own so it cannot overflow the main one.
AppContext produce_context(std::span<const shell::EmbeddedAsset> (*assets)()) {
    ContextJob job{assets, std::nullopt};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, context_stack_size);
    pthread_t thread;
    auto body = [](void* data) -> void* {
        auto& job = *static_cast<ContextJob*>(data);
        pthread_setname_np(pthread_self(), "app-context");
        try {
            job.context.emplace(AppContext{main_window_config(), shell::AssetTable(job.assets())});
        } catch (...) {
            job.failed = true;
        }
        return nullptr;
    };
    if (pthread_create(&thread, &attributes, body, &job) != 0) {
        fatal("could not create a thread with an 8 MiB stack for the application context");
    }
    pthread_attr_destroy(&attributes);
    pthread_join(thread, nullptr);
    if (job.failed || !job.context) {
        std::fprintf(stderr, "the generated application context panicked during creation\n");
        std::exit(101);
    }
    return std::move(*job.context);
}

// The link of the application's own scheme the launch was asked to open
// (the desktop entry passes it as the only argument), or empty.
std::string launch_link(std::span<char*> args) {
    for (const char* arg : args) {
        if (arg && shell::app_link_path(arg)) return arg;
    }
    return {};
}

// 2. A later launch hands over to the running instance, with its link, and ends here.
shell::SingleInstance guard_single_instance(const std::string& link) {
    auto dir = shell::SingleInstance::default_dir();
    if (!dir) fatal(dir.error());
    auto instance = shell::SingleInstance::acquire(*dir, link);
    if (!instance) fatal("single instance: " + instance.error());
    if (instance->role() == shell::SingleInstance::Role::HandedOver) std::exit(0);
    return std::move(*instance);
}

}  // namespace

void run(std::span<char*> args, std::span<const shell::EmbeddedAsset> (*assets)(), void (*started)(Application&)) {
    // 1. Shell defaults: X11, so window placement and always-on-top work.
    gdk_set_allowed_backends("x11");
    const std::string link = launch_link(args);
    auto instance = guard_single_instance(link);
    // 3. The folder dialog is the shell's FolderDialog, handed to
    // pick_directory when the application binds its commands. 4. The
    // notification facility is not built yet. 5. The managed state (agent
    // host slots, call engine; terminals once they exist) is registered by the
    // Application as it is built, before any command can run.
    auto paths = resolve_app_paths();
    if (!paths) fatal(paths.error());

    // 7. The generated context.
    // Process-lifetime state: never destroyed, so that exiting never waits for
    // a task still blocked inside a command.
    static AppContext& context = *new AppContext(produce_context(assets));
    // Started by a link: the main window's first page is the link's.
    if (auto path = shell::app_link_path(link)) context.main_window.url = shell::app_url_for_path(*path);

    // 8. Build the application.
    if (!gtk_init_check(nullptr, nullptr)) {
        fatal("error while building Plinthwick Office: cannot open the display");
    }
    static Application& application = *new Application(*paths, context);

    g_unix_fd_add(
        instance.listen_fd(), G_IO_IN,
        +[](gint, GIOCondition, gpointer data) -> gboolean {
            static_cast<shell::SingleInstance*>(data)->serve_one(
                [](const std::string& link) { application.open_app_link(link); });
            return G_SOURCE_CONTINUE;
        },
        &instance);
    // A request to end the process quits as the tray's Quit does, so the
    // agent hosts' process groups go with it.
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        g_unix_signal_add(
            signal,
            +[](gpointer) -> gboolean {
                application.quit_desktop_app_from_handle();
                return G_SOURCE_REMOVE;
            },
            nullptr);
    }
    if (started) started(application);

    // 6. The setup hook runs when the loop starts.
    g_idle_add(
        +[](gpointer) -> gboolean {
            if (auto done = application.setup(); !done) fatal("setup failed: " + done.error());
            return G_SOURCE_REMOVE;
        },
        nullptr);

    // 9. The run loop; it ends with quit.
    gtk_main();
    application.exiting();
    std::fflush(nullptr);
    std::exit(0);
}

}  // namespace plinthwick::app
