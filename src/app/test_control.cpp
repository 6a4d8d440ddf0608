#include "app/test_control.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <thread>

#include "app/application.hpp"

namespace plinthwick::app {

namespace {

using Answer = std::function<void(Json)>;

void handle(Application& app, const Json& request, Answer answer) {
    auto& shell = app.shell();
    const auto op = request.value("op", std::string());
    const auto label = request.value("label", std::string("main"));
    if (op == "eval") {
        shell.evaluate(label, request.value("script", std::string()), [answer](std::expected<Json, std::string> r) {
            answer(r ? Json{{"ok", *r}} : Json{{"error", r.error()}});
        });
        return;
    }
    if (op == "windows") {
        Json windows = Json::array();
        for (const auto& name : shell.window_labels()) {
            windows.push_back({{"label", name}, {"visible", shell.is_visible(name)}, {"uri", shell.current_uri(name)}});
        }
        return answer({{"ok", windows}});
    }
    if (op == "close") {
        shell.request_close(label);
        return answer({{"ok", nullptr}});
    }
    if (op == "destroy") {
        shell.destroy(label);
        return answer({{"ok", nullptr}});
    }
    if (op == "emit") {
        shell.emit_all(request.value("event", std::string()), request.value("payload", Json()));
        return answer({{"ok", nullptr}});
    }
    if (op == "menu") {
        app.handle_menu_event(request.value("id", std::string()));
        return answer({{"ok", nullptr}});
    }
    if (op == "trace") {
        if (request.value("enabled", false)) {
            shell.trace_messages(true);
            return answer({{"ok", nullptr}});
        }
        Json times = Json::array();
        for (auto at : shell.take_message_trace()) times.push_back(at.time_since_epoch().count());
        shell.trace_messages(false);
        return answer({{"ok", times}});
    }
    if (op == "quit") {
        app.quit_desktop_app_from_handle();
        return answer({{"ok", nullptr}});
    }
    answer({{"error", "unknown op " + op}});
}

void serve_connection(Application& app, int fd) {
    std::string buffer;
    char chunk[4096];
    while (true) {
        auto newline = buffer.find('\n');
        if (newline == std::string::npos) {
            auto got = ::read(fd, chunk, sizeof chunk);
            if (got <= 0) break;
            buffer.append(chunk, static_cast<std::size_t>(got));
            continue;
        }
        Json request = Json::parse(buffer.substr(0, newline), nullptr, false);
        buffer.erase(0, newline + 1);
        std::promise<Json> answered;
        shell::post_to_main([&app, &answered, request] {
            handle(app, request, [&answered](Json answer) { answered.set_value(std::move(answer)); });
        });
        auto line = answered.get_future().get().dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
        if (::write(fd, line.data(), line.size()) < 0) break;
    }
    ::close(fd);
}

}  // namespace

void start_test_control_if_asked(Application& application) {
    const char* path = std::getenv("PLINTHWICK_TEST_CONTROL");
    if (!path || !*path) return;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (std::strlen(path) >= sizeof address.sun_path) {
        std::fprintf(stderr, "PLINTHWICK_TEST_CONTROL: path too long\n");
        return;
    }
    std::strcpy(address.sun_path, path);
    int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ::unlink(path);
    if (server < 0 || ::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(path, 0600) != 0 || ::listen(server, 8) != 0) {
        std::fprintf(stderr, "PLINTHWICK_TEST_CONTROL: cannot listen on %s\n", path);
        return;
    }
    std::thread([&application, server] {
        while (true) {
            int fd = ::accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            std::thread(serve_connection, std::ref(application), fd).detach();
        }
    }).detach();
}

}  // namespace plinthwick::app
