// The speed box of the platform's full-screen player: attached before main, shown when the
// controls appear, stepping from the player's rate, imposing the chosen speed when playback
// starts, and left out wherever the platform is not as expected.
#include "media/KLFullScreenSpeedControl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "core/KLSettings.h"
#include "media/KLPreviewController.h"
#include "platform/base/Clock.h"
#include "platform/media/FullScreenPlayer.h"
#include "platform/media/PlaybackEngines.h"
#include "platform/media/Player.h"
#include "platform/media/PlayerItem.h"
#include "platform/media/PlayerLayer.h"
#include "platform/media/PlayerViewController.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "tests/files/FilesTab.h"
#include "tests/support/fixtures/FileTree.h"

namespace {

using filestest::FilesTab;
using platform::FullScreenPlaybackControlsViewController;
using platform::FullScreenViewController;

// Length declared to the simulated playback engines for every clip `makeClip` writes, since the
// file itself is written empty.
constexpr double clipSeconds = 30;

// Writes an empty file under the downloads directory and declares its simulated duration,
// returning the full path that players and previews are then built from.
std::string makeClip(const std::string& name = "clip.mp4") {
  const std::string clip = KLHelper::downloadsDirectory() + "/" + name;
  testsupport::writeTextFile(clip, "");
  platform::playback::declareSimulatedDuration(clip, clipSeconds);
  return clip;
}

// The player is never told to play, so its rate stays 0 until something starts it. If it never
// becomes ready the EXPECT records a failure, but the player is still returned.
std::shared_ptr<platform::Player> pausedPlayerOf(const std::string& path) {
  auto player = platform::make<platform::Player>();
  player->replaceCurrentItemWithPlayerItem(platform::PlayerItem::make(platform::URL::fileURLWithPath(path)));
  EXPECT_TRUE(testsupport::runMainLoopUntil([&] { return player->status() == platform::PlayerStatus::ReadyToPlay; }));
  return player;
}

// The Files tab, over which a full-screen player is presented.
struct FullScreenTab : FilesTab {
  // Every test here constructs the tab first, so whatever the code under test reads from the clock
  // runs off virtual time from the same fixed starting date.
  FullScreenTab() { platform::clock::useVirtualTime(platform::Date{1'000'000}); }

  // Presents `screen` over the tab and waits until it has appeared.
  void present(const std::shared_ptr<platform::ViewController>& screen) const {
    // Waiting for visibility lets the controls' appearance work run before the test checks
    // anything, including attaching the box and starting playback.
    tabs->presentViewController(screen, false);
    EXPECT_TRUE(testsupport::runMainLoopUntil([&] { return screen->isVisible(); }));
  }

  // Waits until nothing is presented, so a following present, or a check of a player after
  // dismissal, sees the disappearance already finished.
  void dismiss() const {
    tabs->dismissViewControllerAnimated(false);
    EXPECT_TRUE(testsupport::runMainLoopUntil([&] { return tabs->presentedViewController() == nullptr; }));
  }

  // The speed box's labels inside the controls' view.
  static std::vector<std::shared_ptr<platform::Label>> speedLabels(const std::shared_ptr<platform::View>& view) {
    // Depth-first over the whole subtree, collecting every view with the speed label tag. A box
    // added twice therefore shows up as two entries rather than one. A tagged view that is not a
    // Label is collected as null.
    std::vector<std::shared_ptr<platform::Label>> found;
    const std::function<void(const std::shared_ptr<platform::View>&)> walk = [&](const auto& under) {
      if (under->tag() == KLFullScreenSpeedControl::speedLabelTag) {
        found.push_back(std::dynamic_pointer_cast<platform::Label>(under));
      }
      for (const auto& subview : under->subviews()) walk(subview);
    };
    walk(view);
    return found;
  }

  // Returns the one label's text, or a count such as "0 labels" or "2 labels" when there isn't
  // exactly one. A missing or duplicated box then fails the string comparison with a readable
  // value.
  static std::string label(const FullScreenViewController& fullScreen) {
    const auto labels = speedLabels(fullScreen.controls()->view());
    return labels.size() == 1 ? labels.front()->text() : std::to_string(labels.size()) + " labels";
  }

  enum class Speed { Down, Up };

  // Taps the speed box's minus (Down) or plus (Up) button where the controls show it.
  static void tapSpeedButton(const FullScreenViewController& fullScreen, Speed step) {
    // The ASSERTs return from this helper only, so the calling test goes on with the failure
    // recorded. The buttons are the label's siblings in its superview.
    const auto labels = speedLabels(fullScreen.controls()->view());
    ASSERT_EQ(labels.size(), 1u);
    std::vector<std::shared_ptr<platform::Button>> buttons;
    for (const auto& view : labels.front()->superview()->subviews()) {
      if (auto button = std::dynamic_pointer_cast<platform::Button>(view)) buttons.push_back(std::move(button));
    }
    ASSERT_EQ(buttons.size(), 2u);
    // Minus at the box's left, plus at its right.
    std::sort(buttons.begin(), buttons.end(),
              [](const auto& one, const auto& other) { return one->frame().origin.x < other->frame().origin.x; });
    // After sorting by x, index 0 is the leftmost (minus) and index 1 the rightmost (plus).
    EXPECT_TRUE(testsupport::tap(*buttons[step == Speed::Up ? 1 : 0]));
  }
};

// Covers the runtime side first: the class found under `fullScreenClassName()`, the methods added
// to both classes, and the refusal to install on unknown classes. It then runs the full path from
// a previewed video.
TEST(KLFullScreenSpeedControlTest, IsAttachedBeforeMainWithoutHidingTheControlsOwnWork) {
  const auto& registry = platform::ClassRegistry::shared();
  const auto* fullScreenClass = registry.classNamed(KLFullScreenSpeedControl::fullScreenClassName());
  const auto* controls = registry.classNamed("AVFullScreenPlaybackControlsViewController");
  ASSERT_TRUE(fullScreenClass);
  ASSERT_TRUE(controls);
  EXPECT_EQ(fullScreenClass->name(), "AVFullScreenViewController");
  // These methods are found on the classes before this test presents any player, which is what
  // being attached before main means here.
  EXPECT_TRUE(registry.instanceMethod(*fullScreenClass, "kl_videoPlayer"));
  for (const char* selector : {"speedLabel", "kl_currentPlayer", "didTapPlus:", "didTapMinus:", "setPlaybackSpeed:"}) {
    EXPECT_TRUE(registry.instanceMethod(*controls, selector)) << selector;
  }
  // Unknown class names must make install report failure rather than attach anything.
  EXPECT_FALSE(KLFullScreenSpeedControl::install("NoSuchFullScreenController", "NoSuchControls"));

  // From a previewed video, through the player screen's full-screen button.
  FullScreenTab tab;
  makeClip();
  // The box should show this default speed with two decimals as "1.50x", and impose it when
  // full-screen playback starts.
  KLSettings::sharedInstance().setDefaultPlaybackSpeed(1.5);
  auto preview = platform::make<KLPreviewController>(KLHelper::downloadsDirectory() + "/clip.mp4", "clip.mp4");
  tab.present(preview);
  ASSERT_TRUE(preview->playerViewController());
  ASSERT_TRUE(testsupport::tap(*preview->playerViewController()->fullScreenButton()));
  std::shared_ptr<FullScreenViewController> fullScreen;
  ASSERT_TRUE(testsupport::runMainLoopUntil([&] {
    fullScreen = std::dynamic_pointer_cast<FullScreenViewController>(preview->presentedViewController());
    return fullScreen && fullScreen->isVisible();
  }));
  const auto& shown = *fullScreen->controls();
  // Exactly one run of the controls' own appearance work shows that the added behaviour calls
  // through to it once, not zero times or twice.
  EXPECT_EQ(shown.ownAppearances(), 1);
  EXPECT_EQ(tab.label(*fullScreen), "1.50x");
  EXPECT_FLOAT_EQ(fullScreen->player()->rate(), 1.5f);
  // The title reads "Pause" only because the controls' own rate observation saw playback start.
  // That observation still runs beside the box's.
  EXPECT_EQ(shown.playPauseButton()->currentTitle(), "Pause") << "its own observation of the rate still runs";
  EXPECT_GT(shown.ownRateObservations(), 0);
}

TEST(KLFullScreenSpeedControlTest, PlusAndMinusStepFromThePlayersRate) {
  FullScreenTab tab;
  const auto player = pausedPlayerOf(makeClip());
  auto fullScreen = platform::make<FullScreenViewController>(player);
  tab.present(fullScreen);
  ASSERT_EQ(tab.label(*fullScreen), "1.00x");
  // Presenting the paused player both shows the box at "1.00x" and starts playback at that speed.
  ASSERT_FLOAT_EQ(player->rate(), 1.0f) << "appearing plays a paused video at the default speed";

  ASSERT_TRUE(testsupport::tap(*fullScreen->controls()->playPauseButton()));
  // While paused, a plus tap leaves both the rate (0) and the label unchanged.
  ASSERT_EQ(player->rate(), 0);
  EXPECT_EQ(tab.label(*fullScreen), "1.00x") << "a pause leaves the label";
  FullScreenTab::tapSpeedButton(*fullScreen, FullScreenTab::Speed::Up);
  EXPECT_EQ(player->rate(), 0) << "nothing while paused";
  EXPECT_EQ(tab.label(*fullScreen), "1.00x");

  using enum FullScreenTab::Speed;
  const struct {
    float rate;
    FullScreenTab::Speed step;
    float expected;
  } rows[] = {
      {1.0f, Up, 1.1f}, {1.95f, Up, 2.05f}, {2.0f, Up, 2.0f}, {0.6f, Down, 0.5f}, {0.51f, Down, 0.51f},
  };
  // Any other rate above 0.5 is turned into the chosen speed at once, so the rows choose it.
  for (const auto& row : rows) {
    // Each row first sets the rate through the controls' `setPlaybackSpeed:`, sent through the
    // registry with a double as the runtime would, then steps from it. The rows require stepping
    // from the player's actual rate: 1.95 up gives 2.05 while 2.0 up stays at 2.0, and 0.6 down
    // reaches 0.5 while 0.51 down stays at 0.51.
    platform::ClassRegistry::shared().send<void(double)>(*fullScreen->controls(), "setPlaybackSpeed:",
                                                         static_cast<double>(row.rate));
    ASSERT_FLOAT_EQ(player->rate(), row.rate);
    FullScreenTab::tapSpeedButton(*fullScreen, row.step);
    // The tolerance absorbs float error from adding or subtracting 0.1. The message names the
    // row's rate and direction.
    EXPECT_NEAR(player->rate(), row.expected, 1e-5) << row.rate << (row.step == Up ? " up" : " down");
  }
}

TEST(KLFullScreenSpeedControlTest, PlayingAgainGoesBackToTheChosenSpeed) {
  FullScreenTab tab;
  const auto player = pausedPlayerOf(makeClip());
  auto fullScreen = platform::make<FullScreenViewController>(player);
  tab.present(fullScreen);
  // Five plus taps from 1.00 step by 0.1 each to 1.50.
  for (int tap = 0; tap < 5; ++tap) FullScreenTab::tapSpeedButton(*fullScreen, FullScreenTab::Speed::Up);
  ASSERT_EQ(tab.label(*fullScreen), "1.50x");

  ASSERT_TRUE(testsupport::tap(*fullScreen->controls()->playPauseButton()));
  EXPECT_EQ(player->rate(), 0);
  EXPECT_EQ(tab.label(*fullScreen), "1.50x");
  // Playing again makes the platform start at 1.0. The box's observation of the rate then replaces
  // that with the chosen 1.5.
  ASSERT_TRUE(testsupport::tap(*fullScreen->controls()->playPauseButton()));
  EXPECT_FLOAT_EQ(player->rate(), 1.5f) << "the platform's play at 1.0 turned into the chosen speed";
}

TEST(KLFullScreenSpeedControlTest, ASecondAppearanceKeepsOneBoxAndEndsTheFirstPlayersObservation) {
  FullScreenTab tab;
  const auto first = pausedPlayerOf(makeClip());
  auto fullScreen = platform::make<FullScreenViewController>(first);
  tab.present(fullScreen);
  tab.dismiss();
  // A second appearance of the same screen must reuse the box. `speedLabels` searches the whole
  // tree, so a second box would make the count 2.
  tab.present(fullScreen);
  EXPECT_EQ(FullScreenTab::speedLabels(fullScreen->controls()->view()).size(), 1u);
  for (int tap = 0; tap < 3; ++tap) FullScreenTab::tapSpeedButton(*fullScreen, FullScreenTab::Speed::Up);
  // Three plus taps from 1.00 give 1.30 on the label that is actually in the tree, not on a
  // detached one.
  EXPECT_EQ(tab.label(*fullScreen), "1.30x") << "the label shown is the one updated";

  // The video shown changes under the controls; going away ends the observation of the
  // player that was observed.
  const auto second = pausedPlayerOf(makeClip("other.mp4"));
  // Swaps the layer's player before dismissal. Disappearing must end the observation of the player
  // that was observed, not of the one now shown.
  fullScreen->playerLayer()->setPlayer(second);
  tab.dismiss();
  first->setRate(1.0f);
  testsupport::drainMainLoop();
  // A still-running observation of `first` would turn the 1.0 into the chosen 1.3 once the main
  // loop drained.
  EXPECT_FLOAT_EQ(first->rate(), 1.0f) << "no speed imposed on the former player";
}

TEST(KLFullScreenSpeedControlTest, TheBoxIsLeftOutWhereThePlatformDiffers) {
  FullScreenTab tab;
  const auto player = pausedPlayerOf(makeClip());

  // Controls under a parent that offers no video player.
  auto parent = platform::make<platform::ViewController>();
  auto orphan = platform::make<FullScreenPlaybackControlsViewController>();
  // The parent is a plain view controller, so the controls find no video player through it. The
  // box is left out, but the controls' own appearance work still runs once.
  parent->addChildViewController(orphan);
  parent->view()->addSubview(orphan->view());
  tab.present(parent);
  EXPECT_TRUE(FullScreenTab::speedLabels(orphan->view()).empty());
  EXPECT_EQ(orphan->ownAppearances(), 1);
  tab.dismiss();

  // The player's layer deeper than ten levels: the box, with idle buttons.
  auto deep = platform::make<FullScreenViewController>(player);
  auto holder = deep->view()->layer();
  // Eleven nested layers put the player's layer deeper than ten levels below the view's layer. The
  // box still appears at "1.00x", but appearing starts no playback (rate 0). Even with the rate
  // set to 1 by hand, a plus tap changes neither the rate nor the label.
  for (int level = 0; level < 11; ++level) {
    auto nested = platform::make<platform::Layer>();
    holder->addSublayer(nested);
    holder = nested;
  }
  holder->addSublayer(deep->playerLayer());
  tab.present(deep);
  EXPECT_EQ(tab.label(*deep), "1.00x");
  EXPECT_EQ(player->rate(), 0);
  player->setRate(1);
  FullScreenTab::tapSpeedButton(*deep, FullScreenTab::Speed::Up);
  EXPECT_EQ(player->rate(), 1);
  EXPECT_EQ(tab.label(*deep), "1.00x");
  tab.dismiss();

  // A platform whose controls have no centre container at the key path.
  (void)platform::ClassRegistry::shared().replaceMethod(
      FullScreenPlaybackControlsViewController::registeredRuntimeClass(),
      FullScreenPlaybackControlsViewController::centerContainerKeyPath,
      platform::Implementation::of<std::shared_ptr<platform::View>()>(
          [](platform::RuntimeObject&) { return std::shared_ptr<platform::View>(); }));
  // The getter at the centre container key path was just replaced to return null for the
  // registered controls class. With no container to anchor to, no box is added.
  auto withoutAnchor = platform::make<FullScreenViewController>(player);
  tab.present(withoutAnchor);
  EXPECT_TRUE(FullScreenTab::speedLabels(withoutAnchor->controls()->view()).empty());
}

}  // namespace
