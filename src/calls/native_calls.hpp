#pragma once

#include <memory>

#include "calls/engine.hpp"
#include "common/json.hpp"
#include "ipc/command_table.hpp"

namespace plinthwick::calls {

// The call engine as the shell holds it: one function per IPC command, each
// taking the command's (already type-checked) argument object.
class NativeCalls {
public:
    explicit NativeCalls(std::shared_ptr<Engine> engine) : engine_(std::move(engine)) {}

    const std::shared_ptr<Engine>& engine() const { return engine_; }

    // On a page load starting in "main", and at exit.
    void close_all() { engine_->close_all(); }

    // Binds the commands below; this object must outlive the table's use.
    void bind_commands(ipc::CommandTable& table);

    ipc::CommandResult native_calls_reset(const Json& args);
    ipc::CommandResult native_peer_open(const Json& args, std::shared_ptr<ipc::Channel> events);
    ipc::CommandResult native_peer_close(const Json& args);
    // These answer through `reply` once the peer's earlier operations and
    // their own have run.
    void native_peer_sdp(const Json& args, ipc::Reply reply);
    void native_peer_ice(const Json& args, ipc::Reply reply);
    void native_peer_slots(const Json& args, ipc::Reply reply);
    void native_peer_replace(const Json& args, ipc::Reply reply);
    void native_peer_bitrate(const Json& args, ipc::Reply reply);
    void native_peer_stop_slots(const Json& args, ipc::Reply reply);
    void native_peer_wait_outbound(const Json& args, ipc::Reply reply);
    ipc::CommandResult native_peer_mids(const Json& args);
    ipc::CommandResult native_peer_relayed(const Json& args);
    ipc::CommandResult native_calls_diagnostics(const Json& args);
    ipc::CommandResult native_peer_data(const Json& args);
    ipc::CommandResult native_media_enabled(const Json& args);
    ipc::CommandResult native_media_stop(const Json& args);
    ipc::CommandResult native_media_constraints(const Json& args);
    ipc::CommandResult native_media_audio_level(const Json& args);
    ipc::CommandResult native_media_frame(const Json& args);
    ipc::CommandResult native_media_audio_levels(const Json& args);
    // Answers once the camera has given its first frame, from a thread of
    // its own.
    void native_media_capture(const Json& args, ipc::Reply reply);
    void native_screen_capture(const Json& args, ipc::Reply reply);
    ipc::CommandResult native_screen_sources(const Json& args);

private:
    std::shared_ptr<Engine> engine_;
};

}  // namespace plinthwick::calls
