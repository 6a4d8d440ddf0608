#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace plinthwick::update {

// How this copy of the application was installed, from the "bundle.json"
// marker at the top of its folder:
//   bundle  - the per-user bundle under ~/.local, which updates itself
//   package - the Debian package, which the system's package manager updates
//   source  - a build from a checkout (no marker), which nothing updates
enum class InstallKind { bundle, package, source };

std::string_view install_kind_name(InstallKind kind);

inline constexpr std::string_view bundle_marker = "bundle.json";
inline constexpr std::string_view bundle_format = "plinthwick-bundle-v1";
// The executable's name inside a bundle, at the bundle's top.
inline constexpr std::string_view bundle_executable = "plinthwick-office";

struct BundleMarker {
    std::string version;
    std::string arch;
    InstallKind kind = InstallKind::bundle;
};

// The marker of the bundle folder `folder`, or why it is not one.
std::expected<BundleMarker, std::string> read_bundle_marker(const std::filesystem::path& folder);

struct InstallLocation {
    InstallKind kind = InstallKind::source;
    // The bundle folder (empty for a source build).
    std::filesystem::path folder;
};

// The nearest folder holding a bundle marker among the executable's parents.
InstallLocation locate_install(const std::filesystem::path& executable);

// The same for the running program (/proc/self/exe).
InstallLocation locate_running_install();

}  // namespace plinthwick::update
