/*
 * Checks how the shared RemoteControl delivers remote-control events: it drops all of them until
 * receiving begins, and passes only events of the remote-control type with a real subtype. Each
 * event goes up the first responder's chain, or else to the last responder that became first
 * outside the view tree. Media key presses and releases are turned into event subtypes. Receiver
 * stands for a controller outside the view tree, and ReceivingView for a view inside it that takes
 * the events itself.
 */
#include "platform/media/RemoteControl.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

namespace platform {
namespace {

// A responder outside the view tree, as a screen's controller is.
class Receiver : public RemoteControlResponder {
 public:
  // Passing false makes canBecomeFirstResponder refuse, so becomeFirstResponder on that object
  // fails.
  explicit Receiver(bool canBecomeFirst = true) : canBecomeFirst_(canBecomeFirst) {}
  [[nodiscard]] bool canBecomeFirstResponder() const override { return canBecomeFirst_; }
  // Records only the subtype of each event, so each test can compare what arrived, and in what
  // order, as one vector.
  void remoteControlReceivedWithEvent(const Event& event) override { subtypes.push_back(event.subtype); }
  std::vector<EventSubtype> subtypes;

 private:
  bool canBecomeFirst_;
};

// A view that takes remote-control events itself.
class ReceivingView : public View, public RemoteControlResponder {
 public:
  using View::View;
  void remoteControlReceivedWithEvent(const Event& event) override { subtypes.push_back(event.subtype); }
  std::vector<EventSubtype> subtypes;
};

// The event every delivery test sends, a next-track press of the remote-control type.
constexpr Event next{EventType::RemoteControl, EventSubtype::RemoteControlNextTrack};

TEST(RemoteControlTest, OnlyRemoteControlEventsPassAndOnlyOnceReceivingHasBegun) {
  Receiver receiver;
  ASSERT_TRUE(receiver.becomeFirstResponder());
  auto& remoteControl = RemoteControl::sharedInstance();

  // Receiving has not begun, so this event must be dropped even though a receiver is first
  // responder.
  remoteControl.deliverEvent(next);
  EXPECT_TRUE(receiver.subtypes.empty());

  remoteControl.beginReceivingRemoteControlEvents();
  // The next three events must all be dropped: the wrong event type, a None subtype, and a subtype
  // cast from a raw number. Only the next-track event that follows gets through.
  remoteControl.deliverEvent(Event{EventType::Motion, EventSubtype::RemoteControlPlay});
  remoteControl.deliverEvent(Event{EventType::RemoteControl, EventSubtype::None});
  remoteControl.deliverEvent(Event{EventType::RemoteControl, static_cast<EventSubtype>(110)});
  remoteControl.deliverEvent(next);
  EXPECT_EQ(receiver.subtypes, std::vector<EventSubtype>{EventSubtype::RemoteControlNextTrack});
}

// Three situations are checked in turn. With no first responder in the view tree, the event goes
// to the last outside responder that became first. A chain that takes nothing falls back the same
// way. A chain that holds a receiving view wins over that fallback.
TEST(RemoteControlTest, EventsGoUpTheFirstRespondersChainElseToTheLastFirstResponder) {
  RemoteControl::sharedInstance().beginReceivingRemoteControlEvents();
  const auto window = make<Window>(Rect::make(0, 0, 320, 480));
  window->makeKeyAndVisible();
  const auto plainField = make<TextField>();
  const auto receivingView = make<ReceivingView>();
  const auto fieldInReceivingView = make<TextField>();
  window->addSubview(plainField);
  window->addSubview(receivingView);
  receivingView->addSubview(fieldInReceivingView);
  auto first = std::make_unique<Receiver>();
  Receiver second;
  Receiver unable(false);
  ASSERT_TRUE(first->becomeFirstResponder());
  ASSERT_TRUE(second.becomeFirstResponder());
  // A responder that refuses never becomes the fallback, so it must receive nothing at the end.
  EXPECT_FALSE(unable.becomeFirstResponder());

  RemoteControl::sharedInstance().deliverEvent(next);
  EXPECT_EQ(second.subtypes.size(), 1U) << "no first responder view: the last first responder";

  // TextField is not a remote-control responder, so its chain up to the window takes nothing, and
  // second still gets the event.
  ASSERT_TRUE(plainField->becomeFirstResponder());
  RemoteControl::sharedInstance().deliverEvent(next);
  EXPECT_EQ(second.subtypes.size(), 2U) << "a chain that takes none: the last first responder";

  // The field's chain passes through receivingView, which takes the event; second's count must
  // stay at 2.
  ASSERT_TRUE(fieldInReceivingView->becomeFirstResponder());
  RemoteControl::sharedInstance().deliverEvent(next);
  EXPECT_EQ(receivingView->subtypes.size(), 1U);
  EXPECT_EQ(second.subtypes.size(), 2U);

  (void)fieldInReceivingView->resignFirstResponder();
  ASSERT_TRUE(first->becomeFirstResponder());
  // first became the fallback and is then destroyed. The event reaches nobody, and the older
  // fallback, second, is not used in its place.
  first.reset();
  RemoteControl::sharedInstance().deliverEvent(next);
  EXPECT_EQ(second.subtypes.size(), 2U) << "a responder that is gone takes nothing, and is not replaced";
  EXPECT_TRUE(unable.subtypes.empty());
}

// Each row pairs a key and action with the one subtype expected, or with none. Releasing a key
// only sends an event for Rewind and FastForward, which end the seek their press began.
TEST(RemoteControlTest, MediaKeysActOnPressAndRewindAndFastForwardAlsoOnRelease) {
  using Key = RemoteControl::MediaKey;
  using Action = RemoteControl::KeyAction;
  struct Case {
    Key key;
    Action action;
    std::optional<EventSubtype> subtype;
  };
  const Case cases[] = {
      {Key::PlayPause, Action::Press, EventSubtype::RemoteControlTogglePlayPause},
      {Key::PlayPause, Action::Release, std::nullopt},
      {Key::Play, Action::Press, EventSubtype::RemoteControlPlay},
      {Key::Pause, Action::Press, EventSubtype::RemoteControlPause},
      {Key::Stop, Action::Press, EventSubtype::RemoteControlStop},
      {Key::NextTrack, Action::Press, EventSubtype::RemoteControlNextTrack},
      {Key::PreviousTrack, Action::Press, EventSubtype::RemoteControlPreviousTrack},
      {Key::PreviousTrack, Action::Release, std::nullopt},
      {Key::Rewind, Action::Press, EventSubtype::RemoteControlBeginSeekingBackward},
      {Key::Rewind, Action::Release, EventSubtype::RemoteControlEndSeekingBackward},
      {Key::FastForward, Action::Press, EventSubtype::RemoteControlBeginSeekingForward},
      {Key::FastForward, Action::Release, EventSubtype::RemoteControlEndSeekingForward},
  };
  RemoteControl::sharedInstance().beginReceivingRemoteControlEvents();
  Receiver receiver;
  ASSERT_TRUE(receiver.becomeFirstResponder());
  // The receiver's list is cleared for each row, so every row is checked on its own.
  for (const Case& row : cases) {
    // Prints the key and action as numbers so a failing row can be identified.
    SCOPED_TRACE(testing::Message() << "key " << static_cast<int>(row.key) << " action " << static_cast<int>(row.action));
    receiver.subtypes.clear();

    RemoteControl::sharedInstance().handleMediaKey(row.key, row.action);

    // A row with no subtype expects no event at all.
    EXPECT_EQ(receiver.subtypes, row.subtype ? std::vector{*row.subtype} : std::vector<EventSubtype>{});
  }
}

}  // namespace
}  // namespace platform
