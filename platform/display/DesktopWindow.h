#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Canvas.h"

typedef struct _GtkWidget GtkWidget;

namespace platform {

class View;
class Window;

// Connects GTK to the desktop's display (X11 or Wayland), once per process; later calls
// answer as the first did. False when there is none, with the reason in `failure` (for an X
// server, what the X library answered). Call it on the main thread, after the process's
// signal mask is set (GTK starts threads).
[[nodiscard]] bool connectToDisplay(std::string& failure);

// The desktop window that shows a platform window. It draws the window's views whenever what
// they draw changes, no more often than the desktop shows frames; it hands the mouse (its
// first button held is a finger on the screen, a double click a double tap), the wheel and
// the keyboard to the window as touches, scrolling and keys (the media keys to the remote
// control); Ctrl and the wheel, or a touchpad's pinch, pinch. It keeps the general
// pasteboard's text and the desktop's clipboard alike, and shows delivered notifications as
// desktop notifications where a session bus offers them, else as a banner across its top (one
// due while the application is in the background shows when it returns). The application's
// state follows the window (minimised, focused) and the screen lock. A new size goes to the
// screen and the window, as a rotation would; closing it terminates the application. From its opening, the main run loop runs GLib's main context. Main
// thread only; it shows until it is destroyed.
class DesktopWindow : public std::enable_shared_from_this<DesktopWindow> {
 public:
  // After connectToDisplay(). The desktop window takes the platform window's size and the
  // bundle's name as its title.
  [[nodiscard]] static std::shared_ptr<DesktopWindow> open(std::shared_ptr<Window> window);
  ~DesktopWindow();
  DesktopWindow(const DesktopWindow&) = delete;
  DesktopWindow& operator=(const DesktopWindow&) = delete;

  // What it shows, or will show at its next frame.
  [[nodiscard]] const Canvas& shownCanvas() const;

  // Brings the window to the front where the desktop allows it: restored when minimised,
  // raised and given the keyboard focus.
  void present();

  // Posted on the main thread, with the desktop window as object, once it opened.
  static constexpr const char* didOpenNotification = "DesktopWindowDidOpenNotification";

  // The desktop window that shows `window`; null when none does.
  [[nodiscard]] static std::shared_ptr<DesktopWindow> showing(const Window& window);
  // Whether any desktop window is open in the process.
  [[nodiscard]] static bool anyIsOpen();

  // A native widget (the web engine's view) shown over the drawing at `view`'s place, and
  // placed again at every frame: shown only while the view is in this window, neither it nor
  // a view around it is hidden or transparent, and no view in front of it covers any of it
  // (an alert, a presented screen). A drag on it with the first button is a finger's drag
  // on the window (the page's scroll view takes it), a click stays the widget's. `willShow`,
  // when given, is told just before the widget shows (true) or hides (false); it must not add
  // or remove native views. The desktop window holds a reference to the widget until
  // removeNativeView(), or until it goes itself.
  void addNativeView(GtkWidget* widget, std::weak_ptr<View> view, std::function<void(bool shows)> willShow = {});
  void removeNativeView(GtkWidget* widget);

  // The GTK side, private to the .cpp.
  struct Host;

 private:
  struct PassKey {};

 public:
  DesktopWindow(PassKey, std::shared_ptr<Window> window);

 private:
  std::unique_ptr<Host> host_;
};

}  // namespace platform
