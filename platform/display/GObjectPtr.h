#pragma once

#include <glib-object.h>

#include <memory>

// Private to platform/display: ownership of a GLib object reference.
namespace platform::display_detail {

struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};

// Holds one reference, released with g_object_unref.
template <class T>
using GObjectPtr = std::unique_ptr<T, ObjectUnref>;

}  // namespace platform::display_detail
