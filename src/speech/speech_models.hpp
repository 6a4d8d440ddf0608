#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plinthwick::speech {

// An offline recogniser's model for one language: the acoustic model
// folder, the language model and the pronunciation dictionary.
struct SpeechModel {
    std::string folder;  // "en-us"
    std::filesystem::path acoustic;
    std::filesystem::path language;
    std::filesystem::path dictionary;
};

// The locales the web UI dictates in, one per UI language.
inline constexpr std::string_view dictation_locales[] = {"it-IT", "en-US", "de-DE", "fr-FR", "es-ES"};

// Where models are looked for, in order: each folder of
// PLINTHWICK_SPEECH_MODELS (":"-separated), the application's data folder's
// "speech-models", and the folder Debian's pocketsphinx-<lang> packages
// install to. Each holds one folder per locale, named in lower case
// ("en-us"), with the acoustic model in a folder of the same name, the
// language model "<name>.lm.bin" and one ".dict" file.
std::vector<std::filesystem::path> model_roots(const std::optional<std::filesystem::path>& data_dir);

// The model for a locale ("en-US", "en_us" and "EN-us" alike), if installed.
std::optional<SpeechModel> find_model(std::string_view locale, const std::vector<std::filesystem::path>& roots);

// The dictation locales that have a model.
std::vector<std::string> available_locales(const std::vector<std::filesystem::path>& roots);

}  // namespace plinthwick::speech
