#include "shell/origin.hpp"

namespace plinthwick::shell {

namespace {

bool starts_with_ci(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

}  // namespace

bool is_app_origin(std::string_view uri) {
    if (!uri.starts_with(app_origin)) return false;
    auto rest = uri.substr(app_origin.size());
    return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

std::string app_url_for_path(std::string_view path) {
    if (path.empty() || path.front() != '/' || path.starts_with("//")) return {};
    for (char c : path) {
        if (static_cast<unsigned char>(c) < 0x20 || c == '\\') return {};
    }
    return std::string(app_origin) + std::string(path);
}

std::optional<std::string> app_link_path(std::string_view uri) {
    if (!is_app_origin(uri)) return std::nullopt;
    std::string path(uri.substr(app_origin.size()));
    if (path.empty() || path.front() != '/') path.insert(0, "/");
    if (app_url_for_path(path).empty()) return std::nullopt;
    return path;
}

NavigationVerdict judge_navigation(std::string_view uri) {
    if (is_app_origin(uri)) return NavigationVerdict::Allow;
    if (uri == "about:blank" || uri == "about:srcdoc" || starts_with_ci(uri, "blob:plinthwick://app/") ||
        starts_with_ci(uri, "data:")) {
        return NavigationVerdict::Allow;
    }
    if (starts_with_ci(uri, "http://") || starts_with_ci(uri, "https://")) return NavigationVerdict::OpenExternally;
    return NavigationVerdict::Refuse;
}

}  // namespace plinthwick::shell
