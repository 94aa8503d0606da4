// The video player as a person uses it from the viewer menu: the speed box, the controls
// that stay up after a touch, Done, the end of the video; and, with GStreamer, the frames
// drawn where the player layer is, off screen and in a window on the test's own X server.
#include "media/KLVideoPlayerViewController.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <memory>
#include <string>
#include <vector>

#include "core/KLSettings.h"
#include "media/KLFileViewer.h"
#include "platform/base/Clock.h"
#include "platform/display/DesktopWindow.h"
#include "platform/display/Offscreen.h"
#include "platform/media/PlaybackEngines.h"
#include "platform/media/Player.h"
#include "platform/media/PlayerLayer.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "tests/files/FilesTab.h"
#include "tests/media/ViewerFixtures.h"
#include "tests/support/ConnectedDisplay.h"
#include "tests/support/Pictures.h"
#include "tests/support/VirtualDisplay.h"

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

  static void makeClip(double seconds = clipSeconds) {
    platform::clock::useVirtualTime(platform::Date{1'000'000});
    const std::string clip = KLHelper::downloadsDirectory() + "/clip.mp4";
    testsupport::writeTextFile(clip, "");
    platform::playback::declareSimulatedDuration(clip, seconds);
  }

  [[nodiscard]] std::string label() const { return screen->speedLabel()->text(); }
  [[nodiscard]] float rate() const { return screen->player()->avPlayer()->rate(); }
  [[nodiscard]] bool playing() const { return screen->player()->state() == VideoPlayerState::Playing; }

  void tapPlus() const { EXPECT_TRUE(testsupport::tap(*screen->plusButton())); }
  void tapMinus() const { EXPECT_TRUE(testsupport::tap(*screen->minusButton())); }
  // Taps Done and waits for the screen to go. The controls hide ten seconds after they last
  // showed, on the real clock where the video really plays, and a busy machine may take that
  // long to get here: as a person would, the video is tapped until the controls show afresh
  // (a tap hides them when shown), then Done at once.
  void tapDone() const {
    const auto& player = *screen->player();
    ASSERT_TRUE(testsupport::tap(*player.view()));
    if (!player.areControlsVisible()) {
      ASSERT_TRUE(testsupport::tap(*player.view()));
    }
    ASSERT_TRUE(testsupport::tap(*player.view()->doneButton()));
    ASSERT_TRUE(testsupport::runMainLoopUntil([&] { return tabs->presentedViewController() == nullptr; }));
  }

  std::shared_ptr<KLVideoPlayerViewController> screen;
};

TEST(KLVideoPlayerTest, PlusAndMinusStepTheSpeedWithinTheirLimits) {
  VideoTab::makeClip();
  VideoTab tab;
  ASSERT_TRUE(tab.screen);
  EXPECT_EQ(tab.label(), "1.00x");
  EXPECT_EQ(tab.screen->speedLabel()->tag(), KLVideoPlayerViewController::speedLabelTag);
  ASSERT_TRUE(testsupport::runMainLoopUntil([&] { return tab.playing(); }));

  for (int tap = 0; tap < 10; ++tap) tab.tapPlus();
  EXPECT_EQ(tab.label(), "2.00x");
  EXPECT_FLOAT_EQ(tab.rate(), 2.0f);
  tab.tapPlus();
  EXPECT_EQ(tab.label(), "2.00x") << "an eleventh plus does nothing";

  for (int tap = 0; tap < 15; ++tap) tab.tapMinus();
  EXPECT_EQ(tab.label(), "0.50x");
  EXPECT_NEAR(tab.rate(), 0.5f, 1e-6);
  tab.tapMinus();
  EXPECT_EQ(tab.label(), "0.50x") << "a sixth minus from 1.0 does nothing";
  EXPECT_EQ(KLSettings::sharedInstance().defaultPlaybackSpeed(), 1.0) << "the setting stays";
}

TEST(KLVideoPlayerTest, ThePreviousButtonIsTheNextOneTurnedRound) {
  VideoTab::makeClip();
  VideoTab tab;
  ASSERT_TRUE(tab.screen);
  const auto& previous = tab.screen->previousButton();
  const auto& next = tab.screen->player()->view()->nextButton();
  EXPECT_EQ(previous->superview(), next->superview());
  EXPECT_EQ(previous->titleForState(platform::ControlState::Normal), next->titleForState(platform::ControlState::Normal));
  EXPECT_EQ(previous->transform(), platform::AffineTransform::makeRotation(std::numbers::pi));
  EXPECT_EQ(previous->frame().origin.x, next->frame().origin.x - 30);
}

TEST(KLVideoPlayerTest, TurnedSidewaysTheVideoFillsTheScreenAndTheRightHandButtonsKeepToTheRight) {
  VideoTab::makeClip();
  VideoTab tab;
  ASSERT_TRUE(tab.screen);
  const auto& playerView = tab.screen->player()->view();
  const std::shared_ptr<platform::View> rightHand[] = {playerView->rewindButton(), tab.screen->previousButton(),
                                                       playerView->nextButton()};
  const auto fromTheRight = [&] {
    std::vector<double> distances;
    for (const auto& button : rightHand) distances.push_back(playerView->bounds().width() - button->frame().origin.x);
    return distances;
  };
  const auto upright = fromTheRight();

  auto& device = platform::Device::currentDevice();
  device.rotateToOrientation(platform::DeviceOrientation::LandscapeLeft);
  tab.screen->view()->window()->layoutIfNeeded();
  EXPECT_GT(tab.screen->view()->bounds().width(), tab.screen->view()->bounds().height());
  EXPECT_EQ(playerView->frame(), tab.screen->view()->bounds());
  EXPECT_EQ(fromTheRight(), upright);
  EXPECT_EQ(playerView->doneButton()->frame().origin.x, 8) << "the left-hand ones stay";
  device.rotateToOrientation(platform::DeviceOrientation::Portrait);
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
    tab.tapDone();
  }
}

TEST(KLVideoPlayerTest, TheChosenSpeedHoldsWheneverPlaybackStartsAgain) {
  VideoTab::makeClip();
  VideoTab tab;
  ASSERT_TRUE(tab.screen);
  ASSERT_TRUE(testsupport::runMainLoopUntil([&] { return tab.playing(); }));
  tab.tapPlus();
  tab.tapPlus();
  EXPECT_EQ(tab.label(), "1.20x");
  EXPECT_FLOAT_EQ(tab.rate(), 1.2f);

  // A pause and a new start at the normal rate come back to the chosen speed.
  EXPECT_TRUE(testsupport::tap(*tab.screen->player()->view()->playPauseButton()));
  EXPECT_EQ(tab.rate(), 0);
  EXPECT_TRUE(testsupport::tap(*tab.screen->player()->view()->playPauseButton()));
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
  tab.tapPlus();
  platform::clock::advance(8);
  testsupport::drainMainLoop();
  EXPECT_TRUE(player->areControlsVisible()) << "16 s after opening, 8 s after the touch";
  platform::clock::advance(2.5);
  testsupport::drainMainLoop();
  EXPECT_FALSE(player->areControlsVisible());
  EXPECT_TRUE(player->view()->bottomControlsView()->isHidden());
}

TEST(KLVideoPlayerTest, ATapOnTheVideoShowsTheHiddenControlsAndAnotherHidesThem) {
  VideoTab::makeClip(60);
  VideoTab tab;
  ASSERT_TRUE(tab.screen);
  const auto& player = tab.screen->player();
  const auto& video = *player->view();
  ASSERT_TRUE(testsupport::runMainLoopUntil([&] { return tab.playing(); }));
  platform::clock::advance(KLVideoPlayerViewController::controlsVisibleInterval + 0.5);
  testsupport::drainMainLoop();
  ASSERT_FALSE(player->areControlsVisible());
  EXPECT_FALSE(testsupport::tap(*player->view()->doneButton())) << "Done went with the controls";

  ASSERT_TRUE(testsupport::tap(video));
  EXPECT_TRUE(player->areControlsVisible());
  ASSERT_TRUE(testsupport::tap(video));
  EXPECT_FALSE(player->areControlsVisible()) << "a tap on shown controls' video hides them";
  ASSERT_TRUE(testsupport::tap(video));
  platform::clock::advance(KLVideoPlayerViewController::controlsVisibleInterval - 1);
  testsupport::drainMainLoop();
  EXPECT_TRUE(player->areControlsVisible()) << "counting down again from the tap";
  EXPECT_TRUE(tab.playing()) << "a tap on the video neither pauses nor plays";
  tab.tapDone();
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

    EXPECT_TRUE(testsupport::tap(*tab.screen->previousButton()));
    EXPECT_TRUE(testsupport::tap(*tab.screen->player()->view()->nextButton()));
    EXPECT_EQ(tab.tabs->presentedViewController(), tab.screen) << "next and previous have nowhere to go";

    tab.tapDone();
    tab.screen.reset();
  }
  EXPECT_TRUE(avPlayer.expired()) << "nothing plays on";
}

// The colour a person would name at `point` of a picture: "red", "blue", "black" or "other".
std::string colourAt(const platform::Bitmap& picture, platform::Point point) {
  const auto pixel = testsupport::pixelAt(picture, point);
  if (pixel.red > 200 && pixel.green < 60 && pixel.blue < 60) return "red";
  if (pixel.blue > 200 && pixel.red < 60 && pixel.green < 60) return "blue";
  if (pixel.red < 30 && pixel.green < 30 && pixel.blue < 30) return "black";
  return "other";
}

// Where the player's frame shows in the window: aspect fit in the player's view.
platform::Rect frameAreaInWindow(const VideoTab& tab) {
  const auto& playerView = tab.screen->player()->view();
  const auto frame = playerView->playerLayer()->currentFrame();
  if (!frame) return {};
  const platform::Rect fitted = platform::PlayerLayer::aspectFitRect(
      {static_cast<double>(frame->width), static_cast<double>(frame->height)}, playerView->bounds());
  return playerView->convertRectToView(fitted, nullptr);
}

platform::Point middleOf(platform::Rect rect) {
  return {rect.origin.x + rect.width() / 2, rect.origin.y + rect.height() / 2};
}

// The clip, red then blue, in the Files tab, played by GStreamer without sound.
void makeColouredClip(int seconds) {
  platform::playback::useEngine(platform::playback::Engine::GStreamer);
  platform::playback::setAudioOutput(platform::playback::AudioOutput::Silent);
  viewertest::makeRedThenBlueClip(KLHelper::downloadsDirectory() + "/clip.mp4", seconds);
}

TEST(KLVideoPlayerDesktopTest, TheScreenShowsTheNewestFrameRedThenBlue) {
  // Long enough for a busy machine's slow renderings to catch the red half.
  makeColouredClip(12);
  VideoTab tab;
  ASSERT_TRUE(tab.screen);
  const auto shownColour = [&] {
    const platform::Rect area = frameAreaInWindow(tab);
    if (area.width() <= 0) return std::string("none");
    return colourAt(platform::renderView(*tab.screen->view()), middleOf(area));
  };

  ASSERT_TRUE(testsupport::runMainLoopUntil([&] { return shownColour() == "red"; }, 10));
  const platform::Rect area = frameAreaInWindow(tab);
  EXPECT_EQ(area, platform::Rect::make(0, 192.875, 375, 281.25)) << "64 x 48 fitted to the 375 x 667 screen";
  const auto picture = platform::renderView(*tab.screen->view());
  testsupport::keep(picture, "video-player-red");
  EXPECT_EQ(colourAt(picture, {187, area.origin.y - 20}), "black") << "above the frame";
  ASSERT_TRUE(testsupport::runMainLoopUntil([&] { return shownColour() == "blue"; }, 15));
}

TEST(KLVideoPlayerDesktopTest, TheWindowShowsThePlayingVideoAndDoneLetsItGo) {
  testsupport::VirtualDisplay display;
  // GTK draws through cairo here: the X server has no GPU, and the software GL's shader
  // compiler registers unwind tables in a way that deadlocks the sanitizers' slow unwinding
  // once video frames are drawn as textures.
  ASSERT_EQ(setenv("GSK_RENDERER", "cairo", 1), 0);
  ASSERT_TRUE(testsupport::connectToDisplay(display));
  // Long enough for a slow screenshot to catch the red half.
  makeColouredClip(20);
  std::weak_ptr<platform::Player> avPlayer;
  {
    VideoTab tab;
    ASSERT_TRUE(tab.screen);
    avPlayer = tab.screen->player()->avPlayer();
    const auto desktopWindow = platform::DesktopWindow::open(platform::Application::sharedApplication().keyWindow());
    std::string windowId;
    ASSERT_TRUE(testsupport::runMainLoopUntil([&] { return windowId = testsupport::findWindow("Vexmo"), !windowId.empty(); }, 20));
    ASSERT_TRUE(testsupport::runMainLoopUntil([&] { return frameAreaInWindow(tab).width() > 0; }, 10));
    const platform::Rect area = frameAreaInWindow(tab);
    EXPECT_TRUE(testsupport::screenShows(windowId, "video-player-window", [&](const platform::Bitmap& shot) {
      return colourAt(shot, middleOf(area)) == "red" && colourAt(shot, {area.origin.x + 20, area.origin.y + 20}) == "red" &&
             colourAt(shot, {187, area.origin.y - 20}) == "black";
    }));

    tab.tapDone();
    tab.screen.reset();
  }
  EXPECT_TRUE(avPlayer.expired()) << "nothing plays on";
}

}  // namespace
