#pragma once

#include <gst/gst.h>

#include <atomic>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Small owners for GStreamer references and a promise wait that gives up
// when the peer it serves is closed.
namespace plinthwick::calls {

struct GstObjectUnref {
    void operator()(gpointer object) const {
        if (object) gst_object_unref(object);
    }
};
using ElementPtr = std::unique_ptr<GstElement, GstObjectUnref>;

struct StructureFree {
    void operator()(GstStructure* s) const {
        if (s) gst_structure_free(s);
    }
};
using StructurePtr = std::unique_ptr<GstStructure, StructureFree>;

// The elements every call needs.
extern const std::vector<std::string_view> kCallElements;

// Loads the media library and checks that every element in `required` is
// there. Nothing is kept of a failure; a caller trying again after one asks
// for a rescan of the plugins, so a plugin installed meanwhile is found.
std::expected<void, std::string> init_media_library(bool rescan_plugins,
                                                    const std::vector<std::string_view>& required = kCallElements);

// Does ahead what the first call would otherwise wait for, once the library
// is started: loads the plugins of the call elements and makes the
// process's DTLS certificate, which the first DTLS element generates for
// every later one (an RSA key: a third of a second on a quiet machine,
// seconds on a busy one).
void prepare_first_call();

// Makes an element or says which one is missing.
std::expected<GstElement*, std::string> make_element(const char* factory, const char* name = nullptr);

// Stops a pipeline, detaches its bus handler and drops the reference.
void end_pipeline(GstElement* pipeline);

// Feeds an appsrc from a track's samples: timestamps are the receiving
// pipeline's own (the appsrc stamps on arrival), so the track's are dropped.
class AppSrcInput {
public:
    explicit AppSrcInput(GstElement* appsrc);
    ~AppSrcInput();
    AppSrcInput(const AppSrcInput&) = delete;
    AppSrcInput& operator=(const AppSrcInput&) = delete;

    void push(GstSample* sample);

private:
    GstElement* source_;
    GstCaps* caps_ = nullptr;  // on the pushing thread only
};

// A promise whose reply can be awaited from any thread other than the media
// library's own; `closed` is polled so a closing peer ends the wait.
class PromiseWait {
public:
    PromiseWait();
    ~PromiseWait();
    PromiseWait(const PromiseWait&) = delete;
    PromiseWait& operator=(const PromiseWait&) = delete;

    GstPromise* promise() const { return promise_; }
    // The reply (a copy; null when the promise replied without one), or
    // "native-peer-closed" when `closed` became true first.
    std::expected<StructurePtr, std::string> wait(const std::atomic<bool>& closed);

    struct State;

private:
    std::shared_ptr<State> state_;
    GstPromise* promise_;
};

// "an RtcError occurred: <type> - <message>" from a promise reply's "error"
// field, or nothing when the reply carries none.
std::optional<std::string> reply_error(const GstStructure* reply, const char* what);

}  // namespace plinthwick::calls
