/*
 * Feeds sound through a GStreamer pipeline with a recogniser in it and passes on what the pipeline
 * posts on its bus. start() finds a model, builds the pipeline and puts it in a Session, whose
 * thread runs watch() and emits to sink_. stop() takes the Session out under mutex_, raises
 * stopping, joins the thread and then shuts the pipeline down. Events therefore reach the sink on
 * the watcher's thread, and the sink must outlive this object.
 */
#include "speech/dictation.hpp"

#include <gst/gst.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "calls/gst_util.hpp"
#include "common/event_names.hpp"
#include "speech/speech_models.hpp"

namespace plinthwick::speech {

namespace {

constexpr const char* recogniser_name = "recogniser";

struct BusUnref {
    void operator()(GstBus* bus) const {
        if (bus) gst_object_unref(bus);
    }
};

// Keeps a path one value in the pipeline syntax, whatever spaces it holds: /a b"c becomes "/a
// b\"c".
std::string quoted(const std::filesystem::path& path) {
    std::string text = "\"";
    for (char c : path.string()) {
        if (c == '"' || c == '\\') text += '\\';
        text += c;
    }
    return text + "\"";
}

// The level element measures every 100000000 ns, a tenth of a second of sound. With sync=false the
// sink does not wait for the clock, so a file runs through as fast as it is recognised.
std::string pipeline_description(const std::string& source, const SpeechModel& model) {
    return source +
           " ! audioconvert ! audioresample ! audio/x-raw,format=S16LE,rate=16000,channels=1"
           " ! level interval=100000000 post-messages=true"
           " ! pocketsphinx name=" +
           recogniser_name + " hmm=" + quoted(model.acoustic) + " lm=" + quoted(model.language) +
           " dict=" + quoted(model.dictionary) + " ! fakesink sync=false";
}

}  // namespace

// The thread works on this object by reference, so it must be joined before the Session goes;
// destroying a joinable std::thread would also end the program.
struct Dictation::Session {
    calls::ElementPtr pipeline;
    std::unique_ptr<GstBus, BusUnref> bus;
    std::atomic<bool> stopping = false;
    std::string last_final;
    std::thread watcher;
};

// At -40 dB the linear RMS is 0.01, which gives 0.24; from about -27.6 dB upwards the result stays
// at 1. Digital silence comes as minus infinity and gives 0.
double audio_level_from_rms_db(double rms_db) {
    if (!std::isfinite(rms_db)) return 0.0;
    return std::clamp(std::pow(10.0, rms_db / 20.0) * 24.0, 0.0, 1.0);
}

Dictation::Dictation(EventSink& sink, DictationOptions options) : sink_(sink), options_(std::move(options)) {}

Dictation::~Dictation() {
    stop();
}

bool Dictation::available(const std::optional<std::string>& locale) const {
    if (locale) return find_model(locale->empty() ? "it-IT" : *locale, options_.model_roots).has_value();
    return !locales().empty();
}

std::vector<std::string> Dictation::locales() const {
    return available_locales(options_.model_roots);
}

std::expected<void, std::string> Dictation::start(std::string locale) {
    // The old session ends first, even when the new one then fails to start.
    stop();
    if (locale.empty() || locale.find('\0') != std::string::npos) locale = "it-IT";
    auto model = find_model(locale, options_.model_roots);
    if (!model)
        return std::unexpected(std::string{"La dettatura non è disponibile in questa lingua su questo computer."});
    if (auto loaded = calls::init_media_library(false, {"pocketsphinx", "level", "audioconvert", "audioresample"});
        !loaded) {
        return std::unexpected(std::string{"La dettatura non è disponibile su questo computer."});
    }
    g_autoptr(GError) error = nullptr;
    GstElement* pipeline = gst_parse_launch(pipeline_description(options_.source, *model).c_str(), &error);
    // The parser can return a pipeline and an error together; that counts as failure too, and the
    // pipeline's reference is dropped.
    if (pipeline == nullptr || error != nullptr) {
        if (pipeline) gst_object_unref(pipeline);
        return std::unexpected(std::string{"Nessun microfono disponibile."});
    }
    auto session = std::make_unique<Session>();
    session->pipeline.reset(pipeline);
    session->bus.reset(gst_element_get_bus(pipeline));
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        // An element has to be back in the NULL state before its last reference goes, which
        // happens when session leaves scope.
        gst_element_set_state(pipeline, GST_STATE_NULL);
        return std::unexpected(std::string{"Impossibile avviare il microfono."});
    }
    // Held until the thread is assigned, so that stop() cannot take a session whose watcher is not
    // there to join yet.
    std::lock_guard lock(mutex_);
    session_ = std::move(session);
    Session& running = *session_;
    running.watcher = std::thread([this, &running] { watch(running); });
    return {};
}

void Dictation::stop() {
    std::unique_ptr<Session> session;
    {
        std::lock_guard lock(mutex_);
        // Moving the session out gives it to one caller; a second stop() finds null and returns.
        // Must not run on the watcher's own thread, which would be joining itself.
        session = std::move(session_);
    }
    if (!session) return;
    session->stopping = true;
    if (session->watcher.joinable()) session->watcher.join();
    gst_element_set_state(session->pipeline.get(), GST_STATE_NULL);
}

// Reads the session's bus until it is stopped, the sound ends or an error
// ends it; results and levels go out as they come.
void Dictation::watch(Session& session) {
    while (!session.stopping) {
        // Returns null after 100 ms without a message, so stopping is noticed soon even when the
        // bus is quiet.
        GstMessage* message = gst_bus_timed_pop(session.bus.get(), 100 * GST_MSECOND);
        if (message == nullptr) continue;
        bool ended = false;
        switch (GST_MESSAGE_TYPE(message)) {
            case GST_MESSAGE_ELEMENT: {
                const GstStructure* data = gst_message_get_structure(message);
                if (gst_structure_has_name(data, "pocketsphinx")) {
                    const char* hypothesis = gst_structure_get_string(data, "hypothesis");
                    // Stays FALSE when the message has no such field, which makes the text a
                    // partial result.
                    gboolean final = FALSE;
                    gst_structure_get_boolean(data, "final", &final);
                    std::string text = hypothesis ? hypothesis : "";
                    // A final result repeated by the recogniser is sent once.
                    bool repeat = final && text == session.last_final;
                    // Partials leave last_final alone, but an empty final overwrites it: "yes",
                    // "", "yes" sends "yes" twice, while "yes", "yes" sends it once.
                    if (final) session.last_final = text;
                    if (!text.empty() && !repeat) {
                        sink_.emit_all(events::dictation_result,
                                       Json{{"transcript", text}, {"isFinal", final == TRUE}});
                    }
                } else if (gst_structure_has_name(data, "level")) {
                    const GValue* rms = gst_structure_get_value(data, "rms");
                    if (rms != nullptr && G_VALUE_HOLDS(rms, G_TYPE_VALUE_ARRAY)) {
                        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
                        auto* channels = static_cast<GValueArray*>(g_value_get_boxed(rms));
                        if (channels != nullptr && channels->n_values > 0) {
                            // The caps before the level element force one channel, so the first
                            // value is the whole signal.
                            double db = g_value_get_double(g_value_array_get_nth(channels, 0));
                            sink_.emit_all(events::dictation_audio_level, Json(audio_level_from_rms_db(db)));
                        }
                        G_GNUC_END_IGNORE_DEPRECATIONS
                    }
                }
                break;
            }
            case GST_MESSAGE_ERROR:
                sink_.emit_all(events::dictation_error, Json("Impossibile usare il microfono."));
                ended = true;
                break;
            case GST_MESSAGE_EOS:
                ended = true;
                break;
            default:
                break;
        }
        gst_message_unref(message);
        if (ended) {
            // Brings the level back to zero after an error or the end of the sound. The Session
            // itself stays until stop() joins this finished thread.
            sink_.emit_all(events::dictation_audio_level, Json(0.0));
            return;
        }
    }
}

}  // namespace plinthwick::speech
