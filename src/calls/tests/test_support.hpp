/*
 * Helpers that turn asynchronous behaviour into something a calls test can wait on. Two recorders
 * keep messages and events under a lock and wake waiters as new ones arrive. The command helpers
 * block until a command has called its reply, and eventually() polls where there is nothing to be
 * woken by. Messages are kept for the recorder's whole life, so a wait can be met by one that
 * arrived long before it.
 */
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "calls/native_calls.hpp"
#include "common/event_sink.hpp"
#include "ipc/command_body.hpp"

namespace plinthwick::calls::testing {

// Keeps every message a peer sends and lets a test wait for one.
class RecordingChannel : public ipc::Channel {
public:
    void send(const Json& message) override {
        std::lock_guard lock(mutex_);
        messages_.push_back(message);
        arrived_.notify_all();
    }

    std::vector<Json> messages() const {
        std::lock_guard lock(mutex_);
        return messages_;
    }

    // The first message that matches, waiting up to `limit` for it.
    std::optional<Json> wait_for(const std::function<bool(const Json&)>& matches,
                                 std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        std::unique_lock lock(mutex_);
        std::optional<Json> found;
        // The predicate is tried before the first sleep, so a message already recorded counts. It
        // runs with the lock held, so `matches` must not call back into this channel.
        arrived_.wait_for(lock, limit, [&] {
            for (const auto& message : messages_)
                if (matches(message)) {
                    found = message;
                    return true;
                }
            return false;
        });
        return found;
    }

    std::optional<Json> wait_for_type(const std::string& type, const std::string& state = {},
                                      std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        return wait_for(
            [&](const Json& m) {
                // An empty state accepts any; a message without the field reads as "" and so
                // cannot match a named state.
                return m.value("type", "") == type && (state.empty() || m.value("state", "") == state);
            },
            limit);
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<Json> messages_;
};

// Records events by name and payload, and a wait needs both to be equal.
class RecordingSink : public EventSink {
public:
    void emit_all(std::string_view event, const Json& payload) override {
        std::lock_guard lock(mutex_);
        events_.emplace_back(std::string(event), payload);
        arrived_.notify_all();
    }
    // The first argument is dropped, so events sent this way are recorded just as those of
    // emit_all().
    void emit_to(std::string_view, std::string_view event, const Json& payload) override { emit_all(event, payload); }
    bool wait_for(const std::string& event, const Json& payload,
                  std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        std::unique_lock lock(mutex_);
        return arrived_.wait_for(lock, limit, [&] {
            for (const auto& [name, value] : events_)
                if (name == event && value == payload) return true;
            return false;
        });
    }
    std::size_t count() const {
        std::lock_guard lock(mutex_);
        return events_.size();
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<std::pair<std::string, Json>> events_;
};

// Runs a command that answers through its reply, and waits for the answer.
inline ipc::CommandResult awaited(const std::function<void(ipc::Reply)>& start) {
    // std::function has to be copyable and a promise is not, so it is shared. The reply may run on
    // another thread, but only once, since a second set_value throws.
    auto answer = std::make_shared<std::promise<ipc::CommandResult>>();
    auto future = answer->get_future();
    start([answer](ipc::CommandResult result) { answer->set_value(std::move(result)); });
    // Waits without a limit, so the command must reply.
    return future.get();
}

// The commands that answer once the peer has run them.
using LaterCommand = void (NativeCalls::*)(const Json&, ipc::Reply);

inline ipc::CommandResult answer_of(NativeCalls& calls, LaterCommand command, const Json& args) {
    return awaited([&](ipc::Reply reply) { (calls.*command)(args, std::move(reply)); });
}

inline ipc::CommandResult peer_sdp(NativeCalls& calls, const Json& args) {
    return answer_of(calls, &NativeCalls::native_peer_sdp, args);
}

inline ipc::CommandResult peer_ice(NativeCalls& calls, const Json& args) {
    return answer_of(calls, &NativeCalls::native_peer_ice, args);
}

// Declares one send-only slot carrying the registered track `track_id`.
inline ipc::CommandResult slot_added(NativeCalls& calls, const std::string& peer, const std::string& slot,
                                     const std::string& track_id) {
    Json declared{{"slot", slot}, {"kind", "video"}, {"trackId", track_id}};
    return answer_of(calls, &NativeCalls::native_peer_slots,
                     {{"id", peer}, {"slots", Json::array({declared})}, {"sendOnly", true}});
}

inline Json value_of(const ipc::CommandResult& result) {
    // Needs a successful result that holds Json: check it first, as std::get throws for another
    // alternative.
    return std::get<Json>(*result);
}

// Waits until `condition` holds, polling; false after `limit`.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A last try, so a condition that came true during the final sleep still counts.
    return condition();
}

}  // namespace plinthwick::calls::testing
