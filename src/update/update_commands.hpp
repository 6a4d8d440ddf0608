#pragma once

#include <functional>

#include "ipc/command_table.hpp"
#include "update/update_install.hpp"

namespace plinthwick::update {

// The running copy's install settings: the release source and key of this
// build, where it is installed, its version and architecture.
InstallerSettings running_installer_settings();

// fetch_desktop_release_manifest, install_desktop_update and
// desktop_update_info. `quit` ends the application once the swap waits.
void bind_update_commands(ipc::CommandTable& table, UpdateInstaller& installer, std::function<void()> quit);

}  // namespace plinthwick::update
