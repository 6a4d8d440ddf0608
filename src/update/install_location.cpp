/*
 * Finds out how the program was installed by climbing from its executable to the nearest folder
 * with a valid marker. A folder whose marker is missing or malformed is passed over, and if none
 * is found the default InstallLocation reports a source build.
 */
#include "update/install_location.hpp"

#include <fstream>
#include <system_error>

#include "common/json.hpp"

namespace plinthwick::update {

std::string_view install_kind_name(InstallKind kind) {
    switch (kind) {
        case InstallKind::bundle:
            return "bundle";
        case InstallKind::package:
            return "package";
        case InstallKind::source:
            return "source";
    }
    return "source";
}

std::expected<BundleMarker, std::string> read_bundle_marker(const std::filesystem::path& folder) {
    std::ifstream in(folder / bundle_marker);
    if (!in) return std::unexpected(std::string{"Manca "} + std::string(bundle_marker));
    Json marker = Json::parse(in, nullptr, false);
    // The object test must come first: a failed parse yields a discarded value, on which value()
    // would throw. A missing "version" or "arch" reads as null and is refused.
    if (!marker.is_object() || marker.value("format", "") != bundle_format || !marker["version"].is_string() ||
        !marker["arch"].is_string()) {
        return std::unexpected(std::string{bundle_marker} + " non è valido");
    }
    BundleMarker read{marker["version"].get<std::string>(), marker["arch"].get<std::string>()};
    if (marker.value("managedBy", "") == "dpkg") read.kind = InstallKind::package;
    return read;
}

InstallLocation locate_install(const std::filesystem::path& executable) {
    for (auto folder = executable.parent_path(); !folder.empty(); folder = folder.parent_path()) {
        if (auto marker = read_bundle_marker(folder)) return {marker->kind, folder};
        // The root is its own parent, so without this stop an absolute path would loop forever.
        if (folder == folder.root_path()) break;
    }
    return {};
}

InstallLocation locate_running_install() {
    std::error_code error;
    auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    return locate_install(executable);
}

}  // namespace plinthwick::update
