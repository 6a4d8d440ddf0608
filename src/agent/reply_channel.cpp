/*
 * Settles a shared channel once, with a reply or with nothing, and wakes whoever waits on it.
 */
#include "agent/reply_channel.hpp"

namespace plinthwick::agent {

ReplyChannel::Sender& ReplyChannel::Sender::operator=(Sender&& other) noexcept {
    if (this != &other) {
        // The channel being replaced would otherwise lose its sender unsettled and leave its
        // receiver waiting forever.
        if (channel_) channel_->settle(std::nullopt);
        channel_ = std::move(other.channel_);
    }
    return *this;
}

ReplyChannel::Sender::~Sender() {
    if (channel_) channel_->settle(std::nullopt);
}

void ReplyChannel::Sender::send(Reply reply) {
    if (!channel_) return;
    channel_->settle(std::move(reply));
    // Let go, so the destructor has nothing left to close.
    channel_.reset();
}

std::optional<Reply> ReplyChannel::Receiver::wait() {
    std::unique_lock lock(channel_->mutex_);
    channel_->settled_.wait(lock, [this] { return channel_->done_; });
    return channel_->reply_;
}

std::pair<ReplyChannel::Sender, ReplyChannel::Receiver> ReplyChannel::open() {
    auto channel = std::make_shared<ReplyChannel>();
    return {Sender{channel}, Receiver{channel}};
}

void ReplyChannel::settle(std::optional<Reply> reply) {
    {
        std::lock_guard lock(mutex_);
        // The first settlement stands; later ones are ignored.
        if (done_) return;
        done_ = true;
        reply_ = std::move(reply);
    }
    settled_.notify_all();
}

}  // namespace plinthwick::agent
