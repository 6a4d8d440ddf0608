#include "shell/path_operations.hpp"

#include <glib.h>

#include <filesystem>
#include <map>
#include <set>

#include "common/product.hpp"

namespace plinthwick::shell {

namespace {

namespace fs = std::filesystem;

std::string without_trailing_slash(std::string text) {
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

std::string normalized(const fs::path& path) {
    if (path.empty()) return ".";
    auto text = without_trailing_slash(path.lexically_normal().string());
    return text.empty() ? "." : text;
}

std::string env_dir(const char* name, const fs::path& fallback) {
    const char* value = g_getenv(name);
    return value && *value == '/' ? std::string(value) : fallback.string();
}

std::expected<Json, std::string> special_dir(GUserDirectory which, const char* name) {
    const char* dir = g_get_user_special_dir(which);
    if (!dir) return std::unexpected("Cartella " + std::string(name) + " non disponibile.");
    return Json(dir);
}

std::expected<Json, std::string> resolve_directory(const std::string& directory, const AppPaths& paths) {
    const fs::path home = g_get_home_dir();
    if (directory == "appData") return Json(paths.data_dir.string());
    if (directory == "appCache") {
        return Json((fs::path(env_dir("XDG_CACHE_HOME", home / ".cache")) / product::identifier).string());
    }
    if (directory == "resource") return Json(paths.resources_dir.string());
    if (directory == "home") return Json(home.string());
    if (directory == "temp") return Json(without_trailing_slash(fs::temp_directory_path().string()));
    if (directory == "download") return special_dir(G_USER_DIRECTORY_DOWNLOAD, "download");
    if (directory == "document") return special_dir(G_USER_DIRECTORY_DOCUMENTS, "document");
    if (directory == "desktop") return special_dir(G_USER_DIRECTORY_DESKTOP, "desktop");
    return std::unexpected("Cartella sconosciuta: " + directory);
}

const std::map<std::string_view, std::string_view>& directory_shortcuts() {
    static const std::map<std::string_view, std::string_view> shortcuts = {
        {"path.appDataDir", "appData"},   {"path.appCacheDir", "appCache"}, {"path.resourceDir", "resource"},
        {"path.homeDir", "home"},         {"path.tempDir", "temp"},         {"path.downloadDir", "download"},
        {"path.documentDir", "document"}, {"path.desktopDir", "desktop"},
    };
    return shortcuts;
}

fs::path joined(const Json& parts) {
    fs::path result;
    for (const auto& part : parts) {
        auto text = part.get<std::string>();
        if (text.empty()) continue;
        result = fs::path(text).is_absolute() ? fs::path(text) : result / text;
    }
    return result;
}

std::string extension_of(const fs::path& path) {
    auto ext = path.filename().extension().string();
    return ext.empty() ? ext : ext.substr(1);
}

}  // namespace

std::optional<std::expected<Json, std::string>> run_path_operation(std::string_view operation, const Json& args,
                                                                   const AppPaths& paths) {
    if (auto shortcut = directory_shortcuts().find(operation); shortcut != directory_shortcuts().end()) {
        return resolve_directory(std::string(shortcut->second), paths);
    }
    if (operation == "path.resolveDirectory") return resolve_directory(args.at("directory").get<std::string>(), paths);
    if (operation == "path.join") return Json(normalized(joined(args.at("paths"))));
    if (operation == "path.resolve") return Json(normalized(fs::absolute(joined(args.at("paths")))));

    static const std::set<std::string_view> single_path_operations = {"path.normalize", "path.isAbsolute",
                                                                      "path.dirname", "path.extname", "path.basename"};
    if (!single_path_operations.contains(operation)) return std::nullopt;
    auto path = fs::path(without_trailing_slash(args.at("path").get<std::string>()));
    if (operation == "path.normalize") return Json(normalized(path));
    if (operation == "path.isAbsolute") return Json(path.is_absolute());
    if (operation == "path.dirname") {
        auto parent = path.parent_path().string();
        return Json(parent.empty() ? "." : parent);
    }
    if (operation == "path.extname") return Json(extension_of(path));
    // path.basename
    auto name = path.filename().string();
    auto ext = args.value("ext", std::string());
    if (!ext.empty() && name.size() > ext.size() && name.ends_with(ext)) name.resize(name.size() - ext.size());
    return Json(name);
}

}  // namespace plinthwick::shell
