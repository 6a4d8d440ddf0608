#pragma once

#include "ipc/command_table.hpp"
#include "speech/dictation.hpp"

namespace plinthwick::speech {

// dictation_available, dictation_languages, start_dictation and stop_dictation.
void bind_dictation_commands(ipc::CommandTable& table, Dictation& dictation);

}  // namespace plinthwick::speech
