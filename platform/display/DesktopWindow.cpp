/*
 * Shows a Window in a GTK toplevel. A custom canvas widget draws the Window's canvas through the
 * shared CanvasRenderer, and controllers on it turn mouse, touch, wheel, pinch, key and
 * input-method events into the Window's touches, pinches, scrolls and key presses. Each
 * DesktopWindow owns a Host holding its GTK objects and state. open() hooks that Host to the main
 * run loop (refreshing before each wait), to the pasteboard, to notifications and to foreground
 * changes; the destructor unhooks all of these before destroying the toplevel. Native GTK widgets
 * sit in an overlay above the canvas, placed where their views are, and notifications go to the
 * session bus's notification service or else appear as a banner drawn on the canvas.
 */
#include "platform/display/DesktopWindow.h"

#include <gtk/gtk.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "platform/base/Log.h"
#include "platform/display/CanvasRenderer.h"
#include "platform/display/GLibEventPump.h"
#include "platform/display/GObjectPtr.h"
#include "platform/display/NativeViewDrag.h"
#include "platform/display/NativeViewPlace.h"
#include "platform/display/SessionBus.h"
#include "platform/display/WindowLifecycle.h"
#include "platform/display/X11Connection.h"
#include "platform/media/RemoteControl.h"
#include "platform/runtime/DispatchQueue.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/RunLoop.h"
#include "platform/runtime/Subscription.h"
#include "platform/runtime/ThreadRules.h"
#include "platform/storage/Bundle.h"
#include "platform/ui/Application.h"
#include "platform/ui/KeyPress.h"
#include "platform/ui/LocalNotification.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/Screen.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/Window.h"

// The widget the views are drawn in: it asks its host for its picture and tells it its size.
G_DECLARE_FINAL_TYPE(VexmoCanvas, vexmo_canvas, VEXMO, CANVAS, GtkWidget)

struct _VexmoCanvas {
  // Must stay the first member, since GObject casts between the widget and this struct by address.
  GtkWidget parent_instance;
  platform::DesktopWindow::Host* host;  // cleared before the host goes
};

G_DEFINE_TYPE(VexmoCanvas, vexmo_canvas, GTK_TYPE_WIDGET)

namespace platform {

using display_detail::GObjectPtr;

namespace {

// How long a banner stays, in seconds.
constexpr TimeInterval bannerDuration = 4;

// Falls back to a fixed name when the bundle's info has no string under BundleName. Used for the
// window title, notification titles and banners.
std::string bundleName() {
  const auto& info = Bundle::mainBundle().infoDictionary();
  if (const auto found = info.find("BundleName"); found != info.end()) {
    if (const auto* name = found->second.asString()) return *name;
  }
  return "Vexmo";
}

// Keypad variants map to the same keys as the main ones. Any other key gives nothing, so
// keyPressed tries its other routes.
std::optional<Key> editingKey(guint keyval) {
  switch (keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
      return Key::Return;
    case GDK_KEY_BackSpace:
      return Key::Backspace;
    case GDK_KEY_Delete:
    case GDK_KEY_KP_Delete:
      return Key::Delete;
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
      return Key::Left;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
      return Key::Right;
    case GDK_KEY_Home:
    case GDK_KEY_KP_Home:
      return Key::Home;
    case GDK_KEY_End:
    case GDK_KEY_KP_End:
      return Key::End;
    case GDK_KEY_Escape:
      return Key::Escape;
    default:
      return std::nullopt;
  }
}

// The keyboard's media keys. Its play key toggles, as the desktop's own media controls do.
std::optional<RemoteControl::MediaKey> mediaKey(guint keyval) {
  switch (keyval) {
    case GDK_KEY_AudioPlay:
      return RemoteControl::MediaKey::PlayPause;
    case GDK_KEY_AudioPause:
      return RemoteControl::MediaKey::Pause;
    case GDK_KEY_AudioStop:
      return RemoteControl::MediaKey::Stop;
    case GDK_KEY_AudioNext:
      return RemoteControl::MediaKey::NextTrack;
    case GDK_KEY_AudioPrev:
      return RemoteControl::MediaKey::PreviousTrack;
    case GDK_KEY_AudioRewind:
      return RemoteControl::MediaKey::Rewind;
    case GDK_KEY_AudioForward:
      return RemoteControl::MediaKey::FastForward;
    default:
      return std::nullopt;
  }
}

// Every open desktop window, for native views to find theirs.
std::vector<DesktopWindow*>& openWindows() {
  // Allocated once and never destroyed. The constructor adds each window and the destructor
  // removes it.
  static auto* open = new std::vector<DesktopWindow*>;
  return *open;
}

}  // namespace

// Held by a unique_ptr, so its address never moves. Signal handlers, observers and lambdas keep
// raw &host pointers, which stay valid until the destructor disconnects or cancels them.
struct DesktopWindow::Host {
  struct Banner {
    std::string title;
    std::string body;
  };
  struct NativeView {
    GObjectPtr<GtkWidget> widget;
    std::weak_ptr<View> view;
    std::function<void(bool shows)> willShow;
    std::optional<Rect> place;
    // A drag on it scrolls, as a finger's would.
    std::unique_ptr<display_detail::NativeViewDrag> drag;
  };

  // Set in open() once a shared_ptr exists. Async callbacks lock it to learn whether the window is
  // still there.
  std::weak_ptr<DesktopWindow> owner;
  std::shared_ptr<Window> window;
  GtkWidget* toplevel = nullptr;  // GTK keeps toplevels; destroyed with the host
  GtkWidget* overlay = nullptr;   // inside the toplevel: the canvas, native views over it
  GtkWidget* canvas = nullptr;    // inside the overlay
  std::vector<NativeView> nativeViews;
  GObjectPtr<GtkIMContext> inputMethod;
  Canvas shown;
  // Copied from the last drawn canvas's wantsNextFrame; the tick callback keeps running while it
  // is true.
  bool animating = false;
  bool showsBusyPointer = false;
  // Zero while no tick callback is installed.
  guint tickCallback = 0;
  Point dragStart;
  // The press before, to count the clicks of a double click as the desktop's settings do.
  guint32 lastPressTime = 0;
  // Presses in the current run, 1 for a single click and 2 for a double; sent with every touch.
  int tapCount = 0;
  double zoomScale = 1;  // a touchpad pinch's scale so far
  Point pointer;  // where the pointer is over the window, for the wheel
  Subscription beforeWaiting;
  // The clipboard: the desktop's text goes into the general pasteboard and back.
  GdkClipboard* clipboard = nullptr;
  // The handler id, so the destructor can disconnect exactly this handler.
  gulong clipboardChanged = 0;
  Subscription pasteboardChanges;
  // True while desktop text is being copied into the pasteboard, so the pasteboard observer does
  // not send it straight back to the desktop.
  bool takingDesktopText = false;
  // Notifications.
  GObjectPtr<GDBusConnection> sessionBus;
  std::optional<Banner> banner;
  // Bumped for each banner. A removal timer clears the banner only if no later banner has been
  // shown since.
  unsigned bannerCount = 0;
  // A banner due while the app was in the background, shown when it returns.
  std::optional<std::string> bannerOnReturn;
  Subscription foregroundReturns;
  std::unique_ptr<display_detail::WindowLifecycle> lifecycle;

  void refresh();
  void placeNativeViews();
  [[nodiscard]] const NativeView* nativeViewOf(GtkWidget* widget) const;
  void drawBanner(Canvas& canvas) const;
  void resized(int width, int height);
  void sendTouch(TouchPhase phase, double x, double y) { window->sendTouch(phase, Point{x, y}, tapCount); }
  void countTap(guint32 time, Point place);
  bool keyPressed(guint keyval, GdkModifierType state);
  void readDesktopClipboard();
  void present(const LocalNotification& notification);
  void showBanner(const std::string& body);
};

// Runs before each wait of the main run loop and on every frame tick while animating. Native views
// are placed first, then a fresh canvas is drawn and compared with the one shown.
void DesktopWindow::Host::refresh() {
  placeNativeViews();
  // The status bar's network-activity indicator.
  if (const bool busy = isNetworkActivityIndicatorVisible(); busy != showsBusyPointer) {
    showsBusyPointer = busy;
    gtk_widget_set_cursor_from_name(toplevel, busy ? "progress" : nullptr);
  }
  Canvas canvas;
  window->drawHierarchy(canvas);
  drawBanner(canvas);
  animating = canvas.wantsNextFrame();
  // Only a changed picture queues a draw; an idle window redraws nothing.
  if (!(canvas == shown)) {
    shown = std::move(canvas);
    gtk_widget_queue_draw(this->canvas);
  }
  // At most one tick callback at a time. tickCallback is nonzero while one is installed, and the
  // callback clears it when it removes itself after animation stops.
  if (animating && tickCallback == 0) {
    tickCallback = gtk_widget_add_tick_callback(
        this->canvas,
        [](GtkWidget* /*widget*/, GdkFrameClock* /*clock*/, gpointer data) -> gboolean {
          auto* host = static_cast<Host*>(data);
          host->refresh();
          if (host->animating) return G_SOURCE_CONTINUE;
          host->tickCallback = 0;
          return G_SOURCE_REMOVE;
        },
        this, nullptr);
  }
}

void DesktopWindow::Host::placeNativeViews() {
  bool moved = false;
  for (auto& native : nativeViews) {
    const auto view = native.view.lock();
    auto place = view ? display_detail::nativeViewPlace(*view, *window) : std::nullopt;
    // Views no longer alive get no place, so their widgets are hidden. An unchanged place costs
    // nothing.
    if (place == native.place) continue;
    moved = true;
    // Told only when visibility flips, not on moves. A view shown and then moved hears about it
    // once.
    if (place.has_value() != native.place.has_value() && native.willShow) native.willShow(place.has_value());
    gtk_widget_set_visible(native.widget.get(), place.has_value());
    native.place = place;
  }
  // Reallocating makes the overlay call onNativeViewPosition again for the new places.
  if (moved) gtk_widget_queue_allocate(overlay);
}

const DesktopWindow::Host::NativeView* DesktopWindow::Host::nativeViewOf(GtkWidget* widget) const {
  for (const auto& native : nativeViews) {
    if (native.widget.get() == widget) return &native;
  }
  return nullptr;
}

void DesktopWindow::Host::drawBanner(Canvas& canvas) const {
  if (!banner) return;
  // A window 320 wide gets a banner 304 wide at x 8; one 800 wide gets 500 at x 150.
  const double width = std::min(window->bounds().width() - 16, 500.0);
  const Rect area = Rect::make((window->bounds().width() - width) / 2, 8, width, 64);
  canvas.fill(area, Color{0.12, 0.12, 0.12, 0.94}, 12);
  const double left = area.origin.x + 14;
  canvas.text(banner->title, Rect::make(left, area.origin.y + 8, width - 28, 22),
              TextStyle{.font = Font::boldSystemFontOfSize(15), .color = Color::white()});
  canvas.text(banner->body, Rect::make(left, area.origin.y + 32, width - 28, 24),
              TextStyle{.font = Font::systemFontOfSize(15), .color = Color::white()});
}

void DesktopWindow::Host::resized(int width, int height) {
  const Size size{static_cast<double>(width), static_cast<double>(height)};
  // Allocation can repeat with the same size; only a real change relays out and redraws.
  if (window->frame().size == size) return;
  Screen::mainScreen().setSize(size);
  window->setFrame(Rect{window->frame().origin, size});
  // Now, so that the frame being drawn already shows the new layout.
  window->layoutIfNeeded();
  refresh();
}

void DesktopWindow::Host::countTap(guint32 time, Point place) {
  // Starting values only; g_object_get overwrites both from GTK's settings.
  int doubleClickTime = 400;
  int doubleClickDistance = 5;
  g_object_get(gtk_widget_get_settings(canvas), "gtk-double-click-time", &doubleClickTime,
               "gtk-double-click-distance", &doubleClickDistance, nullptr);
  // dragStart still holds the previous press here, because onDragBegin updates it after this call.
  // With a 400 ms setting, presses at 100 and 350 ms within 5 pixels make tapCount 2; a third
  // press at 900 resets it to 1.
  const bool again = tapCount > 0 && time - lastPressTime <= static_cast<guint32>(doubleClickTime) &&
                     std::abs(place.x - dragStart.x) <= doubleClickDistance &&
                     std::abs(place.y - dragStart.y) <= doubleClickDistance;
  tapCount = again ? tapCount + 1 : 1;
  lastPressTime = time;
}

bool DesktopWindow::Host::keyPressed(guint keyval, GdkModifierType state) {
  const bool shift = (state & GDK_SHIFT_MASK) != 0;
  const bool control = (state & GDK_CONTROL_MASK) != 0;
  // Media keys are checked before editing keys; both are consumed and never reach the input
  // method's text.
  if (const auto key = mediaKey(keyval)) {
    RemoteControl::sharedInstance().handleMediaKey(*key, RemoteControl::KeyAction::Press);
    return true;
  }
  if (const auto key = editingKey(keyval)) {
    window->sendKey(KeyPress{.key = *key, .shift = shift, .control = control});
    return true;
  }
  if (!control) return false;  // typed text comes through the input method
  // Lower-cased first, so Ctrl+Shift+C sends "c" with shift set. Only a to z pass.
  const gunichar letter = gdk_keyval_to_unicode(gdk_keyval_to_lower(keyval));
  if (letter < 'a' || letter > 'z') return false;
  window->sendKey(KeyPress{.text = std::string(1, static_cast<char>(letter)), .shift = shift, .control = true});
  return true;
}

void DesktopWindow::Host::readDesktopClipboard() {
  // Content this process set itself, such as text from the pasteboard observer, is not read back.
  if (gdk_clipboard_is_local(clipboard)) return;
  gdk_clipboard_read_text_async(
      clipboard, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        // Takes ownership of the weak_ptr allocated for this call, so it is freed on every path.
        const std::unique_ptr<std::weak_ptr<DesktopWindow>> owner(static_cast<std::weak_ptr<DesktopWindow>*>(data));
        GError* error = nullptr;
        char* text = gdk_clipboard_read_text_finish(GDK_CLIPBOARD(source), result, &error);
        g_clear_error(&error);
        const auto desktopWindow = owner->lock();
        if (text && desktopWindow) {
          Host& host = *desktopWindow->host_;
          // The flag brackets setString, so the pasteboard's change notice is ignored instead of
          // echoed to the desktop.
          host.takingDesktopText = true;
          Pasteboard::generalPasteboard()->setString(text);
          host.takingDesktopText = false;
        }
        g_free(text);
      },
      new std::weak_ptr<DesktopWindow>(owner));
}

void DesktopWindow::Host::present(const LocalNotification& notification) {
  // A notification with no body, or an empty one, shows nothing.
  if (!notification.alertBody || notification.alertBody->empty()) return;
  if (!sessionBus) {
    showBanner(*notification.alertBody);
    return;
  }
  struct Call {
    std::weak_ptr<DesktopWindow> owner;
    std::string body;
  };
  const std::string title = bundleName();
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  // The empty, null-terminated list passed as the ^as actions argument.
  const gchar* const noActions[] = {nullptr};
  // Notify's arguments in order: application name, 0 to ask for a new notification instead of
  // replacing one, no icon, summary, body, actions, hints, and −1 for the server's default
  // timeout.
  g_dbus_connection_call(
      sessionBus.get(), "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
      "org.freedesktop.Notifications", "Notify",
      g_variant_new("(susss^asa{sv}i)", title.c_str(), 0u, "", title.c_str(), notification.alertBody->c_str(),
                    noActions, &hints, -1),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        // The unique_ptr frees the Call whether or not the call succeeded.
        const std::unique_ptr<Call> call(static_cast<Call*>(data));
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        // The reply's notification id is not kept.
        if (reply) {
          g_variant_unref(reply);
          return;
        }
        // No notification service on the bus: the window shows it instead.
        log("desktop notification not shown (%s): showing a banner", error ? error->message : "no reason given");
        g_clear_error(&error);
        if (const auto owner = call->owner.lock()) owner->host_->showBanner(call->body);
      },
      new Call{owner, *notification.alertBody});
}

void DesktopWindow::Host::showBanner(const std::string& body) {
  // Nobody would see it in a minimised window, nor read it in its few seconds.
  if (Application::sharedApplication().applicationState() == ApplicationState::Background) {
    bannerOnReturn = body;
    return;
  }
  banner = Banner{bundleName(), body};
  // Numbers this banner, so its timer can tell whether a later one replaced it.
  const unsigned shown = ++bannerCount;
  DispatchQueue::main().after(bannerDuration, [weakOwner = owner, shown] {
    const auto desktopWindow = weakOwner.lock();
    // A later banner keeps its own time.
    if (!desktopWindow || desktopWindow->host_->bannerCount != shown) return;
    desktopWindow->host_->banner.reset();
  });
}

namespace {

using Host = DesktopWindow::Host;

// Called on the first button press or touch of a drag.
void onDragBegin(GtkGestureDrag* gesture, double x, double y, Host* host) {
  // The keyboard comes back from a native view (a web page) to the views.
  gtk_widget_grab_focus(host->canvas);
  // Runs before dragStart moves, so the press is compared with the previous one.
  host->countTap(gtk_event_controller_get_current_event_time(GTK_EVENT_CONTROLLER(gesture)), Point{x, y});
  host->dragStart = Point{x, y};
  host->sendTouch(TouchPhase::Began, x, y);
}

void onDragUpdate(GtkGestureDrag* /*gesture*/, double dx, double dy, Host* host) {
  // GTK reports offsets from the drag's start; adding them to dragStart gives the point in the
  // canvas.
  host->sendTouch(TouchPhase::Moved, host->dragStart.x + dx, host->dragStart.y + dy);
}

void onDragEnd(GtkGestureDrag* /*gesture*/, double dx, double dy, Host* host) {
  host->sendTouch(TouchPhase::Ended, host->dragStart.x + dx, host->dragStart.y + dy);
}

void onDragCancel(GtkGesture* /*gesture*/, GdkEventSequence* /*sequence*/, Host* host) {
  // The cancel signal carries no position, so the drag's starting point is sent.
  host->sendTouch(TouchPhase::Cancelled, host->dragStart.x, host->dragStart.y);
}

void onPointerMotion(GtkEventControllerMotion* /*controller*/, double x, double y, Host* host) {
  host->pointer = Point{x, y};
}

gboolean onScroll(GtkEventControllerScroll* controller, double dx, double dy, Host* host) {
  // A wheel's notch moves as far as a few lines; a touchpad gives points already.
  const bool wheel = gtk_event_controller_scroll_get_unit(controller) == GDK_SCROLL_UNIT_WHEEL;
  const auto state = gtk_event_controller_get_current_event_state(GTK_EVENT_CONTROLLER(controller));
  // Ctrl held turns scrolling into a pinch.
  if ((state & GDK_CONTROL_MASK) != 0) {
    // Ctrl and the wheel pinch: each notch up spreads the fingers by a quarter.
    host->window->sendPinch(host->pointer, std::pow(1.25, -dy * (wheel ? 1 : 0.1)));
    return TRUE;
  }
  // A wheel notch scrolls 40 points; touchpad deltas pass through as they are.
  const double step = wheel ? 40 : 1;
  host->window->sendScrollWheel(host->pointer, Point{dx * step, dy * step});
  // Scroll events are always consumed.
  return TRUE;
}

// Each pinch's scale starts again from 1.
void onZoomBegin(GtkGesture* /*gesture*/, GdkEventSequence* /*sequence*/, Host* host) { host->zoomScale = 1; }

// A touchpad's pinch, told as the change since its last step.
void onZoomScaleChanged(GtkGestureZoom* /*gesture*/, double scale, Host* host) {
  // Guards the division and the stored scale against zero or negative values.
  if (scale <= 0 || host->zoomScale <= 0) return;
  // Scales of 1.1 and then 1.21 send 1.1 twice.
  host->window->sendPinch(host->pointer, scale / host->zoomScale);
  host->zoomScale = scale;
}

void onTextCommitted(GtkIMContext* /*context*/, char* text, Host* host) {
  // The input method's committed UTF-8 text, after compose or dead keys, goes to the window as
  // typed text.
  host->window->sendKey(KeyPress{.text = text});
}

gboolean onKeyPressed(GtkEventControllerKey* /*controller*/, guint keyval, guint /*keycode*/, GdkModifierType state,
                      Host* host) {
  // Returning false leaves the key unhandled.
  return host->keyPressed(keyval, state);
}

// Rewind and fast forward seek for as long as they are held.
void onKeyReleased(GtkEventControllerKey* /*controller*/, guint keyval, guint /*keycode*/,
                   GdkModifierType /*state*/, Host* /*host*/) {
  // Only media keys have release actions; other releases are ignored.
  if (const auto key = mediaKey(keyval)) {
    RemoteControl::sharedInstance().handleMediaKey(*key, RemoteControl::KeyAction::Release);
  }
}

void onFocusEnter(GtkEventControllerFocus* /*controller*/, Host* host) {
  // Keeps the input method's focus in step with the canvas's keyboard focus.
  gtk_im_context_focus_in(host->inputMethod.get());
}

void onFocusLeave(GtkEventControllerFocus* /*controller*/, Host* host) {
  gtk_im_context_focus_out(host->inputMethod.get());
}

// Fires on every clipboard change, including this process's own; readDesktopClipboard skips those.
void onClipboardChanged(GdkClipboard* /*clipboard*/, Host* host) { host->readDesktopClipboard(); }

gboolean onNativeViewPosition(GtkOverlay* /*overlay*/, GtkWidget* widget, GdkRectangle* allocation, Host* host) {
  // Returning FALSE for unknown or unplaced widgets leaves GTK to place them itself.
  const auto* native = host->nativeViewOf(widget);
  if (!native || !native->place) return FALSE;
  const Rect& place = *native->place;
  *allocation = GdkRectangle{static_cast<int>(place.origin.x), static_cast<int>(place.origin.y),
                             static_cast<int>(place.width()), static_cast<int>(place.height())};
  return TRUE;
}

gboolean onCloseRequest(GtkWindow* /*window*/, gpointer /*data*/) {
  // Closing the window ends the application. TRUE stops GTK from closing it itself; the destructor
  // destroys the toplevel.
  Application::sharedApplication().terminate();
  return TRUE;
}

}  // namespace

}  // namespace platform

namespace {

// Null once the destructor has cleared it, so every caller checks.
platform::DesktopWindow::Host* hostOf(GtkWidget* widget) { return VEXMO_CANVAS(widget)->host; }

void vexmo_canvas_snapshot(GtkWidget* widget, GtkSnapshot* snapshot) {
  // Draws the canvas refresh last stored; nothing is recomputed here.
  if (auto* host = hostOf(widget)) platform::display_detail::CanvasRenderer::shared().append(snapshot, host->shown);
}

void vexmo_canvas_size_allocate(GtkWidget* widget, int width, int height, int /*baseline*/) {
  // Each allocation hands the widget's size to the Window and the screen.
  if (auto* host = hostOf(widget)) host->resized(width, height);
}

// Small enough to resize freely, large enough for the bars.
void vexmo_canvas_measure(GtkWidget* /*widget*/, GtkOrientation /*orientation*/, int /*forSize*/, int* minimum,
                          int* natural, int* /*minimumBaseline*/, int* /*naturalBaseline*/) {
  *minimum = *natural = 240;
}

}  // namespace

// Wires the canvas widget's drawing, allocation and measuring to the functions above.
static void vexmo_canvas_class_init(VexmoCanvasClass* canvasClass) {
  GtkWidgetClass* widgetClass = GTK_WIDGET_CLASS(canvasClass);
  widgetClass->snapshot = vexmo_canvas_snapshot;
  widgetClass->size_allocate = vexmo_canvas_size_allocate;
  widgetClass->measure = vexmo_canvas_measure;
}

static void vexmo_canvas_init(VexmoCanvas* canvas) {
  // Null until the DesktopWindow constructor links it; the functions above do nothing until then.
  canvas->host = nullptr;
  // Lets the canvas take keyboard focus, which its key and focus controllers need.
  gtk_widget_set_focusable(GTK_WIDGET(canvas), TRUE);
}

namespace platform {

bool connectToDisplay(std::string& failure) {
  requireMainThread();
  // Computed once per process. Later calls repeat the first outcome without retrying, and an empty
  // string means success.
  static const std::string connectionFailure = []() -> std::string {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!x11 && !wayland) return "neither DISPLAY nor WAYLAND_DISPLAY is set";
    // Held while GTK opens its own connection: an X server that resets when its last client
    // leaves cannot reset in between (a reset drops the clients still connecting), and when
    // the server takes no client this one says what the X library answered.
    std::optional<X11Connection> x11Client;
    // Opened only when no Wayland display is named; otherwise GTK is left to connect to Wayland.
    if (!wayland) x11Client.emplace(x11);
    if (gtk_init_check()) {
      // GTK's events are handled on the main thread, in the main run loop's waits.
      RunLoop::main().setEventPump(std::make_shared<display_detail::GLibEventPump>());
      return "";
    }
    // An empty x11Client means WAYLAND_DISPLAY was set, so the message names that display.
    if (!x11Client) return std::string("cannot open the display ") + wayland;
    return std::string("cannot open the display ") + x11 + ": " +
           (x11Client->isOpen() ? "GTK could not, though the X server took another client" : x11Client->failure());
  }();
  if (connectionFailure.empty()) return true;
  failure = connectionFailure;
  return false;
}

std::shared_ptr<DesktopWindow> DesktopWindow::open(std::shared_ptr<Window> window) {
  requireMainThread();
  // PassKey means only this function can make one, so each instance is owned by a shared_ptr.
  auto desktopWindow = std::make_shared<DesktopWindow>(PassKey{}, std::move(window));
  Host& host = *desktopWindow->host_;
  // Set here because the constructor runs before any shared_ptr owns the object.
  host.owner = desktopWindow;
  const std::weak_ptr<DesktopWindow> weakOwner = desktopWindow;

  // Capturing &host is valid because the destructor cancels this subscription before the Host
  // goes.
  host.beforeWaiting = RunLoop::main().addBeforeWaitingObserver([&host] { host.refresh(); });
  host.pasteboardChanges = NotificationCenter::defaultCenter().addObserver(
      Pasteboard::changedNotification, Pasteboard::generalPasteboard().get(), [&host](const Notification&) {
        if (host.takingDesktopText) return;
        if (const auto text = Pasteboard::generalPasteboard()->string()) gdk_clipboard_set_text(host.clipboard, text->c_str());
      });
  // Replaces any presenter set before, so the most recently opened window presents notifications.
  Application::sharedApplication().setLocalNotificationPresenter([weakOwner](const LocalNotification& notification) {
    if (const auto owner = weakOwner.lock()) owner->host_->present(notification);
  });
  host.foregroundReturns = NotificationCenter::defaultCenter().addObserver(
      Application::willEnterForegroundNotification, nullptr, [&host](const Notification&) {
        // exchange clears the pending text, so a deferred banner appears once.
        if (auto body = std::exchange(host.bannerOnReturn, std::nullopt)) host.showBanner(*body);
      });
  // Takes whatever text the desktop clipboard holds at open, before any change signal.
  host.readDesktopClipboard();
  // Refreshed before presenting, so the first frame already has content.
  host.refresh();
  gtk_window_present(GTK_WINDOW(host.toplevel));
  gtk_widget_grab_focus(host.canvas);
  // Posted only after the window is presented and focused.
  NotificationCenter::defaultCenter().post(didOpenNotification, desktopWindow.get());
  return desktopWindow;
}

DesktopWindow::DesktopWindow(PassKey, std::shared_ptr<Window> window) : host_(std::make_unique<Host>()) {
  // Registered first, so showing() and anyIsOpen() find the window from here until the destructor.
  openWindows().push_back(this);
  Host& host = *host_;
  host.window = std::move(window);
  const Size size = host.window->frame().size;

  host.toplevel = gtk_window_new();
  gtk_window_set_title(GTK_WINDOW(host.toplevel), bundleName().c_str());
  // Only the default size; later sizes come to the Window through resized.
  gtk_window_set_default_size(GTK_WINDOW(host.toplevel), static_cast<int>(size.width),
                              static_cast<int>(size.height));
  g_signal_connect(host.toplevel, "close-request", G_CALLBACK(onCloseRequest), nullptr);
  host.canvas = GTK_WIDGET(g_object_new(vexmo_canvas_get_type(), nullptr));
  // Links the widget back to its Host. Until this line its functions draw and resize nothing.
  VEXMO_CANVAS(host.canvas)->host = &host;
  host.overlay = gtk_overlay_new();
  gtk_overlay_set_child(GTK_OVERLAY(host.overlay), host.canvas);
  // The overlay asks this handler where each native view goes.
  g_signal_connect(host.overlay, "get-child-position", G_CALLBACK(onNativeViewPosition), &host);
  gtk_window_set_child(GTK_WINDOW(host.toplevel), host.overlay);

  // A finger on the screen: the first mouse button, or a touch.
  GtkGesture* drag = gtk_gesture_drag_new();
  g_signal_connect(drag, "drag-begin", G_CALLBACK(onDragBegin), &host);
  g_signal_connect(drag, "drag-update", G_CALLBACK(onDragUpdate), &host);
  g_signal_connect(drag, "drag-end", G_CALLBACK(onDragEnd), &host);
  g_signal_connect(drag, "cancel", G_CALLBACK(onDragCancel), &host);
  // The widget owns each controller once added, so none is unreferenced here.
  gtk_widget_add_controller(host.canvas, GTK_EVENT_CONTROLLER(drag));

  // The wheel (and a touchpad's two fingers) scroll what is under the pointer.
  GtkEventController* motion = gtk_event_controller_motion_new();
  g_signal_connect(motion, "motion", G_CALLBACK(onPointerMotion), &host);
  gtk_widget_add_controller(host.canvas, motion);
  GtkEventController* scroll = gtk_event_controller_scroll_new(GTK_EVENT_CONTROLLER_SCROLL_BOTH_AXES);
  g_signal_connect(scroll, "scroll", G_CALLBACK(onScroll), &host);
  gtk_widget_add_controller(host.canvas, scroll);
  // Ctrl and the wheel (above) or a touchpad's two fingers spread or drawn together pinch.
  GtkGesture* zoom = gtk_gesture_zoom_new();
  g_signal_connect(zoom, "begin", G_CALLBACK(onZoomBegin), &host);
  g_signal_connect(zoom, "scale-changed", G_CALLBACK(onZoomScaleChanged), &host);
  gtk_widget_add_controller(host.canvas, GTK_EVENT_CONTROLLER(zoom));

  // Typed text comes through the input method (compose keys, dead keys); editing keys,
  // media keys and Control shortcuts come as they are.
  host.inputMethod.reset(gtk_im_multicontext_new());
  gtk_im_context_set_client_widget(host.inputMethod.get(), host.canvas);
  g_signal_connect(host.inputMethod.get(), "commit", G_CALLBACK(onTextCommitted), &host);
  GtkEventController* keys = gtk_event_controller_key_new();
  // With the input method attached, the key controller offers key events to the input method as
  // well as to key-pressed.
  gtk_event_controller_key_set_im_context(GTK_EVENT_CONTROLLER_KEY(keys), host.inputMethod.get());
  g_signal_connect(keys, "key-pressed", G_CALLBACK(onKeyPressed), &host);
  g_signal_connect(keys, "key-released", G_CALLBACK(onKeyReleased), &host);
  gtk_widget_add_controller(host.canvas, keys);
  GtkEventController* focus = gtk_event_controller_focus_new();
  g_signal_connect(focus, "enter", G_CALLBACK(onFocusEnter), &host);
  g_signal_connect(focus, "leave", G_CALLBACK(onFocusLeave), &host);
  gtk_widget_add_controller(host.canvas, focus);

  host.clipboard = gdk_display_get_clipboard(gdk_display_get_default());
  host.clipboardChanged = g_signal_connect(host.clipboard, "changed", G_CALLBACK(onClipboardChanged), &host);
  // Without a session bus, notifications fall back to banners.
  if (display_detail::sessionBusIsThere()) {
    GError* error = nullptr;
    host.sessionBus.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
    if (!host.sessionBus) log("no session bus (%s): notifications show as banners", error->message);
    g_clear_error(&error);
  }
  // Made last, and given the bus even when it is null.
  host.lifecycle = std::make_unique<display_detail::WindowLifecycle>(GTK_WINDOW(host.toplevel), host.sessionBus.get());
}

DesktopWindow::~DesktopWindow() {
  requireMainThread();
  Host& host = *host_;
  // Teardown order: the lifecycle and all subscriptions go first so no callback reaches the Host.
  // Signal handlers are then disconnected and the canvas unlinked, so later draw or allocation
  // calls do nothing; only then is the toplevel destroyed.
  host.lifecycle.reset();
  host.beforeWaiting.cancel();
  host.pasteboardChanges.cancel();
  host.foregroundReturns.cancel();
  Application::sharedApplication().setLocalNotificationPresenter(nullptr);
  g_signal_handler_disconnect(host.clipboard, host.clipboardChanged);
  g_signal_handlers_disconnect_by_data(host.inputMethod.get(), &host);
  if (host.tickCallback != 0) gtk_widget_remove_tick_callback(host.canvas, host.tickCallback);
  // From here on, snapshot and size_allocate on the canvas find no host.
  VEXMO_CANVAS(host.canvas)->host = nullptr;
  g_signal_handlers_disconnect_by_data(host.overlay, &host);
  // Each native widget leaves the overlay; the NativeView entries drop their references when the
  // Host is freed.
  for (const auto& native : host.nativeViews) gtk_overlay_remove_overlay(GTK_OVERLAY(host.overlay), native.widget.get());
  std::erase(openWindows(), this);
  gtk_window_destroy(GTK_WINDOW(host.toplevel));
}

const Canvas& DesktopWindow::shownCanvas() const { return host_->shown; }

void DesktopWindow::present() {
  requireMainThread();
  gtk_window_present(GTK_WINDOW(host_->toplevel));
}

std::shared_ptr<DesktopWindow> DesktopWindow::showing(const Window& window) {
  requireMainThread();
  for (DesktopWindow* open : openWindows()) {
    // Null when no shared_ptr owns the window any more.
    if (open->host_->window.get() == &window) return open->weak_from_this().lock();
  }
  return nullptr;
}

bool DesktopWindow::anyIsOpen() {
  requireMainThread();
  return !openWindows().empty();
}

void DesktopWindow::addNativeView(GtkWidget* widget, std::weak_ptr<View> view,
                                  std::function<void(bool shows)> willShow) {
  requireMainThread();
  Host& host = *host_;
  // Adding a widget a second time is ignored.
  if (host.nativeViewOf(widget)) return;
  // An own reference, so the widget stays alive while it is listed.
  g_object_ref(widget);
  // Hidden until placeNativeViews finds a place for its view.
  gtk_widget_set_visible(widget, FALSE);
  gtk_overlay_add_overlay(GTK_OVERLAY(host.overlay), widget);
  auto drag = std::make_unique<display_detail::NativeViewDrag>(widget, [&host, widget](TouchPhase phase, Point at) {
    const auto* native = host.nativeViewOf(widget);
    // Touches on the widget are shifted by its place's origin into window coordinates; an unplaced
    // widget uses the origin (0,0).
    const Point origin = native && native->place ? native->place->origin : Point{};
    host.sendTouch(phase, origin.x + at.x, origin.y + at.y);
  });
  host.nativeViews.push_back(Host::NativeView{GObjectPtr<GtkWidget>(widget), std::move(view), std::move(willShow),
                                              std::nullopt, std::move(drag)});
  // Placed at once, without waiting for the next refresh.
  host.placeNativeViews();
}

void DesktopWindow::removeNativeView(GtkWidget* widget) {
  requireMainThread();
  Host& host = *host_;
  if (!host.nativeViewOf(widget)) return;
  gtk_overlay_remove_overlay(GTK_OVERLAY(host.overlay), widget);
  // Erasing drops the entry's reference to the widget and its drag handler.
  std::erase_if(host.nativeViews, [widget](const Host::NativeView& native) { return native.widget.get() == widget; });
}

}  // namespace platform
