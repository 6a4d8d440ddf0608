/*
 * Runs one agent host process and pairs its replies with the requests waiting for them. A sender
 * has to be in PendingTable before its request goes out through write_line, or a quick reply would
 * find no waiter and be dropped. A reader thread passes the host's output lines to
 * route_host_line, which answers the waiter or relays an event to the sink, while a second thread
 * collects the error output in the log. When the output ends, the remaining waiters are failed
 * with the tail of that log.
 */
#include "agent/pi_host.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "common/event_names.hpp"
#include "common/fd_io.hpp"
#include "common/utf8_text.hpp"

namespace plinthwick::agent {

using namespace std::chrono_literals;

std::expected<void, std::string> PendingTable::add(const std::string& id, ReplyChannel::Sender sender) {
    std::lock_guard lock(mutex_);
    // After close_all no reader is left to answer, so a late request is refused with the same text
    // instead of waiting for good.
    if (closed_) return std::unexpected(closed_text_);
    waiting_[id] = std::move(sender);
    return {};
}

void PendingTable::answer(const std::string& id, Reply reply) {
    ReplyChannel::Sender sender;
    {
        std::lock_guard lock(mutex_);
        auto found = waiting_.find(id);
        // An id that was forgotten, already answered or never added is ignored.
        if (found == waiting_.end()) return;
        sender = std::move(found->second);
        waiting_.erase(found);
    }
    // Sent after the lock is released, so whatever the receiver does in turn can use the table
    // again.
    sender.send(std::move(reply));
}

void PendingTable::forget(const std::string& id) {
    std::lock_guard lock(mutex_);
    waiting_.erase(id);
}

void PendingTable::close_all(const std::string& text) {
    std::unordered_map<std::string, ReplyChannel::Sender> failed;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        closed_text_ = text;
        // Emptied in the same locked step that sets closed_, so no request can slip in between and
        // stay unanswered.
        failed.swap(waiting_);
    }
    for (auto& [id, sender] : failed) sender.send(std::unexpected(ipc::CommandError(ipc::ErrorCode::transport, text)));
}

void SinkRelay::emit_all(std::string_view event, const Json& payload) {
    std::lock_guard lock(mutex_);
    if (sink_ != nullptr) sink_->emit_all(event, payload);
}

// emit_all holds the same lock while it calls the sink, so this waits for a call running on
// another thread, and later events are dropped.
void SinkRelay::detach() {
    std::lock_guard lock(mutex_);
    sink_ = nullptr;
}

void route_host_line(std::string_view raw, PendingTable& pending, SinkRelay& relay) {
    std::string text = unicode::trim_ascii_space(unicode::replace_invalid_utf8(raw));
    Json message = Json::parse(text, nullptr, false);
    if (message.is_discarded() || !message.is_object()) return;
    auto type = message.find("type");
    if (type == message.end() || !type->is_string()) return;
    if (*type == "event") {
        auto payload = message.find("payload");
        relay.emit_all(events::pi_event, payload == message.end() ? Json(nullptr) : *payload);
        return;
    }
    if (*type != "response") return;
    auto id = message.find("id");
    std::string request_id = id != message.end() && id->is_string() ? id->get<std::string>() : "";
    auto success = message.find("success");
    // A failure needs an explicit false; {"type":"response","id":"7","result":1}, with no success
    // field, resolves request 7 with 1.
    if (success != message.end() && success->is_boolean() && !success->get<bool>()) {
        auto error = message.find("error");
        std::string reason = error != message.end() && error->is_string() ? error->get<std::string>()
                                                                          : std::string{"Errore dell\u2019agente"};
        pending.answer(request_id, std::unexpected(reason));
        return;
    }
    auto result = message.find("result");
    pending.answer(request_id, result == message.end() ? Json(nullptr) : *result);
}

namespace {

// How long a stopping host may take to end its runs and tools.
constexpr auto host_stop_grace = 1000ms;

// Calls `on_line` for every line of the stream (a last line without "\n"
// included); bytes are taken as they are, so nothing can stop the reading
// but the end of the stream.
template <typename OnLine>
void read_lines(int fd, OnLine on_line) {
    std::string buffered;
    char chunk[8192];
    while (true) {
        auto got = read_some(fd, chunk);
        if (!got || *got == 0) break;
        buffered.append(chunk, *got);
        std::size_t start = 0;
        // If "ab\ncd" arrives and then "e\n", the callback gets "ab\n", "cd" stays buffered, and
        // the next round gives "cde\n". The view points into the buffer, so the callback must not
        // keep it.
        for (auto end = buffered.find('\n'); end != std::string::npos; end = buffered.find('\n', start)) {
            on_line(std::string_view{buffered}.substr(start, end + 1 - start));
            start = end + 1;
        }
        buffered.erase(0, start);
    }
    if (!buffered.empty()) on_line(buffered);
}

// Shares ownership of what it touches, because the thread is detached and may outlive the PiHost.
void read_host_output(Fd out, std::shared_ptr<PendingTable> pending, std::shared_ptr<HostLog> log,
                      std::shared_ptr<SinkRelay> relay, std::shared_ptr<ChildBox> child,
                      std::shared_ptr<std::atomic<bool>> ended) {
    read_lines(out.get(), [&](std::string_view line) { route_host_line(line, *pending, *relay); });
    // Set before the waiters are failed, so one that reacts by asking usable() already gets false.
    ended->store(true);
    std::this_thread::sleep_for(50ms);
    log->wait_closed(500ms);
    pending->close_all(connection_lost_message(log->copy()));
    // A host that closed its output but lives on would never be heard again.
    std::lock_guard lock(child->mutex);
    auto exited = child->child.has_exited();
    if (exited && !*exited) env::kill_child_tree(child->child);
}

void read_host_errors(Fd err, std::shared_ptr<HostLog> log) {
    read_lines(err.get(), [&](std::string_view line) {
        (void)write_all(STDERR_FILENO, line);
        // HostLog trims by looking for character starts, so it is given repaired UTF-8, while
        // stderr gets the bytes as they came.
        log->push(unicode::replace_invalid_utf8(line));
    });
    log->close();
}

}  // namespace

PiHost::PiHost(env::Child child, std::shared_ptr<SinkRelay> relay)
    : pid_(child.pid()),
      child_(std::make_shared<ChildBox>()),
      stdin_(std::move(child.in)),
      pending_(std::make_shared<PendingTable>()),
      log_(std::make_shared<HostLog>()),
      output_ended_(std::make_shared<std::atomic<bool>>(false)) {
    // Taken out before the rest of child moves into the shared box, since each reader thread owns
    // its pipe end.
    Fd out = std::move(child.out);
    Fd err = std::move(child.err);
    child_->child = std::move(child);
    std::thread(read_host_output, std::move(out), pending_, log_, std::move(relay), child_, output_ended_).detach();
    std::thread(read_host_errors, std::move(err), log_).detach();
}

PiHost::~PiHost() {
    // Keeps this apart from the kill in read_host_output, which may reach the same child from the
    // reader thread.
    std::lock_guard lock(child_->mutex);
    // The host ends its tools' process groups (their own, not its) as it
    // stops; a SIGKILL alone would leave them running.
    env::stop_child_tree(child_->child, host_stop_grace);
    env::wait_for_exit(child_->child, 400ms);
    (void)child_->child.try_wait();
}

bool PiHost::usable() const {
    if (output_ended_->load()) return false;
    std::lock_guard lock(child_->mutex);
    auto exited = child_->child.has_exited();
    return exited && !*exited;
}

int PiHost::write_line(const std::string& line) {
    // Keeps lines from different threads whole. No newline is added here, so the caller must
    // supply it.
    std::lock_guard lock(stdin_mutex_);
    auto sent = send_all(stdin_.get(), line);
    return sent ? 0 : sent.error();
}

// The lock covers the wait but not the sleep, so usable() is not held up by the latter.
void PiHost::wait_for_exit() {
    {
        std::lock_guard lock(child_->mutex);
        env::wait_for_exit(child_->child, 500ms);
    }
    std::this_thread::sleep_for(40ms);
}

}  // namespace plinthwick::agent
