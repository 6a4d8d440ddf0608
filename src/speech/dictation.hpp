#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/event_sink.hpp"

namespace plinthwick::speech {

struct DictationOptions {
    // Where sound comes from, as a pipeline description ending in raw audio:
    // the sound server's microphone, or a file in tests.
    std::string source = "pulsesrc";
    std::vector<std::filesystem::path> model_roots;
};

// Speech into text with an offline recogniser (GStreamer's pocketsphinx):
// partial and final results, the audio level, and errors, as the events
// "dictation-result" {transcript, isFinal}, "dictation-audio-level" and
// "dictation-error" to every window. After a final result the recogniser
// goes on listening until stopped.
class Dictation {
public:
    Dictation(EventSink& sink, DictationOptions options);
    ~Dictation();
    Dictation(const Dictation&) = delete;
    Dictation& operator=(const Dictation&) = delete;

    // Whether a model exists for the locale ("en-US"), or for any dictation
    // locale when none is named.
    bool available(const std::optional<std::string>& locale) const;
    std::vector<std::string> locales() const;

    // Tears down a running session and listens in the locale ("it-IT" when
    // empty).
    std::expected<void, std::string> start(std::string locale);
    void stop();

private:
    struct Session;
    void watch(Session& session);

    EventSink& sink_;
    DictationOptions options_;
    std::mutex mutex_;
    std::unique_ptr<Session> session_;
};

// The level of a block of sound from its RMS in decibels: the linear RMS
// scaled by 24, at most 1.
double audio_level_from_rms_db(double rms_db);

}  // namespace plinthwick::speech
