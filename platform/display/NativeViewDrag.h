#pragma once

#include <functional>
#include <memory>

#include "platform/ui/Touch.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkGesture GtkGesture;

namespace platform::display_detail {

// Makes a drag with the first mouse button on a native widget (the web engine's view) a
// finger's drag, as on a phone: once the pointer has moved further than the desktop's drag
// threshold, the press becomes a touch handed to `sendTouch` from where it began (positions
// in the widget's coordinates), and the widget sees nothing of it. A press let go before
// that reaches the widget as it came, followed by its release: a click, in the widget's own
// hands. Touchscreen fingers are left to the widget. Held by the desktop window for as long
// as it shows the widget; main thread only.
class NativeViewDrag {
 public:
  using TouchSender = std::function<void(TouchPhase phase, Point inWidget)>;

  NativeViewDrag(GtkWidget* widget, TouchSender sendTouch);
  ~NativeViewDrag();
  NativeViewDrag(const NativeViewDrag&) = delete;
  NativeViewDrag& operator=(const NativeViewDrag&) = delete;

  // The GTK side, private to the .cpp.
  struct State;

 private:
  GtkWidget* widget_;
  GtkGesture* gesture_;  // owned by the widget while attached
  std::unique_ptr<State> state_;
};

}  // namespace platform::display_detail
