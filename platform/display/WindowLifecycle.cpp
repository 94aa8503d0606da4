#include "platform/display/WindowLifecycle.h"

#include "platform/runtime/DispatchQueue.h"
#include "platform/runtime/ThreadRules.h"
#include "platform/ui/Application.h"

namespace platform::display_detail {
namespace {

// The screen savers that say on the session bus when they lock the screen: the
// freedesktop.org name, and GNOME's own; each is both the bus name and the interface.
constexpr const char* screenSavers[] = {"org.freedesktop.ScreenSaver", "org.gnome.ScreenSaver"};

}  // namespace

WindowLifecycle::WindowLifecycle(GtkWindow* toplevel, GDBusConnection* sessionBus)
    : toplevel_(toplevel), sessionBus_(sessionBus) {
  requireMainThread();
  g_signal_connect(toplevel_, "notify::is-active", G_CALLBACK(onWindowChanged), this);
  if (gtk_widget_get_realized(GTK_WIDGET(toplevel_))) {
    watchSurface();
  } else {
    g_signal_connect(toplevel_, "realize", G_CALLBACK(onRealized), this);
  }
  if (!sessionBus_) return;
  for (const char* screenSaver : screenSavers) {
    screenSaverSubscriptions_.push_back(g_dbus_connection_signal_subscribe(
        sessionBus_, screenSaver, screenSaver, "ActiveChanged", nullptr, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        onScreenSaverChanged, this, nullptr));
  }
}

WindowLifecycle::~WindowLifecycle() {
  requireMainThread();
  for (const guint subscription : screenSaverSubscriptions_) {
    g_dbus_connection_signal_unsubscribe(sessionBus_, subscription);
  }
  if (surface_) g_signal_handlers_disconnect_by_data(surface_, this);
  g_signal_handlers_disconnect_by_data(toplevel_, this);
}

void WindowLifecycle::onRealized(GtkWidget* /*widget*/, WindowLifecycle* lifecycle) { lifecycle->watchSurface(); }

void WindowLifecycle::onWindowChanged(GObject* /*object*/, GParamSpec* /*property*/, WindowLifecycle* lifecycle) {
  lifecycle->scheduleFollow();
}

void WindowLifecycle::onScreenSaverChanged(GDBusConnection* /*connection*/, const gchar* /*sender*/,
                                           const gchar* /*path*/, const gchar* /*interface*/,
                                           const gchar* /*signal*/, GVariant* parameters, gpointer data) {
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
  gboolean active = FALSE;
  g_variant_get(parameters, "(b)", &active);
  auto* lifecycle = static_cast<WindowLifecycle*>(data);
  lifecycle->screenLocked_ = active == TRUE;
  lifecycle->scheduleFollow();
}

void WindowLifecycle::watchSurface() {
  if (surface_) return;
  surface_ = gtk_native_get_surface(GTK_NATIVE(toplevel_));
  if (surface_) g_signal_connect(surface_, "notify::state", G_CALLBACK(onWindowChanged), this);
}

void WindowLifecycle::scheduleFollow() {
  if (followScheduled_) return;
  followScheduled_ = true;
  DispatchQueue::main().async([alive = std::weak_ptr(alive_), this] {
    if (!alive.lock()) return;
    followScheduled_ = false;
    follow();
  });
}

void WindowLifecycle::follow() {
  auto& application = Application::sharedApplication();
  if (!application.hasLaunched()) return;
  const bool minimised =
      surface_ && (gdk_toplevel_get_state(GDK_TOPLEVEL(surface_)) & GDK_TOPLEVEL_STATE_MINIMIZED) != 0;
  if (minimised || screenLocked_) {
    application.moveTo(ApplicationState::Background);
    return;
  }
  // Until the desktop first gives the window the focus, the launch's Active stands: a window
  // opens before it has the focus, and a desktop that gives none still shows the app.
  const bool focused = gtk_window_is_active(toplevel_);
  focusedOnce_ = focusedOnce_ || focused;
  application.moveTo(focused || !focusedOnce_ ? ApplicationState::Active : ApplicationState::Inactive);
}

}  // namespace platform::display_detail
