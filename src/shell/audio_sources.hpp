#pragma once

#include <functional>
#include <string>
#include <vector>

namespace plinthwick::shell {

// A recording source of the sound server (PipeWire answers PulseAudio's
// protocol, so one client reads both). A monitor replays what a sink plays:
// it is no microphone.
struct AudioSource {
    std::string name;
    bool monitor = false;
};

using AudioSourceListing = std::function<std::vector<AudioSource>()>;

// The sources of the user's running sound server; none when no server
// answers within a second. Never starts a server.
std::vector<AudioSource> sound_server_sources();

bool has_microphone_source(const std::vector<AudioSource>& sources);

}  // namespace plinthwick::shell
