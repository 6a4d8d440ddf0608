#include "terminal/terminal_state.hpp"

#include <signal.h>

#include <exception>
#include <thread>

#include "common/base64.hpp"
#include "common/event_names.hpp"

namespace plinthwick::terminal {

namespace {

const std::string closed_text = "Terminale chiuso";

// How long the exit event waits for the last output, so the page sees a
// shell's final lines before it learns that the shell ended: while the
// output thread keeps taking reads (a flood's tail on a busy machine takes
// a while), up to a second with none, and half a minute in all.
constexpr auto output_idle_limit = std::chrono::seconds(1);
constexpr auto output_drain_limit = std::chrono::seconds(30);

// The output goes to the page as it was read, bytes and not text: the page
// decodes UTF-8 with its own decoder and keeps a character cut between two
// reads until the rest arrives, so the reader never checks or re-encodes text.
// Written by hand: the id is ours and base64 needs no escaping.
std::string output_payload(const std::string& id, std::string_view bytes) {
    return R"({"id":")" + id + R"(","bytes":")" + encode_base64(bytes) + R"("})";
}

}  // namespace

TerminalState::TerminalState(std::shared_ptr<EventSink> sink, TerminalOptions options)
    : sessions_(std::make_shared<Sessions>()), options_(std::move(options)) {
    sessions_->sink = std::move(sink);
}

std::expected<std::string, ipc::CommandError> TerminalState::open(TerminalSize size) {
    const TerminalSize clamped = clamp_size(size);
    auto pty = open_pty(clamped);
    if (!pty) return std::unexpected(ipc::CommandError("Impossibile aprire il terminale: " + pty.error()));

    const ShellCommand command = options_.shell();
    ShellLaunch launch{command.program, command.args,
                       shell_environment({options_.environment(), terminal_path(options_.home, options_.base_path())}),
                       options_.home};
    auto pid = spawn_on_pty(*pty, launch);
    if (!pid) return std::unexpected(ipc::CommandError("Impossibile avviare " + command.program + ": " + pid.error()));

    std::shared_ptr<TerminalSession> session;
    try {
        session = std::make_shared<TerminalSession>(
            std::move(pty->master), *pid,
            TerminalSession::Options{clamped, options_.page_stall_limit, options_.page_scrollback_rows});
    } catch (const std::exception& error) {
        // Without a session nothing could ever end this shell.
        ShellProcess orphan(*pid);
        orphan.signal_group(SIGKILL);
        (void)orphan.wait();
        return std::unexpected(ipc::CommandError(error.what()));
    }
    const std::string id = "term-" + std::to_string(next_id_.fetch_add(1));
    {
        std::lock_guard lock(sessions_->mutex);
        sessions_->by_id.emplace(id, session);
    }
    start_threads(id, session);
    return id;
}

void TerminalState::start_threads(const std::string& id, const std::shared_ptr<TerminalSession>& session) {
    std::thread([session] { session->run_writer(); }).detach();
    std::thread([session] { session->run_reader(); }).detach();
    std::thread([sessions = sessions_, session, id] {
        session->run_output([&](std::string_view bytes) {
            session->output_sent(bytes.size());
            sessions->sink->emit_all_json(events::terminal_data, output_payload(id, bytes));
        });
    }).detach();
    std::thread([sessions = sessions_, session, id] {
        const auto code = session->shell().wait();
        {
            std::lock_guard lock(sessions->mutex);
            if (auto found = sessions->by_id.find(id); found != sessions->by_id.end() && found->second == session) {
                sessions->by_id.erase(found);
            }
        }
        session->stop_writer();
        // The page stops listening at the exit event; what is left goes out unpaced.
        session->release_output();
        session->wait_output_done(output_idle_limit, output_drain_limit);
        sessions->sink->emit_all(events::terminal_exit, Json{{"id", id}, {"code", code ? Json(*code) : Json(nullptr)}});
    }).detach();
}

std::expected<void, ipc::CommandError> TerminalState::write(const std::string& id, std::string data) {
    auto session = sessions_->find(id);
    if (!session) return std::unexpected(ipc::CommandError(closed_text));
    if (auto queued = session->queue_input(std::move(data)); !queued) {
        return std::unexpected(ipc::CommandError(queued.error()));
    }
    return {};
}

void TerminalState::acknowledge(const std::string& id, std::size_t shown) {
    if (auto session = sessions_->find(id)) session->output_shown(shown);
}

std::expected<void, ipc::CommandError> TerminalState::resize(const std::string& id, TerminalSize size) {
    auto session = sessions_->find(id);
    if (!session) return {};
    const TerminalSize clamped = clamp_size(size);
    if (auto resized = resize_pty(session->master(), clamped); !resized) {
        return std::unexpected(ipc::CommandError(resized.error()));
    }
    session->resized(clamped);
    return {};
}

void TerminalState::close(const std::string& id) {
    auto session = sessions_->take(id);
    if (!session) return;
    ShellProcess& shell = session->shell();
    if (auto group = foreground_group(session->master())) shell.signal_other_group(*group, SIGKILL);
    shell.signal_group(SIGHUP);
    // A stopped shell only sees the hang-up once it runs again.
    shell.signal_group(SIGCONT);
    session->hang_up();
    std::thread([shell = session->shared_shell(), grace = options_.kill_grace] {
        if (!shell->wait_reaped_for(grace)) shell->signal_group(SIGKILL);
    }).detach();
}

void TerminalState::close_all() {
    std::map<std::string, std::shared_ptr<TerminalSession>> sessions;
    {
        std::lock_guard lock(sessions_->mutex);
        sessions.swap(sessions_->by_id);
    }
    for (auto& [id, session] : sessions) {
        if (auto group = foreground_group(session->master())) session->shell().signal_other_group(*group, SIGKILL);
        session->shell().signal_group(SIGKILL);
        session->hang_up();
    }
}

std::shared_ptr<TerminalSession> TerminalState::Sessions::take(const std::string& id) {
    std::lock_guard lock(mutex);
    auto found = by_id.find(id);
    if (found == by_id.end()) return nullptr;
    auto session = std::move(found->second);
    by_id.erase(found);
    return session;
}

std::shared_ptr<TerminalSession> TerminalState::Sessions::find(const std::string& id) {
    std::lock_guard lock(mutex);
    auto found = by_id.find(id);
    return found == by_id.end() ? nullptr : found->second;
}

}  // namespace plinthwick::terminal
