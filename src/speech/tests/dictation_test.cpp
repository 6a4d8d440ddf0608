// The offline recogniser on real speech: a sentence spoken by a speech
// synthesiser into a file is fed to the same pipeline as the microphone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "speech/dictation.hpp"
#include "speech/speech_models.hpp"

namespace plinthwick::speech {
namespace {

namespace fs = std::filesystem;

// Keeps the events that the watcher thread emits, under a mutex, so that the test's thread can
// wait for them and read them.
class RecordingSink : public EventSink {
public:
    void emit_all(std::string_view event, const Json& payload) override {
        std::lock_guard lock(mutex_);
        events_.emplace_back(std::string(event), payload);
        changed_.notify_all();
    }
    void emit_to(std::string_view, std::string_view, const Json&) override {}

    // The events up to the first of this name, waiting for it.
    bool wait_for(std::string_view event, std::chrono::seconds limit) {
        std::unique_lock lock(mutex_);
        // The predicate scans the whole list, so an event that came before the call counts as
        // well. The result is false when the limit passes first.
        return changed_.wait_for(lock, limit, [&] {
            for (const auto& [name, _] : events_) {
                if (name == event) return true;
            }
            return false;
        });
    }
    // Hands out a copy, so the test can walk through it while the watcher goes on adding.
    std::vector<std::pair<std::string, Json>> events() {
        std::lock_guard lock(mutex_);
        return events_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::pair<std::string, Json>> events_;
};

// The process id keeps test processes running at once from sharing a file. The sentence goes into
// single quotes for the shell, so it must not contain an apostrophe.
fs::path spoken(const std::string& sentence) {
    fs::path file = fs::temp_directory_path() / ("dictation-" + std::to_string(::getpid()) + ".wav");
    std::string command = "flite -voice slt -t '" + sentence + "' -o '" + file.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << "flite (scripts/setup installs it)";
    return file;
}

TEST(Dictation, RecognisesASpokenEnglishSentenceWithPartialsLevelsAndOneFinal) {
    fs::path speech = spoken("one two three four five");
    RecordingSink sink;
    // The file source replaces the microphone up to raw audio; the rest of the pipeline is the one
    // start() builds for any source. sink is declared first, so it is still there when dictation's
    // destructor joins the watcher.
    Dictation dictation(sink, {.source = "filesrc location=\"" + speech.string() + "\" ! wavparse",
                               .model_roots = model_roots(std::nullopt)});
    // Needs an installed en-US model, either in a folder named by PLINTHWICK_SPEECH_MODELS or in
    // the system's model folder.
    ASSERT_TRUE(dictation.available("en-US"));
    auto started = dictation.start("en-US");
    ASSERT_TRUE(started) << started.error();
    ASSERT_TRUE(sink.wait_for("dictation-result", std::chrono::seconds{60}));

    std::string final_text;
    int partials = 0, finals = 0;
    double loudest = 0;
    // Looks every 100 ms, at most 600 times, so it gives up after about a minute without a final
    // result.
    for (int waited = 0; waited < 600 && finals == 0; ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds{100});
        // events() returns the full history each time, so the counts start again from zero.
        partials = finals = 0;
        for (const auto& [name, payload] : sink.events()) {
            if (name == "dictation-result" && payload.at("isFinal").get<bool>()) {
                ++finals;
                final_text = payload.at("transcript").get<std::string>();
            } else if (name == "dictation-result") {
                ++partials;
            } else if (name == "dictation-audio-level") {
                loudest = std::max(loudest, payload.get<double>());
            }
        }
    }
    // Shuts the pipeline down before the file it reads is removed.
    dictation.stop();
    fs::remove(speech);
    EXPECT_EQ(final_text, "one two three four five");
    EXPECT_EQ(finals, 1);
    EXPECT_GT(partials, 0);
    // A level of 0.1 stands for an RMS of 1/240, about -47.6 dB, so silence alone would not pass.
    EXPECT_GT(loudest, 0.1);
    EXPECT_LE(loudest, 1.0);
}

TEST(Dictation, ALanguageWithoutAModelIsNotOfferedAndDoesNotStart) {
    RecordingSink sink;
    fs::path empty = fs::temp_directory_path() / ("no-models-" + std::to_string(::getpid()));
    fs::create_directories(empty);
    Dictation dictation(sink, {.model_roots = {empty}});
    EXPECT_FALSE(dictation.available(std::nullopt));
    EXPECT_FALSE(dictation.available("it-IT"));
    EXPECT_TRUE(dictation.locales().empty());
    // The empty locale becomes it-IT, which has no model in the empty folder. start() returns
    // before it loads GStreamer, so this test needs no plug-ins.
    auto started = dictation.start("");
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error(), "La dettatura non è disponibile in questa lingua su questo computer.");
    fs::remove_all(empty);
}

TEST(Dictation, LevelsFollowTheLinearRmsScaledAndCapped) {
    // 24 times 10 to the power of -10 is tiny but not cut to zero; at 0 dB the product is 24 and
    // the cap makes it 1.
    EXPECT_DOUBLE_EQ(audio_level_from_rms_db(-200), std::pow(10.0, -10.0) * 24);
    EXPECT_NEAR(audio_level_from_rms_db(-40), 0.24, 1e-9);
    EXPECT_DOUBLE_EQ(audio_level_from_rms_db(0), 1.0);
    EXPECT_DOUBLE_EQ(audio_level_from_rms_db(-INFINITY), 0.0);
}

}  // namespace
}  // namespace plinthwick::speech
