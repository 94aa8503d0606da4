#pragma once

// Private to platform/display: the application's state as its desktop window shows it.

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <memory>
#include <vector>

namespace platform::display_detail {

// Keeps the Application's state with what the desktop does to the window: in the background
// while the window is minimised or hidden (both come as the toplevel's minimised state) or
// while the session's screen saver is active (its ActiveChanged signal, where a session bus
// offers one); otherwise active while the window has the keyboard focus and inactive while it
// has not (once it has had it: until then it stays active, as launched). Each change takes the Application through the steps to the new state, once;
// nothing moves before the Application has launched. Made by the desktop window for its
// toplevel, main thread only; everything it connected is disconnected when it goes.
class WindowLifecycle {
 public:
  // `sessionBus` may be null: then the screen lock is not followed.
  WindowLifecycle(GtkWindow* toplevel, GDBusConnection* sessionBus);
  ~WindowLifecycle();
  WindowLifecycle(const WindowLifecycle&) = delete;
  WindowLifecycle& operator=(const WindowLifecycle&) = delete;

 private:
  static void onRealized(GtkWidget* widget, WindowLifecycle* lifecycle);
  static void onWindowChanged(GObject* object, GParamSpec* property, WindowLifecycle* lifecycle);
  static void onScreenSaverChanged(GDBusConnection* connection, const gchar* sender, const gchar* path,
                                   const gchar* interface, const gchar* signal, GVariant* parameters,
                                   gpointer lifecycle);

  void watchSurface();
  // Follows on the main queue, not inside GTK's or GDBus's signal: what the steps set off (a
  // lock screen, transfers moving) runs as any other task. One follow for any number of
  // changes before it runs.
  void scheduleFollow();
  // Moves the Application to the state the window and the screen show now.
  void follow();

  GtkWindow* toplevel_;
  GdkSurface* surface_ = nullptr;  // once realised
  GDBusConnection* sessionBus_;
  std::vector<guint> screenSaverSubscriptions_;
  bool screenLocked_ = false;
  bool focusedOnce_ = false;
  bool followScheduled_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace platform::display_detail
