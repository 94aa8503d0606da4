#include "platform/display/NativeViewDrag.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/runtime/ThreadRules.h"

namespace platform::display_detail {

namespace {

struct EventUnref {
  void operator()(GdkEvent* event) const { gdk_event_unref(event); }
};
using EventPtr = std::unique_ptr<GdkEvent, EventUnref>;

}  // namespace

struct NativeViewDrag::State {
  GtkWidget* widget;
  TouchSender sendTouch;
  // The press of the button held now, kept from the widget until it is a click or a drag.
  EventPtr press{};
  Point start{};
  bool dragging = false;
  // Events handed back to the widget, to let through when they come round again.
  std::vector<EventPtr> handedBack{};

  [[nodiscard]] double dragThreshold() const {
    int threshold = 8;
    g_object_get(gtk_widget_get_settings(widget), "gtk-dnd-drag-threshold", &threshold, nullptr);
    return threshold;
  }

  // Whether `event` is one handed back. Those come round before any later press, so a new
  // press finds none still to come.
  bool wasHandedBack(GdkEvent* event) {
    const bool found = std::any_of(handedBack.begin(), handedBack.end(),
                                   [event](const EventPtr& held) { return held.get() == event; });
    if (!found) handedBack.clear();
    return found;
  }

  // The widget gets the press and its release after all, in their order, as they came.
  void handBack(GdkEvent* release) {
    GdkDisplay* display = gtk_widget_get_display(widget);
    for (GdkEvent* event : {press.get(), release}) {
      if (!event) continue;
      handedBack.emplace_back(gdk_event_ref(event));
      // The only way to give an event back to GTK's queue; later versions deprecate it.
      G_GNUC_BEGIN_IGNORE_DEPRECATIONS
      gdk_display_put_event(display, event);
      G_GNUC_END_IGNORE_DEPRECATIONS
    }
    press.reset();
  }
};

namespace {

using State = NativeViewDrag::State;

void onBegin(GtkGestureDrag* gesture, double x, double y, State* state) {
  GdkEventSequence* sequence = gtk_gesture_single_get_current_sequence(GTK_GESTURE_SINGLE(gesture));
  GdkEvent* event = gtk_gesture_get_last_event(GTK_GESTURE(gesture), sequence);
  // A touchscreen's finger the widget scrolls by itself; a click handed back is the widget's.
  if (sequence || !event || state->wasHandedBack(event)) {
    gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_DENIED);
    return;
  }
  state->press.reset(gdk_event_ref(event));
  state->start = Point{x, y};
  state->dragging = false;
  // Claimed: the widget sees none of the press until it is known to be a click.
  gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_CLAIMED);
}

void onUpdate(GtkGestureDrag* /*gesture*/, double dx, double dy, State* state) {
  const Point at{state->start.x + dx, state->start.y + dy};
  if (!state->dragging) {
    if (!state->press || std::hypot(dx, dy) <= state->dragThreshold()) return;
    state->dragging = true;
    state->press.reset();
    state->sendTouch(TouchPhase::Began, state->start);
  }
  state->sendTouch(TouchPhase::Moved, at);
}

void onEnd(GtkGestureDrag* gesture, double dx, double dy, State* state) {
  if (std::exchange(state->dragging, false)) {
    state->sendTouch(TouchPhase::Ended, Point{state->start.x + dx, state->start.y + dy});
    return;
  }
  if (!state->press) return;
  GdkEventSequence* sequence = gtk_gesture_single_get_current_sequence(GTK_GESTURE_SINGLE(gesture));
  state->handBack(gtk_gesture_get_last_event(GTK_GESTURE(gesture), sequence));
}

void onCancel(GtkGesture* /*gesture*/, GdkEventSequence* /*sequence*/, State* state) {
  state->press.reset();
  if (std::exchange(state->dragging, false)) state->sendTouch(TouchPhase::Cancelled, state->start);
}

}  // namespace

NativeViewDrag::NativeViewDrag(GtkWidget* widget, TouchSender sendTouch)
    : widget_(widget),
      gesture_(gtk_gesture_drag_new()),
      state_(std::make_unique<State>(State{.widget = widget, .sendTouch = std::move(sendTouch)})) {
  requireMainThread();
  gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(gesture_), GDK_BUTTON_PRIMARY);
  // Before the widget's own handlers, which would take the press for the page.
  gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(gesture_), GTK_PHASE_CAPTURE);
  g_signal_connect(gesture_, "drag-begin", G_CALLBACK(onBegin), state_.get());
  g_signal_connect(gesture_, "drag-update", G_CALLBACK(onUpdate), state_.get());
  g_signal_connect(gesture_, "drag-end", G_CALLBACK(onEnd), state_.get());
  g_signal_connect(gesture_, "cancel", G_CALLBACK(onCancel), state_.get());
  gtk_widget_add_controller(widget_, GTK_EVENT_CONTROLLER(gesture_));
}

NativeViewDrag::~NativeViewDrag() {
  requireMainThread();
  g_signal_handlers_disconnect_by_data(gesture_, state_.get());
  gtk_widget_remove_controller(widget_, GTK_EVENT_CONTROLLER(gesture_));
}

}  // namespace platform::display_detail
