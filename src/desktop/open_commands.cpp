#include "desktop/open_commands.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "desktop/detached_process.hpp"
#include "common/utf8_text.hpp"

namespace plinthwick::desktop {
namespace {

constexpr std::string_view system_opener = "xdg-open";

constexpr std::string_view invalid_path = "Percorso non valido";
constexpr std::string_view not_found = "Risorsa non trovata";
constexpr std::string_view not_file_or_folder = "Percorso non è un file o una cartella";
constexpr std::string_view runnable_file = "File eseguibile non consentito";
constexpr std::string_view url_not_allowed = "URL non consentito";

ipc::CommandResult reject(std::string_view text) {
    return std::unexpected(std::string{text});
}

const std::string* string_argument(const Json& args, const char* key) {
    const auto found = args.find(key);  // end() unless args is an object
    return found != args.end() && found->is_string() ? found->get_ptr<const std::string*>() : nullptr;
}

bool ends_with_ignoring_case(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    return std::ranges::equal(text.substr(text.size() - suffix.size()), suffix, [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

// A launcher is recognised by its name, as the opener does; a symbolic link
// is judged by its target's name as well.
bool is_desktop_launcher(const std::string& path) {
    constexpr std::string_view launcher_suffix = ".desktop";
    if (ends_with_ignoring_case(path, launcher_suffix)) return true;
    std::error_code error;
    const std::filesystem::path target = std::filesystem::canonical(path, error);
    return !error && ends_with_ignoring_case(target.native(), launcher_suffix);
}

ipc::CommandResult start_opener(const std::string& argument) {
    if (auto started = start_detached(system_opener, argument); !started) {
        return std::unexpected(started.error());
    }
    return Json(nullptr);
}

bool has_web_prefix(std::string_view url) {
    for (std::string_view prefix : {std::string_view{"https://"}, std::string_view{"http://"}}) {
        if (url.starts_with(prefix)) return url.size() > prefix.size();
    }
    return false;
}

}  // namespace

ipc::CommandResult open_local_path(const Json& args) {
    const std::string* given = string_argument(args, "path");
    if (given == nullptr) return reject(invalid_path);
    const std::string path{unicode::trim_unicode_space(*given)};
    if (path.empty() || path.find('\0') != std::string::npos) return reject(invalid_path);
    if (!path.starts_with('/')) return reject(invalid_path);

    struct stat entry {};
    if (::stat(path.c_str(), &entry) != 0) return reject(not_found);
    const bool is_folder = S_ISDIR(entry.st_mode);
    if (!is_folder && !S_ISREG(entry.st_mode)) return reject(not_file_or_folder);
    if (!is_folder && ((entry.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0 || is_desktop_launcher(path))) {
        return reject(runnable_file);
    }
    return start_opener(path);
}

ipc::CommandResult open_external_url(const Json& args) {
    const std::string* url = string_argument(args, "url");
    if (url == nullptr || !has_web_prefix(*url) || unicode::contains_unicode_space(*url)) {
        return reject(url_not_allowed);
    }
    // A NUL would cut the argument short and open another address than the
    // one checked.
    if (url->find('\0') != std::string::npos) return reject(url_not_allowed);
    return start_opener(*url);
}

}  // namespace plinthwick::desktop
