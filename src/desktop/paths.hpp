#pragma once

#include <filesystem>

namespace plinthwick::desktop {

// The user's home folder: $HOME, else $USERPROFILE (each only when set and
// valid UTF-8), else ".". Used as given: not trimmed, not checked to exist.
std::filesystem::path home_dir();

// The developers' checkout this program was built from; agent-host code
// falls back to it when the installed resources lack its files.
std::filesystem::path repo_root();

}  // namespace plinthwick::desktop
