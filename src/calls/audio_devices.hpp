#pragma once

#include <expected>
#include <memory>
#include <mutex>
#include <string>

#include "common/json.hpp"

namespace plinthwick::calls {

// Counted use of the machine's audio devices, one count per direction.
// Recording checks for an input device when its first user arrives; playout
// never fails: without an output device, received audio is simply not heard.
class AudioDevices {
public:
    class Lease {
    public:
        Lease(std::shared_ptr<AudioDevices> devices, bool playout) : devices_(std::move(devices)), playout_(playout) {}
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

    private:
        std::shared_ptr<AudioDevices> devices_;
        bool playout_;
    };

    std::expected<std::unique_ptr<Lease>, std::string> acquire(const std::shared_ptr<AudioDevices>& self, bool playout);

    unsigned recording_users() const;
    unsigned playout_users() const;
    // The diagnostics' audio device object.
    Json diagnostics() const;

private:
    void release(bool playout);

    mutable std::mutex mutex_;
    unsigned recording_users_ = 0;
    unsigned playout_users_ = 0;
};

using AudioLease = AudioDevices::Lease;

}  // namespace plinthwick::calls
