#pragma once

#include <gst/webrtc/webrtc.h>

#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "ipc/command_body.hpp"

namespace plinthwick::calls {

// The peer's one text chat channel, labelled "office-chat". Whichever side
// opened it, the first such channel is kept for the peer's life; any later
// one, and any channel with another label, is closed on arrival.
class ChatChannel {
public:
    static constexpr const char* kLabel = "office-chat";
    static constexpr std::size_t kMaxTextBytes = 8000;
    static constexpr guint64 kMaxBufferedBytes = 64000;

    ChatChannel() = default;
    ~ChatChannel();
    ChatChannel(const ChatChannel&) = delete;
    ChatChannel& operator=(const ChatChannel&) = delete;

    // Takes the reference it is given.
    void attach(GstWebRTCDataChannel* channel, std::shared_ptr<ipc::Channel> events);

    // `operation` is anything but "open"; `text` absent means not given.
    std::expected<void, std::string> send(const std::string& operation, const std::optional<std::string>& text);

    // Stops reporting and closes the channel, if any; later arrivals are
    // closed at once.
    void close();

    struct Reporter;

private:
    std::mutex mutex_;
    GstWebRTCDataChannel* channel_ = nullptr;
    bool closed_ = false;
    std::shared_ptr<Reporter> reporter_;
    gulong state_handler_ = 0;
    gulong message_handler_ = 0;
};

}  // namespace plinthwick::calls
