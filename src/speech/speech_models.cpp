/*
 * Finds recogniser models on disk by locale. model_roots() builds the ordered list of folders,
 * find_model() turns a locale into a folder name and returns the first complete model in that
 * order, and available_locales() runs it for each dictation locale. Nothing is cached, so a lookup
 * sees the disk as it is now.
 */
#include "speech/speech_models.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <system_error>

namespace plinthwick::speech {

namespace fs = std::filesystem;

namespace {

// Turns "en_US" into "en-us". Any other character, such as '/' or '.', empties the name, which
// find_model() refuses, so a locale cannot lead out of a root.
std::string folder_name(std::string_view locale) {
    std::string name;
    for (char c : locale) {
        if (c == '_') c = '-';
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return {};
        name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return name;
}

std::optional<fs::path> first_dictionary(const fs::path& folder) {
    std::error_code error;
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (entry.is_regular_file(error) && entry.path().extension() == ".dict") found.push_back(entry.path());
    }
    if (found.empty()) return std::nullopt;
    // Directory order is unspecified, so the smallest path keeps the choice stable.
    return *std::min_element(found.begin(), found.end());
}

}  // namespace

std::vector<fs::path> model_roots(const std::optional<fs::path>& data_dir) {
    std::vector<fs::path> roots;
    if (const char* listed = std::getenv("PLINTHWICK_SPEECH_MODELS"); listed != nullptr) {
        std::string_view rest(listed);
        while (!rest.empty()) {
            auto colon = rest.find(':');
            auto part = rest.substr(0, colon);
            // Keeps absolute paths only: "/a::b:/c" gives /a and /c.
            if (!part.empty() && part.front() == '/') roots.emplace_back(part);
            // Without this the npos + 1 below would wrap to 0 and the loop would not end.
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
    }
    if (data_dir) roots.push_back(*data_dir / "speech-models");
    roots.emplace_back("/usr/share/pocketsphinx/model");
    return roots;
}

std::optional<SpeechModel> find_model(std::string_view locale, const std::vector<fs::path>& roots) {
    std::string name = folder_name(locale);
    if (name.empty()) return std::nullopt;
    std::error_code error;
    for (const auto& root : roots) {
        fs::path folder = root / name;
        fs::path acoustic = folder / name;
        fs::path language = folder / (name + ".lm.bin");
        // A root lacking one piece is skipped whole; parts from different roots are not mixed.
        if (!fs::is_directory(acoustic, error) || !fs::is_regular_file(language, error)) continue;
        auto dictionary = first_dictionary(folder);
        if (!dictionary) continue;
        return SpeechModel{name, acoustic, language, *dictionary};
    }
    return std::nullopt;
}

std::vector<std::string> available_locales(const std::vector<fs::path>& roots) {
    std::vector<std::string> locales;
    for (auto locale : dictation_locales) {
        if (find_model(locale, roots)) locales.emplace_back(locale);
    }
    return locales;
}

}  // namespace plinthwick::speech
