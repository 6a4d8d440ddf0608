#pragma once

// Ownership of one GObject reference kept beyond a scope (a member, a
// pending answer). Within a scope g_autoptr serves.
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

}  // namespace plinthwick::shell
