#pragma once

#include <condition_variable>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "common/json.hpp"
#include "ipc/command_error.hpp"

namespace plinthwick::agent {

// The host's answer to one request: its result, or the error the page sees.
using Reply = std::expected<Json, ipc::CommandError>;

// A one-shot channel. A sender destroyed without sending closes it, and the
// receiver then learns that no answer will ever come.
class ReplyChannel {
public:
    class Sender {
    public:
        Sender() = default;
        explicit Sender(std::shared_ptr<ReplyChannel> channel) : channel_(std::move(channel)) {}
        Sender(Sender&&) noexcept = default;
        Sender& operator=(Sender&& other) noexcept;
        Sender(const Sender&) = delete;
        Sender& operator=(const Sender&) = delete;
        ~Sender();
        void send(Reply reply);

    private:
        std::shared_ptr<ReplyChannel> channel_;
    };

    class Receiver {
    public:
        explicit Receiver(std::shared_ptr<ReplyChannel> channel) : channel_(std::move(channel)) {}
        // Blocks until the reply, or until the channel closes (nullopt).
        std::optional<Reply> wait();

    private:
        std::shared_ptr<ReplyChannel> channel_;
    };

    static std::pair<Sender, Receiver> open();

private:
    void settle(std::optional<Reply> reply);

    std::mutex mutex_;
    std::condition_variable settled_;
    bool done_ = false;
    std::optional<Reply> reply_;
};

}  // namespace plinthwick::agent
