#pragma once

// Ownership of one GObject reference kept beyond a scope (a member, a
// pending answer), and of one reference of a type with a release function of
// its own (a boxed type, a list of texts). Within a scope g_autoptr serves.
#include <glib-object.h>

#include <memory>

namespace plinthwick::shell {

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};

template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Takes over a reference the caller already holds (a new object, or a (transfer full) result).
template <typename T>
GObjectPtr<T> adopt(T* object) {
    return GObjectPtr<T>(object);
}

template <auto release>
struct ReleaseWith {
    template <typename T>
    void operator()(T* object) const {
        release(object);
    }
};

template <typename T, auto release>
using OwnedPtr = std::unique_ptr<T, ReleaseWith<release>>;

}  // namespace plinthwick::shell
