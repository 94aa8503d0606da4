/*
 * Runs one pass of GLib's default main context by hand, in the order acquire, prepare, query,
 * poll, check, dispatch and release, so that the poll waits no longer than the run loop's own
 * deadline; wakeUp() cuts that poll short.
 */
#include "platform/display/GLibEventPump.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform::display_detail {

bool GLibEventPump::pumpEvents(TimeInterval timeout) {
  GMainContext* context = g_main_context_default();
  // Another thread owns the context, so this returns at once without waiting or dispatching.
  if (!g_main_context_acquire(context)) return false;
  gint priority = 0;
  (void)g_main_context_prepare(context, &priority);
  gint glibTimeout = -1;
  gint count = 0;
  for (;;) {
    count = g_main_context_query(context, priority, &glibTimeout, pollFds_.data(), static_cast<gint>(pollFds_.size()));
    // The query reports how many descriptors it needs, so the array grows and is queried again
    // when that count is larger.
    if (static_cast<std::size_t>(count) <= pollFds_.size()) break;
    pollFds_.resize(static_cast<std::size_t>(count));
  }
  // Rounded up: a wait cut to 0 ms would spin until a timer's last fraction of a millisecond.
  const double ourTimeout = std::ceil(timeout * 1000);
  // Clamped, so a very long or infinite timeout still fits in a gint.
  const gint ours = ourTimeout >= std::numeric_limits<gint>::max() ? std::numeric_limits<gint>::max()
                                                                   : static_cast<gint>(ourTimeout);
  // A negative GLib timeout means GLib has no deadline of its own, e.g. ours 2500 ms with GLib's
  // 100 ms waits 100 ms.
  const gint wait = glibTimeout < 0 ? ours : std::min(glibTimeout, ours);
  (void)g_main_context_get_poll_func(context)(pollFds_.data(), static_cast<guint>(count), wait);
  const bool ready = g_main_context_check(context, priority, pollFds_.data(), count);
  if (ready) g_main_context_dispatch(context);
  g_main_context_release(context);
  return ready;
}

void GLibEventPump::wakeUp() { g_main_context_wakeup(g_main_context_default()); }

}  // namespace platform::display_detail
