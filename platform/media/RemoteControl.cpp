/*
 * Routes remote-control events, from the desktop's media service, from media keys or from direct
 * delivery, to one responder. Nothing passes until receiving has begun. The responder is looked
 * for first up the key window's first-responder chain, then as the last responder that took first
 * responder. That last responder is held through a weak handle to the responder's own self
 * pointer, so a destroyed responder is simply skipped.
 */
#include "platform/media/RemoteControl.h"

#include "platform/media/MprisService.h"
#include "platform/runtime/ThreadRules.h"
#include "platform/ui/Application.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace platform {
namespace {

// Relies on the remote-control subtypes being numbered without gaps from play to
// end-seeking-forward; None and any other value fall outside.
bool isRemoteControlSubtype(EventSubtype subtype) {
  const auto value = static_cast<std::int64_t>(subtype);
  return value >= static_cast<std::int64_t>(EventSubtype::RemoteControlPlay) &&
         value <= static_cast<std::int64_t>(EventSubtype::RemoteControlEndSeekingForward);
}

}  // namespace

bool RemoteControlResponder::becomeFirstResponder() {
  requireMainThread();
  if (!canBecomeFirstResponder()) return false;
  // Only the weak handle is kept, so this responder is not kept alive; once it is destroyed the
  // handle no longer locks.
  RemoteControl::sharedInstance().lastFirstResponder_ = self_;
  return true;
}

RemoteControl& RemoteControl::sharedInstance() {
  // Created once and never destroyed, so it outlives every responder and window.
  static auto* instance = new RemoteControl;
  return *instance;
}

void RemoteControl::beginReceivingRemoteControlEvents() {
  requireMainThread();
  receiving_ = true;
  media_detail::MprisService::sharedInstance().start();
}

void RemoteControl::deliverEvent(const Event& event) {
  requireMainThread();
  // A non-remote event, an unlisted subtype, or any event before
  // beginReceivingRemoteControlEvents() is dropped here.
  if (!receiving_ || event.type != EventType::RemoteControl || !isRemoteControlSubtype(event.subtype)) return;
  // The key window's chain wins; the last first responder only gets events the chain does not
  // take.
  if (auto* responder = responderInKeyWindowChain()) {
    responder->remoteControlReceivedWithEvent(event);
    return;
  }
  // Locks the weak handle, then dereferences the stored responder pointer.
  if (const auto last = lastFirstResponder_.lock()) (*last)->remoteControlReceivedWithEvent(event);
}

void RemoteControl::handleMediaKey(MediaKey key, KeyAction action) {
  requireMainThread();
  // Release leaves pressed false, which selects the end-of-seek subtypes below.
  const bool pressed = action == KeyAction::Press;
  auto subtype = EventSubtype::None;
  switch (key) {
    case MediaKey::Rewind:
      subtype = pressed ? EventSubtype::RemoteControlBeginSeekingBackward : EventSubtype::RemoteControlEndSeekingBackward;
      break;
    case MediaKey::FastForward:
      subtype = pressed ? EventSubtype::RemoteControlBeginSeekingForward : EventSubtype::RemoteControlEndSeekingForward;
      break;
    case MediaKey::PlayPause:
      subtype = EventSubtype::RemoteControlTogglePlayPause;
      break;
    case MediaKey::Play:
      subtype = EventSubtype::RemoteControlPlay;
      break;
    case MediaKey::Pause:
      subtype = EventSubtype::RemoteControlPause;
      break;
    case MediaKey::Stop:
      subtype = EventSubtype::RemoteControlStop;
      break;
    case MediaKey::NextTrack:
      subtype = EventSubtype::RemoteControlNextTrack;
      break;
    case MediaKey::PreviousTrack:
      subtype = EventSubtype::RemoteControlPreviousTrack;
      break;
  }
  // Only rewind and fast forward act on the release as well.
  const bool held = key == MediaKey::Rewind || key == MediaKey::FastForward;
  // Releasing play/pause sends nothing; releasing rewind sends the end of seeking backwards.
  if (pressed || held) deliverEvent(Event{EventType::RemoteControl, subtype});
}

RemoteControlResponder* RemoteControl::responderInKeyWindowChain() const {
  const auto window = Application::sharedApplication().keyWindow();
  // Walks from the key window's first responder up through superviews; without a key window there
  // is no chain.
  for (auto view = window ? window->firstResponder() : nullptr; view; view = view->superview()) {
    // The first view up the chain that is also a RemoteControlResponder takes the event.
    if (auto* responder = dynamic_cast<RemoteControlResponder*>(view.get())) return responder;
  }
  return nullptr;
}

}  // namespace platform
