/*
 * Lets observers watch an item's status and duration by key, and records the outcome a player
 * reports after loading it. Status is kept as a raw integer in an observed property and handed to
 * observers as a number. Duration is handed on through the shared time conversion. Readiness
 * counts only while the status is still unknown.
 */
#include "platform/media/PlayerItem.h"

#include "platform/media/KeyValueObserving.h"
#include "platform/runtime/ThreadRules.h"

namespace platform {

std::shared_ptr<PlayerItem> PlayerItem::make(URL url) { return std::make_shared<PlayerItem>(PassKey{}, std::move(url)); }

Subscription PlayerItem::observeValueForKey(std::string_view key, std::function<void(const KeyValueChange&)> observer,
                                            ObserveInitial initial) {
  requireMainThread();
  // Any key other than these two falls through to an inactive subscription.
  if (key == "status") {
    return media_detail::observeAsValues(status_, std::move(observer), initial,
                                         [](std::int64_t status) { return Value(status); });
  }
  if (key == "duration") {
    return media_detail::observeAsValues(duration_, std::move(observer), initial, media_detail::timeValue);
  }
  return Subscription();
}

void PlayerItem::becomeReady(MediaTime duration) {
  // Loaded again by another player, it stays as it was.
  if (status() != PlayerItemStatus::Unknown) return;
  // Duration is set before status, so a status observer woken by readiness already reads the real
  // duration.
  duration_.set(duration);
  status_.set(static_cast<std::int64_t>(PlayerItemStatus::ReadyToPlay));
}

void PlayerItem::fail(const Error& error) {
  // Only a repeated failure is ignored, keeping the first error; a failure after readiness still
  // moves the status to failed.
  if (status() == PlayerItemStatus::Failed) return;
  // Stored before the status changes, so status observers can read it.
  error_ = error;
  status_.set(static_cast<std::int64_t>(PlayerItemStatus::Failed));
}

}  // namespace platform
