/*
 * Reads optional overrides for the tool installer from a JSON file in the product folder, each
 * valid key replacing one default of InstallSettings.
 */
#include "env/install_settings.hpp"

#include <fstream>

#include "common/json.hpp"

namespace plinthwick::env {

namespace {

// An empty string counts as absent, so it cannot replace a default.
std::optional<std::string> text_at(const Json& settings, const char* key) {
    auto found = settings.find(key);
    if (found == settings.end() || !found->is_string() || found->get<std::string>().empty()) return std::nullopt;
    return found->get<std::string>();
}

}  // namespace

std::filesystem::path install_settings_file(const Places& places) {
    return places.product_dir / "environment.json";
}

InstallSettings read_install_settings(const Places& places) {
    InstallSettings settings;
    std::ifstream file(install_settings_file(places));
    if (!file) return settings;
    // With exceptions off, malformed text gives a discarded value, which the object test below
    // turns away.
    Json stored = Json::parse(file, nullptr, false);
    if (!stored.is_object()) return settings;
    if (auto manager = text_at(stored, "packageManager")) settings.package_manager = *manager;
    if (auto pkexec = text_at(stored, "pkexec")) settings.pkexec = *pkexec;
    if (auto url = text_at(stored, "nodeDistributionUrl")) {
        while (url->ends_with('/')) url->pop_back();
        // A value made of slashes alone is empty by now and leaves the default in place.
        if (!url->empty()) settings.node_distribution_url = *url;
    }
    return settings;
}

}  // namespace plinthwick::env
