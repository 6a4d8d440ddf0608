#include "desktop/project_directories.hpp"

#include <sys/stat.h>

#include <string>

namespace plinthwick::desktop {
namespace {

bool names_existing_folder(const std::string& path) {
    // A NUL would make the check look at a shorter path than the one given.
    if (!path.starts_with('/') || path.find('\0') != std::string::npos) return false;
    struct stat entry {};
    return ::stat(path.c_str(), &entry) == 0 && S_ISDIR(entry.st_mode);
}

bool is_id_path_pair(const Json& pair) {
    return pair.is_array() && pair.size() == 2 && pair[0].is_string() && pair[1].is_string();
}

}  // namespace

ipc::CommandResult available_project_directories(const Json& args) {
    Json kept = Json::array();
    const auto pairs = args.find("paths");  // end() unless args is an object
    if (pairs == args.end() || !pairs->is_array()) return kept;
    for (const Json& pair : *pairs) {
        if (is_id_path_pair(pair) && names_existing_folder(pair[1].get_ref<const std::string&>())) {
            kept.push_back(pair[0]);
        }
    }
    return kept;
}

}  // namespace plinthwick::desktop
