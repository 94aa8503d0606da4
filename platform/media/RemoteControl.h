#pragma once

#include <cstdint>
#include <memory>

namespace platform {

enum class EventType : std::int64_t { Touches = 0, Motion = 1, RemoteControl = 2 };

enum class EventSubtype : std::int64_t {
  None = 0,
  RemoteControlPlay = 100,
  RemoteControlPause = 101,
  RemoteControlStop = 102,
  RemoteControlTogglePlayPause = 103,
  RemoteControlNextTrack = 104,
  RemoteControlPreviousTrack = 105,
  RemoteControlBeginSeekingBackward = 106,
  RemoteControlEndSeekingBackward = 107,
  RemoteControlBeginSeekingForward = 108,
  RemoteControlEndSeekingForward = 109,
};

struct Event {
  EventType type = EventType::Touches;
  EventSubtype subtype = EventSubtype::None;
};

// Something that takes remote-control events (the media keys and the desktop's media
// controls). Main thread only.
class RemoteControlResponder {
 public:
  RemoteControlResponder() = default;
  virtual ~RemoteControlResponder() = default;
  RemoteControlResponder(const RemoteControlResponder&) = delete;
  RemoteControlResponder& operator=(const RemoteControlResponder&) = delete;

  [[nodiscard]] virtual bool canBecomeFirstResponder() const { return false; }
  // Makes this the responder that remote-control events reach when the key window's first
  // responder chain takes none; false, changing nothing, when it cannot become one.
  [[nodiscard]] bool becomeFirstResponder();
  virtual void remoteControlReceivedWithEvent(const Event& event) = 0;

 private:
  friend class RemoteControl;
  // Lets RemoteControl hold this responder without keeping it alive.
  std::shared_ptr<RemoteControlResponder*> self_ = std::make_shared<RemoteControlResponder*>(this);
};

// Hands remote-control events to the app once it has begun receiving them: to the first
// responder of the key window's chain (the first responder view and its superviews) that
// is a RemoteControlResponder, or, with none there, to the last responder that became first
// responder through becomeFirstResponder() and still exists. Events come from the desktop's
// media controls (MPRIS), from the window's media keys and from deliverEvent(). One per
// process; main thread only.
class RemoteControl {
 public:
  enum class MediaKey { PlayPause, Play, Pause, Stop, NextTrack, PreviousTrack, Rewind, FastForward };
  enum class KeyAction { Press, Release };

  [[nodiscard]] static RemoteControl& sharedInstance();

  // Also offers the app to the desktop's media controls.
  void beginReceivingRemoteControlEvents();
  [[nodiscard]] bool isReceivingRemoteControlEvents() const { return receiving_; }

  // Delivers `event` as described above. Dropped before receiving has begun, and unless it
  // is a remote-control event of a subtype listed in EventSubtype.
  void deliverEvent(const Event& event);
  // A media key of the window: a press plays, pauses, stops or changes track; holding rewind
  // or fast forward seeks backwards or forwards until the key is released.
  void handleMediaKey(MediaKey key, KeyAction action);

  RemoteControl(const RemoteControl&) = delete;
  RemoteControl& operator=(const RemoteControl&) = delete;

 private:
  friend class RemoteControlResponder;

  RemoteControl() = default;
  [[nodiscard]] RemoteControlResponder* responderInKeyWindowChain() const;

  bool receiving_ = false;
  std::weak_ptr<RemoteControlResponder*> lastFirstResponder_;
};

}  // namespace platform
