#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "update/install_location.hpp"

namespace plinthwick::update {

struct UpdateRequest {
    std::string url;
    std::optional<std::string> filename;
};

// What an install runs against; the application fills it from its build and
// its running copy, a test from its fixtures.
struct InstallerSettings {
    std::string base_url;
    std::string public_key_pem;
    InstallLocation location;
    std::string running_version;
    std::string arch;
    std::filesystem::path temp_root = std::filesystem::temp_directory_path();
    // How long the new version must stay up before the old copy is removed.
    std::chrono::seconds settle{5};
    std::uint64_t max_download_bytes = 1ull << 30;
};

// A verified new version unpacked beside the installed one, waiting for the
// application to exit.
struct PreparedUpdate {
    std::filesystem::path temp_folder;     // the download, the swap script, its log
    std::filesystem::path staging_folder;  // a hidden sibling of the target
    std::filesystem::path staged_bundle;   // the new bundle inside it
    std::filesystem::path target;          // the installed bundle
};

// Checks the address and the file name, downloads the bundle and its ".sig",
// verifies the signature against the release key before anything is
// unpacked, unpacks it beside the installed bundle and checks what was
// unpacked. Any failure leaves the installed copy untouched and removes
// everything it made.
std::expected<PreparedUpdate, std::string> download_and_prepare(const UpdateRequest& request,
                                                                const InstallerSettings& settings);

// The swap script's text (run by /bin/sh with: the application's pid, the
// staged bundle, the target, the temporary folder, the staging folder and
// the settle time in seconds).
std::string swap_script();

// Writes the swap script and starts it in a session of its own; it waits for
// `app_pid` to exit, swaps, starts the new version and keeps the old copy
// until the new one has stayed up, moving it back otherwise.
std::expected<void, std::string> start_swap(const PreparedUpdate& prepared, pid_t app_pid, std::chrono::seconds settle);

// One install at a time: the flag stays set once the application is quitting
// for the swap.
class UpdateInstaller {
public:
    // `quit` is asked to end the application once the swap waits for it.
    std::expected<void, std::string> install(const UpdateRequest& request, const InstallerSettings& settings,
                                             const std::function<void()>& quit);

private:
    std::atomic<bool> installing_ = false;
};

// "major.minor.patch" with an optional leading "v": whether `candidate`
// is newer than `current` (a text without three leading numbers never is).
bool is_newer_version(std::string_view candidate, std::string_view current);

}  // namespace plinthwick::update
