/*
 * Tests the now-playing button that KLTableViewController puts on the Playlists tab's navigation
 * bar. It checks the button's size and embedded indicator, and the alert the button shows when
 * nothing is queued. It also checks that the indicator follows the player across appearances of
 * the screen, and that each tap presents the manager's one audio player. The helpers reach the
 * button through the right bar item's custom view and show the screen again by switching tabs.
 */
#include "ui/KLTableViewController.h"

#include <gtest/gtest.h>

#include "platform/kits/NowPlayingIndicatorView.h"
#include "platform/ui/Button.h"
#include "tests/media/PlaylistsTab.h"
#include "tests/support/Person.h"

namespace playliststest {
namespace {

using platform::NowPlayingIndicatorState;

// The Playlists tab is the one table screen with the now-playing button.
class KLTableViewControllerTest : public PlaylistsTabTest {
 protected:
  // As in GoogleTest, an ASSERT here ends only this helper on failure; the calling test goes on
  // and fails at its next check.
  void tapNowPlaying() const {
    const auto button = std::dynamic_pointer_cast<platform::Button>(
        screen->navigationItem()->rightBarButtonItem()->customView());
    ASSERT_TRUE(button);
    ASSERT_TRUE(testsupport::tap(*button));
  }

  [[nodiscard]] NowPlayingIndicatorState indicator() const { return screen->indicator()->state(); }

  // Switching to tab 0 and back makes the screen disappear and appear again, which the indicator
  // checks below rely on to catch up with the player.
  void showTabAgain() const {
    ASSERT_TRUE(testsupport::tapTab(*tabs, 0));
    ASSERT_TRUE(testsupport::tapTab(*tabs, playlistsTab));
  }
};

TEST_F(KLTableViewControllerTest, WithNothingQueuedTheButtonOnlyExplains) {
  const auto button = screen->navigationItem()->rightBarButtonItem()->customView();
  EXPECT_EQ(button->frame().size, (platform::Size{30, 40}));
  EXPECT_EQ(screen->indicator()->superview(), button);

  tapNowPlaying();

  EXPECT_EQ(alertShown(), "No Songs Selected!: Click on a track below to begin playing [OK]");
  answerAlert("OK");
  EXPECT_FALSE(tabs->presentedViewController());
}

TEST_F(KLTableViewControllerTest, IndicatorFollowsThePlayerAndIsNeverStoppedAgain) {
  EXPECT_EQ(indicator(), NowPlayingIndicatorState::Paused);

  startPlaying(threeTracks(), 0);
  EXPECT_EQ(indicator(), NowPlayingIndicatorState::Playing);
  // Calling play() while playing pauses, as the next check shows. The second call resumes play,
  // and the check after showing the tab again expects Playing.
  player().play();
  EXPECT_EQ(indicator(), NowPlayingIndicatorState::Paused);
  player().play();
  showTabAgain();
  EXPECT_EQ(indicator(), NowPlayingIndicatorState::Playing);

  // A new queue drops the player: it stops without a word, and the next appearance says so.
  manager().setFilesWithRecordList(threeTracks());
  // A new queue drops the player without notice, so only the next appearance of the screen turns
  // the indicator to Paused.
  showTabAgain();
  EXPECT_EQ(indicator(), NowPlayingIndicatorState::Paused);
}

TEST_F(KLTableViewControllerTest, TheSamePlayerIsPresentedEachTime) {
  startPlaying(threeTracks(), 1);

  // Runs twice to show that the second presentation gets the same audioPlayer object, not a new
  // one.
  for (int time = 0; time < 2; ++time) {
    tapNowPlaying();
    const auto navigation = std::dynamic_pointer_cast<platform::NavigationController>(tabs->presentedViewController());
    ASSERT_TRUE(navigation) << "presentation " << time;
    EXPECT_EQ(navigation->topViewController(), manager().audioPlayer());
    ASSERT_TRUE(testsupport::tap(*manager().audioPlayer()->navigationItem()->leftBarButtonItem())) << "Done";
    // Advancing the platform clock by one second and draining the main loop lets the dismissal
    // complete before the check.
    platform::clock::advance(1);
    testsupport::drainMainLoop();
    EXPECT_FALSE(tabs->presentedViewController());
  }
  // Presenting and dismissing the player twice leaves playback running.
  EXPECT_TRUE(manager().isPlaying());
}

}  // namespace
}  // namespace playliststest
