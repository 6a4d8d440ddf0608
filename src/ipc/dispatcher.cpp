#include "ipc/dispatcher.hpp"

#include "common/desktop_session.hpp"

#include <exception>

#include "ipc/arg_reader.hpp"
#include "ipc/errors.hpp"

namespace plinthwick::ipc {

namespace {

constexpr std::size_t shortest_name = 8;
constexpr std::size_t longest_name = 33;

std::shared_ptr<Channel> channel_argument(const CommandSpec& spec, const Invoke& invoke) {
    for (const auto& arg : spec.args) {
        if (!arg.type.is_channel) continue;
        auto id = invoke.args.at(arg.key).at(channel_key).get<std::uint64_t>();
        return invoke.make_channel ? invoke.make_channel(id) : nullptr;
    }
    return nullptr;
}

// Reads the arguments and runs the body. Exceptions never leave a body call:
// a body that throws answers like a failed task.
CommandResult run_command(const Command& command, const Invoke& invoke, std::function<Reply()> take_reply) {
    const auto& spec = command.spec;
    if (auto read = read_arguments(spec, invoke.args); !read) {
        return std::unexpected(CommandError(ErrorCode::invalid_arguments, read.error()));
    }
    if (!command.body) return std::unexpected(CommandError(ErrorCode::not_available, not_available_yet(spec.name)));
    try {
        CommandCall call{invoke.args, invoke.window_label, channel_argument(spec, invoke), std::move(take_reply)};
        return command.body(call);
    } catch (const std::exception& error) {
        return std::unexpected(task_failed(spec.name, error.what()));
    } catch (...) {
        return std::unexpected(task_failed(spec.name, "errore sconosciuto"));
    }
}

// Answers with the body's result unless the body took the reply to answer later.
void run_and_reply(const Command& command, const Invoke& invoke) {
    bool taken = false;
    auto result = run_command(command, invoke, [&] {
        taken = true;
        return invoke.reply;
    });
    if (!taken) invoke.reply(std::move(result));
}

}  // namespace

Dispatcher::Dispatcher(const CommandTable& table, TaskRuntime& runtime) : table_(table), runtime_(runtime) {}

bool Dispatcher::dispatch(Invoke invoke) {
    if (invoke.command.size() < shortest_name || invoke.command.size() > longest_name) return false;
    const Command* command = table_.find(invoke.command);
    if (!command) return false;

    // Only Wayland's portal has a picker of its own; on X11 the page lists the screens and windows.
    if (command->spec.name == "native_screen_uses_system_picker") {
        invoke.reply(Json(wayland_session()));
        return true;
    }
    if (invoke.args.is_null()) invoke.args = Json::object();

    switch (command->spec.mode) {
        case Mode::Sync:
            run_and_reply(*command, invoke);
            break;
        case Mode::Async:
            runtime_.spawn([command, invoke = std::move(invoke)] { run_and_reply(*command, invoke); });
            break;
        case Mode::AsyncBlocking:
            runtime_.spawn_blocking([command, invoke = std::move(invoke)] { run_and_reply(*command, invoke); });
            break;
    }
    return true;
}

}  // namespace plinthwick::ipc
