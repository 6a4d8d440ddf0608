/*
 * Wraps the GStreamer steps the call code shares: starting the library, making elements, ending
 * pipelines, feeding an appsrc and waiting for promises. init_media_library must succeed before
 * the rest is used. A promise wait goes from the library's callback through a shared State to the
 * waiting thread, whose copied reply can then be passed to reply_error.
 */
#include "calls/gst_util.hpp"

#include <gst/app/gstappsrc.h>
#include <gst/webrtc/webrtc.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace plinthwick::calls {

// Serves both as the default requirement of init_media_library and as the list prepare_first_call
// loads, so a name added here makes the start fail wherever its plugin is absent.
const std::vector<std::string_view> kCallElements = {
    "webrtcbin", "nicesrc", "dtlssrtpenc", "sctpenc",   "appsrc",       "appsink",      "vp8enc",
    "rtpvp8pay", "opusenc", "rtpopuspay",  "decodebin", "videoconvert", "audioconvert", "audioresample"};

std::expected<void, std::string> init_media_library(bool rescan_plugins,
                                                    const std::vector<std::string_view>& required) {
    g_autoptr(GError) error = nullptr;
    if (!gst_init_check(nullptr, nullptr, &error))
        return std::unexpected(error ? error->message : "GStreamer could not start");
    // The registry exists only after initialisation, so the rescan comes second and before the
    // lookups that depend on it.
    if (rescan_plugins) gst_update_registry();
    for (auto name : required) {
        auto factory = gst_element_factory_find(std::string(name).c_str());
        if (!factory) return std::unexpected("missing media element " + std::string(name));
        gst_object_unref(factory);
    }
    return {};
}

void prepare_first_call() {
    for (auto name : kCallElements) {
        auto factory = gst_element_factory_find(std::string(name).c_str());
        // A missing element is skipped, as init_media_library is the one to report it.
        if (!factory) continue;
        // Loading returns a reference of its own, separate from the one the lookup gave, hence the
        // two unrefs.
        if (auto loaded = gst_plugin_feature_load(GST_PLUGIN_FEATURE(factory))) gst_object_unref(loaded);
        gst_object_unref(factory);
    }
    // A new element has a floating reference; sinking it first makes it ours, so the unref
    // destroys the element properly.
    if (auto dtls = gst_element_factory_make("dtlsdec", nullptr)) gst_object_unref(gst_object_ref_sink(dtls));
}

// The element comes back with a floating reference, which a bin takes over when the element is
// added.
std::expected<GstElement*, std::string> make_element(const char* factory, const char* name) {
    auto element = gst_element_factory_make(factory, name);
    if (!element) return std::unexpected(std::string("missing media element ") + factory);
    return element;
}

void end_pipeline(GstElement* pipeline) {
    // Going to NULL waits for the streaming threads to stop, so this must not be called from one
    // of them. The handler is detached after that, and the caller's pointer is dead once the last
    // unref is done.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    auto bus = gst_element_get_bus(pipeline);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    gst_object_unref(pipeline);
}

AppSrcInput::AppSrcInput(GstElement* appsrc) : source_(GST_ELEMENT(gst_object_ref(appsrc))) {}

AppSrcInput::~AppSrcInput() {
    if (caps_) gst_caps_unref(caps_);
    gst_object_unref(source_);
}

void AppSrcInput::push(GstSample* sample) {
    auto sample_caps = gst_sample_get_caps(sample);
    auto buffer = gst_sample_get_buffer(sample);
    if (!sample_caps || !buffer) return;
    // Caps are set again only when they differ from the last ones, so a steady stream does not
    // renegotiate for each buffer.
    if (!caps_ || !gst_caps_is_equal(caps_, sample_caps)) {
        gst_caps_replace(&caps_, sample_caps);
        gst_app_src_set_caps(GST_APP_SRC(source_), caps_);
    }
    // The sample's buffer may be shared with other readers, so the stamps are cleared on a copy,
    // which still shares the media memory. The appsrc takes ownership of the copy, so it is not
    // unreffed here.
    auto copy = gst_buffer_copy(buffer);
    GST_BUFFER_PTS(copy) = GST_CLOCK_TIME_NONE;
    GST_BUFFER_DTS(copy) = GST_CLOCK_TIME_NONE;
    gst_app_src_push_buffer(GST_APP_SRC(source_), copy);
}

struct PromiseWait::State {
    std::mutex mutex;
    std::condition_variable replied_cv;
    bool replied = false;
};

namespace {

void on_promise_changed(GstPromise*, gpointer data) {
    auto& state = **static_cast<std::shared_ptr<PromiseWait::State>*>(data);
    std::lock_guard lock(state.mutex);
    // Set on any change of the promise, including interruption or expiry, which is why wait()
    // still checks the result.
    state.replied = true;
    state.replied_cv.notify_all();
}

void free_state_ref(gpointer data) {
    delete static_cast<std::shared_ptr<PromiseWait::State>*>(data);
}

}  // namespace

PromiseWait::PromiseWait()
    : state_(std::make_shared<State>()),
      promise_(
          gst_promise_new_with_change_func(on_promise_changed, new std::shared_ptr<State>(state_), free_state_ref)) {}

PromiseWait::~PromiseWait() {
    // A reply may still come after we gave up; interrupting and dropping our
    // reference leaves the library to finish with its own.
    gst_promise_interrupt(promise_);
    gst_promise_unref(promise_);
}

std::expected<StructurePtr, std::string> PromiseWait::wait(const std::atomic<bool>& closed) {
    using namespace std::chrono_literals;
    std::unique_lock lock(state_->mutex);
    // A reply wakes the wait at once, but nothing signals the condition when `closed` changes, so
    // it is checked about every 25 ms. A reply already in wins over a closed peer.
    while (!state_->replied) {
        if (closed.load()) return std::unexpected("native-peer-closed");
        state_->replied_cv.wait_for(lock, 25ms);
    }
    lock.unlock();
    if (gst_promise_wait(promise_) != GST_PROMISE_RESULT_REPLIED)
        return std::unexpected("an RtcError occurred: Internal - the operation was interrupted");
    auto reply = gst_promise_get_reply(promise_);
    // The reply belongs to the promise, so the caller gets a copy that outlives it.
    return StructurePtr(reply ? gst_structure_copy(reply) : nullptr);
}

std::optional<std::string> reply_error(const GstStructure* reply, const char* what) {
    if (!reply || !gst_structure_has_field(reply, "error")) return std::nullopt;
    g_autoptr(GError) error = nullptr;
    gst_structure_get(reply, "error", G_TYPE_ERROR, &error, nullptr);
    std::string type = "Internal";
    std::string message = std::string(what) + " failed";
    // The 1.22 header declares the error quark without C linkage, so the
    // domain is looked up by its name.
    auto webrtc_domain = g_quark_from_static_string("gst-webrtc-error-quark");
    // Error codes mean something only within their domain, so both are compared. An invalid-state
    // error with message "x" gives "an RtcError occurred: InvalidState - x"; with no message and
    // `what` as "offer", an unrelated error gives "an RtcError occurred: Internal - offer failed".
    if (error) {
        if (error->domain == webrtc_domain && error->code == GST_WEBRTC_ERROR_INVALID_STATE)
            type = "InvalidState";
        else if (error->domain == webrtc_domain && error->code == GST_WEBRTC_ERROR_SDP_SYNTAX_ERROR)
            type = "InvalidParameter";
        if (error->message && *error->message) message = error->message;
    }
    return "an RtcError occurred: " + type + " - " + message;
}

}  // namespace plinthwick::calls
