// The video player as a person uses it from the viewer menu: the speed box, the controls
// that stay up after a touch, Done, the end of the video; and, with GStreamer, the frames
// the player layer holds.
#include "media/KLVideoPlayerViewController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "core/KLSettings.h"
#include "media/KLFileViewer.h"
#include "platform/base/Clock.h"
#include "platform/media/PlaybackEngines.h"
#include "platform/media/Player.h"
#include "platform/media/PlayerLayer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "tests/files/FilesTab.h"
#include "tests/media/ViewerFixtures.h"

namespace {

using filestest::FilesTab;
using platform::kits::VideoPlayerState;

constexpr double clipSeconds = 4;

// The Files tab with a video of clipSeconds opened in the video player from the menu.
struct VideoTab : FilesTab {
  VideoTab() {
    tapRow("clip.mp4");
    answerAlert("Video Player");
    EXPECT_TRUE(testsupport::runMainLoopUntil([&] {
      screen = std::dynamic_pointer_cast<KLVideoPlayerViewController>(tabs->presentedViewController());
      return screen != nullptr;
    }));
  }

  static void makeClip() {
    platform::clock::useVirtualTime(platform::Date{1'000'000});
    const std::string clip = KLHelper::downloadsDirectory() + "/clip.mp4";
    testsupport::writeTextFile(clip, "");
    platform::playback::declareSimulatedDuration(clip, clipSeconds);
  }

  [[nodiscard]] std::string label() const { return screen->speedLabel()->text(); }
  [[nodiscard]] float rate() const { return screen->player()->avPlayer()->rate(); }
  [[nodiscard]] bool playing() const { return screen->player()->state() == VideoPlayerState::Playing; }

  std::shared_ptr<KLVideoPlayerViewController> screen;
};

TEST(KLVideoPlayerTest, PlusAndMinusStepTheSpeedWithinTheirLimits) {
  VideoTab::makeClip();
  VideoTab tab;
  ASSERT_TRUE(tab.screen);
  EXPECT_EQ(tab.label(), "1.00x");
  EXPECT_EQ(tab.screen->speedLabel()->tag(), KLVideoPlayerViewController::speedLabelTag);
  ASSERT_TRUE(testsupport::runMainLoopUntil([&] { return tab.playing(); }));

  for (int tap = 0; tap < 10; ++tap) tab.screen->plusButton()->tap();
  EXPECT_EQ(tab.label(), "2.00x");
  EXPECT_FLOAT_EQ(tab.rate(), 2.0f);
  tab.screen->plusButton()->tap();
  EXPECT_EQ(tab.label(), "2.00x") << "an eleventh plus does nothing";

  for (int tap = 0; tap < 15; ++tap) tab.screen->minusButton()->tap();
  EXPECT_EQ(tab.label(), "0.50x");
  EXPECT_NEAR(tab.rate(), 0.5f, 1e-6);
  tab.screen->minusButton()->tap();
  EXPECT_EQ(tab.label(), "0.50x") << "a sixth minus from 1.0 does nothing";
  EXPECT_EQ(KLSettings::sharedInstance().defaultPlaybackSpeed(), 1.0) << "the setting stays";
}

TEST(KLVideoPlayerTest, TheDefaultSpeedStartsPlaybackAndNonsenseStartsAtOne) {
  const struct {
    double setting;
    const char* label;
  } rows[] = {{1.5, "1.50x"}, {0, "1.00x"}, {std::numeric_limits<double>::quiet_NaN(), "1.00x"}, {-2, "1.00x"}};
  VideoTab::makeClip();
  for (const auto& row : rows) {
    KLSettings::sharedInstance().setDefaultPlaybackSpeed(row.setting);
    VideoTab tab;
    ASSERT_TRUE(tab.screen);
    EXPECT_EQ(tab.label(), row.label) << row.setting;
    ASSERT_TRUE(testsupport::runMainLoopUntil([&] { return tab.playing(); })) << row.setting;
    EXPECT_FLOAT_EQ(tab.rate(), static_cast<float>(std::stod(tab.label()))) << row.setting;
    tab.screen->player()->view()->doneButton()->tap();
    ASSERT_TRUE(testsupport::runMainLoopUntil([&] { return tab.tabs->presentedViewController() == nullptr; }));
  }
}

TEST(KLVideoPlayerTest, ASpeedChosenBeforePlaybackHoldsOnceItPlays) {
  VideoTab::makeClip();
  VideoTab tab;
  ASSERT_TRUE(tab.screen);
  ASSERT_FALSE(tab.playing()) << "still loading";
  tab.screen->plusButton()->tap();
  tab.screen->plusButton()->tap();
  ASSERT_TRUE(testsupport::runMainLoopUntil([&] { return tab.playing(); }));
  EXPECT_EQ(tab.label(), "1.20x");
  EXPECT_FLOAT_EQ(tab.rate(), 1.2f);

  // A pause and a new start at the normal rate come back to the chosen speed.
  tab.screen->player()->view()->playPauseButton()->tap();
  EXPECT_EQ(tab.rate(), 0);
  tab.screen->player()->view()->playPauseButton()->tap();
  EXPECT_FLOAT_EQ(tab.rate(), 1.2f);
}

TEST(KLVideoPlayerTest, ATouchOnTheSpeedBoxKeepsTheControlsUpTenSecondsMore) {
  VideoTab::makeClip();
  VideoTab tab;
  ASSERT_TRUE(tab.screen);
  const auto& player = tab.screen->player();
  platform::clock::advance(8);
  testsupport::drainMainLoop();
  ASSERT_TRUE(player->areControlsVisible());
  tab.screen->plusButton()->tap();
  platform::clock::advance(8);
  testsupport::drainMainLoop();
  EXPECT_TRUE(player->areControlsVisible()) << "16 s after opening, 8 s after the touch";
  platform::clock::advance(2.5);
  testsupport::drainMainLoop();
  EXPECT_FALSE(player->areControlsVisible());
  EXPECT_TRUE(player->view()->bottomControlsView()->isHidden());
}

TEST(KLVideoPlayerTest, TheEndLeavesTheScreenOpenAndDoneLetsThePlayerGo) {
  VideoTab::makeClip();
  std::weak_ptr<platform::Player> avPlayer;
  {
    VideoTab tab;
    ASSERT_TRUE(tab.screen);
    avPlayer = tab.screen->player()->avPlayer();
    EXPECT_EQ(tab.screen->player()->view()->fullScreenButton()->superview(), nullptr);
    EXPECT_EQ(tab.screen->player()->view()->videoQualityButton()->superview(), nullptr);
    ASSERT_TRUE(testsupport::runMainLoopUntil([&] { return tab.playing(); }));
    platform::clock::advance(clipSeconds + 1);
    ASSERT_TRUE(testsupport::runMainLoopUntil([&] { return !tab.playing(); }));
    EXPECT_EQ(tab.tabs->presentedViewController(), tab.screen) << "still open at the end";

    tab.screen->previousButton()->tap();
    tab.screen->player()->view()->nextButton()->tap();
    EXPECT_EQ(tab.tabs->presentedViewController(), tab.screen) << "next and previous have nowhere to go";

    tab.screen->player()->view()->doneButton()->tap();
    ASSERT_TRUE(testsupport::runMainLoopUntil([&] { return tab.tabs->presentedViewController() == nullptr; }));
    tab.screen.reset();
  }
  EXPECT_TRUE(avPlayer.expired()) << "nothing plays on";
}

TEST(KLVideoPlayerDesktopTest, ThePlayerLayerHoldsTheNewestFrameRedThenBlue) {
  platform::playback::useEngine(platform::playback::Engine::GStreamer);
  platform::playback::setAudioOutput(platform::playback::AudioOutput::Silent);
  viewertest::makeRedThenBlueClip(KLHelper::downloadsDirectory() + "/clip.mp4", static_cast<int>(clipSeconds));
  VideoTab tab;
  ASSERT_TRUE(tab.screen);
  const auto& layer = tab.screen->player()->view()->playerLayer();
  const auto colour = [&]() -> std::string {
    const auto frame = layer->currentFrame();
    if (!frame || frame->pixels.size() < 4) return "none";
    const std::size_t centre = (std::size_t{frame->height / 2} * frame->width + frame->width / 2) * 4;
    if (frame->pixels[centre] > 200 && frame->pixels[centre + 2] < 60) return "red";
    if (frame->pixels[centre + 2] > 200 && frame->pixels[centre] < 60) return "blue";
    return "other";
  };
  ASSERT_TRUE(testsupport::runMainLoopUntil([&] { return colour() == "red"; }, 10));
  ASSERT_TRUE(testsupport::runMainLoopUntil([&] { return colour() == "blue"; }, 10));
  EXPECT_EQ(platform::PlayerLayer::aspectFitRect({64, 48}, platform::Rect::make(0, 0, 320, 480)),
            platform::Rect::make(0, 120, 320, 240));
}

}  // namespace
