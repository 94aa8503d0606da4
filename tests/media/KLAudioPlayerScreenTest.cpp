/*
 * Drives the player screen as a person reaches it: a playlist is stored and opened on the
 * Playlists tab, a track is tapped, and the player is presented over the tabs. Tests then read its
 * labels, buttons, slider, queue table and now-playing indicators, and send taps, drags and remote
 * events. Some tests render the window offscreen and count pixels in the cover, title line and
 * queue rows. Virtual time is stepped with advance, and the main loop is drained so that delayed
 * work, such as cover loading, is done before the checks. A parameterised suite repeats the
 * presentation check for the phone and pad idioms.
 */
#include <gtest/gtest.h>

#include "media/KLAudioPlayerController.h"
#include "media/KLAudioPlayerTableViewCell.h"
#include "platform/display/Offscreen.h"
#include "platform/kits/ImageLoader.h"
#include "platform/kits/MarqueeLabel.h"
#include "platform/kits/NowPlayingIndicatorView.h"
#include "platform/media/NowPlayingInfoCenter.h"
#include "platform/media/RemoteControl.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Window.h"
#include "tests/media/PlaylistsTab.h"
#include "tests/support/Person.h"
#include "tests/support/Pictures.h"

namespace playliststest {
namespace {

using platform::NowPlayingIndicatorState;
using testsupport::MediaFixture;

// The player as a person reaches it: a playlist of the Playlists tab opened and a track
// tapped, on the simulated engine and virtual time.
class KLAudioPlayerScreenTest : public PlaylistsTabTest {
 protected:
  // Opens the playlist and taps the track at `row`; the player shows over the tabs.
  void playFromPlaylist(const std::vector<std::shared_ptr<KLFile>>& tracks, std::size_t row) {
    storePlaylist("Listening", tracks);
    // The playlist just stored is expected as the last row of section 0; tapping it pushes the
    // KLPlaylistViewController read back from the navigation stack.
    ASSERT_TRUE(testsupport::tapRow(*table, {0, screen->playlists().size() - 1}));
    const auto opened = std::dynamic_pointer_cast<KLPlaylistViewController>(screen->navigationController()->topViewController());
    ASSERT_TRUE(testsupport::tapRow(*opened->tableView(), {0, row}));
    testsupport::drainMainLoop();
    // A loaded player view confirms the presentation; the notifications are cleared, so tests see
    // only what follows.
    ASSERT_TRUE(player().isViewLoaded());
    notifications.clear();
  }

  [[nodiscard]] static std::string text(const std::shared_ptr<platform::Label>& label) { return label->text(); }
  // "-" stands for a button with no normal-state image, so a missing image shows up in a
  // comparison.
  [[nodiscard]] static std::string imageOf(const std::shared_ptr<platform::Button>& button) {
    const auto image = button->imageForState(platform::ControlState::Normal);
    return image ? image->name() : "-";
  }
  // Lists the buttons that are not hidden, in a fixed order, separated by spaces, with "-" after a
  // disabled one; at the last of three tracks with no repeat this gives "previous pause next-".
  [[nodiscard]] static std::string buttons() {
    std::string shown;
    for (const auto& [name, button] : {std::pair{"previous", player().previousButton()},
                                       std::pair{"play", player().playButton()},
                                       std::pair{"pause", player().pauseButton()},
                                       std::pair{"next", player().nextButton()}}) {
      if (button->isHidden()) continue;
      shown += std::string(shown.empty() ? "" : " ") + name + (button->isEnabled() ? "" : "-");
    }
    return shown;
  }
  // One now-playing indicator state per visible queue cell; each cell is taken to be a
  // KLAudioPlayerTableViewCell.
  [[nodiscard]] static std::vector<NowPlayingIndicatorState> queueIndicators() {
    std::vector<NowPlayingIndicatorState> states;
    for (const auto& cell : player().songTableView()->visibleCells()) {
      states.push_back(std::dynamic_pointer_cast<KLAudioPlayerTableViewCell>(cell)->indicator()->state());
    }
    return states;
  }
  // The player sits in a navigation controller presented by the tabs; the cast is assumed to
  // succeed.
  [[nodiscard]] static platform::NavigationController& presentedNavigation(KLTabBarController& tabs) {
    return *std::dynamic_pointer_cast<platform::NavigationController>(tabs.presentedViewController());
  }
};

TEST_F(KLAudioPlayerScreenTest, OpenedFromTheSecondOfThreeTracks) {
  auto tracks = threeTracks();
  // The tags are changed inside a store write, before the playlist is stored and played.
  ASSERT_TRUE(store_->write([&] {
    tracks[1]->setAudioTitle("Second");
    tracks[1]->setAudioArtist("Band");
    tracks[1]->setAudioAlbum("Record");
  }));
  playFromPlaylist(tracks, 1);

  EXPECT_EQ(player().title(), "2 of 3");
  EXPECT_EQ(text(player().indexLabel()), "2 of 3");
  // The title line joins title, artist and album with " - ", and scrolls at rate 50 with a fade of
  // 10.
  EXPECT_EQ(player().marqueeLabel()->text(), "Second - Band - Record");
  EXPECT_EQ(player().marqueeLabel()->rate(), 50);
  EXPECT_EQ(player().marqueeLabel()->fadeLength(), 10);
  // Playing from the middle of three tracks, so both previous and next are enabled and pause shows
  // in place of play.
  EXPECT_EQ(buttons(), "previous pause next");
  EXPECT_TRUE(isModal(player()));
  EXPECT_EQ(player().navigationItem()->leftBarButtonItem()->systemItem(), platform::BarButtonSystemItem::Done);
  EXPECT_EQ(imageOf(player().toggleButton()), "player-playlist");

  // Done dismisses the player without stopping playback.
  EXPECT_TRUE(testsupport::tap(*player().navigationItem()->leftBarButtonItem()));
  testsupport::drainMainLoop();
  EXPECT_FALSE(tabs->presentedViewController());
  EXPECT_TRUE(manager().isPlaying());
}

TEST_F(KLAudioPlayerScreenTest, LengthIsTheItemsOnceItHasPlayedAThirdOfASecond) {
  // The file is not there: its tags give no length, the engine is told 3 h 5 min 7 s.
  playFromPlaylist({storedTrack("short.mp3", 3), storedTrack("long.mp3", 11107)}, 0);
  // The queue shown in place of the cover, its second track tapped, the cover shown again.
  ASSERT_TRUE(testsupport::tap(*player().toggleButton()));
  // The second track is tapped in the queue, then the cover side is shown again, so the label
  // below shows the long track.
  ASSERT_TRUE(testsupport::tapRow(*player().songTableView(), {0, 1}));
  ASSERT_TRUE(testsupport::tap(*player().toggleButton()));
  testsupport::drainMainLoop();
  // Until the item has played a third of a second, the length reads "0:00".
  EXPECT_EQ(text(player().itemDuration()), "0:00");
  EXPECT_TRUE(player().itemDuration()->adjustsFontSizeToFitWidth());

  advance(0.34);
  // 11107 s shows as "185:07": minutes go on counting past the hour, 3 h 5 min being 185 min, and
  // the slider's maximum takes the full second count.
  EXPECT_EQ(text(player().itemDuration()), "185:07");
  EXPECT_EQ(player().progressSlider()->maximumValue(), 11107);
}

// Each virtual second moves the elapsed label, and after two the slider's value is 2.
TEST_F(KLAudioPlayerScreenTest, ElapsedTimeAndScrubberMoveEachSecond) {
  playFromPlaylist(threeTracks(), 0);
  for (const char* expected : {"0:01", "0:02"}) {
    advance(1);
    EXPECT_EQ(text(player().currentTime()), expected);
  }
  EXPECT_FLOAT_EQ(player().progressSlider()->value(), 2);
}

TEST_F(KLAudioPlayerScreenTest, ScrubbingPausesAPlayingTrackSeeksWholeSecondsAndPlaysOnRelease) {
  playFromPlaylist({storedTrack("long.mp3", 60)}, 0);
  advance(1);
  const auto& slider = player().progressSlider();

  // Touching the thumb pauses the playing track.
  slider->touchDownOnThumb();
  EXPECT_FALSE(manager().isPlaying());
  // Dragging to 30.8 seeks to whole second 30, with the fraction dropped, and the label follows at
  // "0:30".
  slider->dragThumbToValue(30.8F);
  testsupport::drainMainLoop();
  EXPECT_EQ(player().player()->currentTime().wholeSeconds(), 30);
  EXPECT_EQ(text(player().currentTime()), "0:30");
  // Releasing outside the slider still resumes, because the track was playing when the thumb was
  // touched.
  slider->releaseThumb(platform::Slider::Release::Outside);
  EXPECT_TRUE(manager().isPlaying());

  EXPECT_TRUE(testsupport::tap(*player().pauseButton()));
  slider->touchDownOnThumb();
  slider->dragThumbToValue(10);
  // Here the track was paused before the touch, so releasing inside seeks to 10 s and leaves it
  // paused.
  slider->releaseThumb(platform::Slider::Release::Inside);
  testsupport::drainMainLoop();
  EXPECT_FALSE(manager().isPlaying());
  EXPECT_EQ(player().player()->currentTime().wholeSeconds(), 10);
}

TEST_F(KLAudioPlayerScreenTest, ButtonsFollowThePlayerAndTheModes) {
  playFromPlaylist(threeTracks(), 2);
  // At the last of three tracks with no repeat, next is disabled.
  EXPECT_EQ(buttons(), "previous pause next-");

  EXPECT_TRUE(testsupport::tap(*player().pauseButton()));
  EXPECT_EQ(buttons(), "previous play next-");
  EXPECT_TRUE(testsupport::tap(*player().playButton()));
  EXPECT_EQ(buttons(), "previous pause next-");

  // Repeat cycles all, one, none; next is enabled while either repeat is on and disabled again at
  // none.
  for (const char* image : {"player-repeat-all", "player-repeat-one", "player-repeat-none"}) {
    EXPECT_TRUE(testsupport::tap(*player().repeatButton()));
    EXPECT_EQ(imageOf(player().repeatButton()), image);
    EXPECT_EQ(buttons(), std::string("previous pause next") + (image == std::string("player-repeat-none") ? "-" : ""));
  }
  // Shuffle also enables next at the last track; the second tap turns it off again.
  EXPECT_TRUE(testsupport::tap(*player().shuffleButton()));
  EXPECT_EQ(imageOf(player().shuffleButton()), "player-shuffle-on");
  EXPECT_EQ(buttons(), "previous pause next");
  EXPECT_TRUE(testsupport::tap(*player().shuffleButton()));
  EXPECT_EQ(imageOf(player().shuffleButton()), "player-shuffle-off");

  // Two previous taps go from index 2 to 0, where previous becomes disabled.
  EXPECT_TRUE(testsupport::tap(*player().previousButton()));
  EXPECT_TRUE(testsupport::tap(*player().previousButton()));
  EXPECT_EQ(player().selectedIndex(), 0u);
  EXPECT_EQ(buttons(), "previous- pause next");
}

TEST_F(KLAudioPlayerScreenTest, TheQueueSideShowsTheCurrentRowAndPlaysATappedOne) {
  std::vector<std::shared_ptr<KLFile>> tracks;
  // Twenty 30 s tracks, starting at 15, so the current row is one the queue has to scroll to.
  for (int number = 0; number < 20; ++number) tracks.push_back(storedTrack(std::to_string(number) + ".mp3", 30));
  playFromPlaylist(tracks, 15);
  const auto& container = player().containerView();
  const auto& queue = player().songTableView();
  // Before the toggle, the cover is the container's topmost subview.
  EXPECT_EQ(container->subviews().back(), player().artworkView());

  EXPECT_TRUE(testsupport::tap(*player().toggleButton()));
  EXPECT_TRUE(player().songTableShowing());
  // Showing the queue flips the container from the right; going back flips it from the left.
  EXPECT_EQ(container->layer()->animationForKey("flip")->subtype, platform::TransitionSubtype::FromRight);
  // The cover is read in the background and may come after the flip: the button takes it then.
  EXPECT_TRUE(testsupport::runMainLoopUntil([&] {
    return player().toggleButton()->imageForState(platform::ControlState::Normal) == player().artworkView()->image() &&
           player().artworkView()->image()->name() != "AudioPlayerNoArtwork";
  }));
  const auto rows = queue->indexPathsForVisibleRows();
  ASSERT_FALSE(rows.empty());
  // After the flip, row 15 is among the visible rows.
  EXPECT_TRUE(std::ranges::find(rows, platform::IndexPath{0, 15}) != rows.end());
  const auto indicators = queueIndicators();
  // Every visible indicator but one is stopped; the one at row 15 shows playing, and paused after
  // the pause tap.
  EXPECT_EQ(std::ranges::count(indicators, NowPlayingIndicatorState::Stopped), std::ssize(indicators) - 1);
  EXPECT_EQ(std::dynamic_pointer_cast<KLAudioPlayerTableViewCell>(queue->cellForRowAtIndexPath({0, 15}))
                ->indicator()->state(),
            NowPlayingIndicatorState::Playing);
  EXPECT_TRUE(testsupport::tap(*player().pauseButton()));
  EXPECT_EQ(std::dynamic_pointer_cast<KLAudioPlayerTableViewCell>(queue->cellForRowAtIndexPath({0, 15}))
                ->indicator()->state(),
            NowPlayingIndicatorState::Paused);
  notifications.clear();

  // Tapping the first visible row plays it, with one stop and start pair.
  ASSERT_TRUE(testsupport::tapRow(*queue, rows.front()));
  testsupport::drainMainLoop();
  EXPECT_EQ(player().selectedIndex(), rows.front().row);
  EXPECT_EQ(notifications, (std::vector<std::string>{"stop", "start"}));

  // Back on the cover side, the toggle button shows the playlist image again.
  EXPECT_TRUE(testsupport::tap(*player().toggleButton()));
  EXPECT_FALSE(player().songTableShowing());
  EXPECT_EQ(container->layer()->animationForKey("flip")->subtype, platform::TransitionSubtype::FromLeft);
  EXPECT_EQ(imageOf(player().toggleButton()), "player-playlist");
}

TEST_F(KLAudioPlayerScreenTest, TheQueueScrollsOnlyToARowThatExists) {
  const auto tracks = threeTracks();
  playFromPlaylist(tracks, 2);
  const auto opened = std::dynamic_pointer_cast<KLPlaylistViewController>(screen->navigationController()->topViewController());
  // Dismissed without animation, leaving the opened playlist on screen for the deletion.
  presentedNavigation(*tabs).dismissViewControllerAnimated(false);
  testsupport::drainMainLoop();
  // The playing track removed: the queue answers for it still, the playlist has two rows.
  ASSERT_TRUE(testsupport::swipeRowLeft(*opened->tableView(), {0, 2}));
  ASSERT_TRUE(testsupport::tapDeleteButton(*opened->tableView(), {0, 2}));
  testsupport::drainMainLoop();

  // Back to the list, to the player through its now-playing button, and its queue shown.
  ASSERT_TRUE(testsupport::tap(*screen->navigationController()->navigationBar()->leftItemView()));
  // The now-playing button on the list's right reopens the player.
  ASSERT_TRUE(testsupport::tap(*screen->navigationItem()->rightBarButtonItem()));
  // Showing the queue must neither fail nor stop playback, though the playing row is gone from the
  // playlist.
  EXPECT_TRUE(testsupport::tap(*player().toggleButton()));
  EXPECT_TRUE(player().songTableShowing());
  EXPECT_TRUE(manager().isPlaying());
}

TEST_F(KLAudioPlayerScreenTest, TheCoverIsShownAndPublishedAndAMissingOneKeepsThePlaceholder) {
  // Two tagged tracks stored with artwork; the artwork file of the second is deleted before
  // playback.
  const auto covered = trackRecord(userFile(MediaFixture::TaggedMP3, "covered.mp3"), true);
  auto lost = trackRecord(userFile(MediaFixture::TaggedMP3, "lost.mp3"), true);
  ASSERT_TRUE(platform::files::removeItemAtPath(*lost->audioArtworkPath()));
  playFromPlaylist({covered, lost}, 0);

  // The cover is loaded asynchronously, so the test waits until the artwork view shows the first
  // record's artwork file.
  ASSERT_TRUE(testsupport::runMainLoopUntil(
      [&] { return player().artworkView()->image()->path() == *covered->audioArtworkPath(); }));
  const auto& info = platform::NowPlayingInfoCenter::defaultCenter().nowPlayingInfo();
  ASSERT_TRUE(info);
  // The published artwork must equal one made from the image on screen.
  EXPECT_EQ(info->at(platform::NowPlayingInfoCenter::mediaItemPropertyArtwork),
            *platform::NowPlayingInfoCenter::artworkWithImage(*player().artworkView()->image()));

  EXPECT_TRUE(testsupport::tap(*player().nextButton()));
  testsupport::drainMainLoop();
  // Half a second after next, the track whose artwork file is gone shows the placeholder.
  advance(0.5);
  EXPECT_EQ(player().artworkView()->image()->name(), "AudioPlayerNoArtwork");
}

TEST_F(KLAudioPlayerScreenTest, RemoteCommandsReachThePlayerOnlyOnceItsScreenHasLoaded) {
  const auto tracks = threeTracks();
  startPlaying(tracks, 0);
  // Sends one remote toggle and drains the loop, so the command has taken effect before the check.
  const auto toggle = [] {
    platform::RemoteControl::sharedInstance().deliverEvent(
        platform::Event{platform::EventType::RemoteControl, platform::EventSubtype::RemoteControlTogglePlayPause});
    testsupport::drainMainLoop();
  };
  // Before the player screen has loaded, the toggle leaves playback running.
  toggle();
  EXPECT_TRUE(manager().isPlaying());

  // Once the screen is shown, the same toggle pauses.
  playFromPlaylist(tracks, 0);
  toggle();
  EXPECT_FALSE(manager().isPlaying());
}

// The view's bounds converted with a null target, giving the rect in the coordinates of the
// rendered window picture that tests index into.
platform::Rect inWindow(const platform::View& view) { return view.convertRectToView(view.bounds(), nullptr); }

TEST_F(KLAudioPlayerScreenTest, ANextTrackWithoutACoverShowsOnlyItsOwnPicture) {
  const auto covered = trackRecord(userFile(MediaFixture::TaggedMP3, "covered.mp3"), true);
  const auto plain = trackRecord(userFile(MediaFixture::ToneMP3, "plain.mp3"), false);
  playFromPlaylist({covered, plain}, 0);
  ASSERT_TRUE(testsupport::runMainLoopUntil(
      [&] { return player().artworkView()->image()->path() == *covered->audioArtworkPath(); }));
  advance(1);
  // The container's rect in the window, where the cover and then the placeholder are drawn.
  const auto artwork = inWindow(*player().containerView());
  auto picture = platform::renderView(*delegate->window());
  // More than 90% of that area is red while the red cover shows.
  EXPECT_GT(testsupport::redPixelsIn(picture, artwork), artwork.width() * artwork.height() * 0.9) << "the red cover";

  ASSERT_TRUE(testsupport::tap(*player().nextButton()));
  advance(1);
  picture = platform::renderView(*delegate->window());
  testsupport::keep(picture, "player-next-without-cover");
  // After next to a track without a cover, no red pixel may remain anywhere in the same rect.
  EXPECT_EQ(testsupport::redPixelsIn(picture, artwork), 0) << "nothing of the cover before, behind the picture's round corners";
}

TEST_F(KLAudioPlayerScreenTest, ALongTitleLineScrollsAcrossItsLabel) {
  auto tracks = threeTracks();
  // A title far wider than its line, so the label scrolls.
  ASSERT_TRUE(store_->write([&] { tracks[0]->setAudioTitle("A title far too long for the line under the artwork"); }));
  playFromPlaylist(tracks, 0);
  advance(1);
  const auto line = inWindow(*player().marqueeLabel());
  const auto before = platform::renderView(*delegate->window());
  testsupport::keep(before, "player-title-line");
  // At rate 50, 0.2 s moves the text 50 × 0.2 = 10 points, which must change more than 100 pixels
  // of the line while still leaving ink in it.
  advance(0.2);
  const auto after = platform::renderView(*delegate->window());

  EXPECT_GT(testsupport::changedPixelsIn(before, after, line), 100) << "the text 10 points further left";
  EXPECT_GT(testsupport::inkPixelsIn(after, line), 100);
}

TEST_F(KLAudioPlayerScreenTest, QueueRowsDrawTheirArtistInGreyAndTheirLinesFromFivePointsIn) {
  auto tracks = threeTracks();
  ASSERT_TRUE(store_->write([&] {
    // Every track gets the same artist, so row 1 has a detail line to inspect.
    for (const auto& track : tracks) track->setAudioArtist("The Artist");
  }));
  playFromPlaylist(tracks, 0);
  ASSERT_TRUE(testsupport::tap(*player().toggleButton()));
  advance(1);
  const auto picture = platform::renderView(*delegate->window());
  testsupport::keep(picture, "player-queue");
  const auto cell = player().songTableView()->cellForRowAtIndexPath({0, 1});
  ASSERT_TRUE(cell);
  const auto detail = inWindow(*cell->detailTextLabel());
  int grey = 0;
  int black = 0;
  // Scans each pixel of the detail label's rect in the rendered window.
  for (double y = detail.origin.y; y < detail.origin.y + detail.height(); ++y) {
    for (double x = detail.origin.x; x < detail.origin.x + detail.width(); ++x) {
      const auto pixel = testsupport::pixelAt(picture, {x, y});
      // Black means all three channels under 40; grey means red between 100 and 180 with blue
      // within 10 of it.
      black += pixel.red < 40 && pixel.green < 40 && pixel.blue < 40;
      grey += pixel.red > 100 && pixel.red < 180 && std::abs(pixel.red - pixel.blue) < 10;
    }
  }
  // More than 20 grey pixels and no black one: the artist text is grey throughout.
  EXPECT_GT(grey, 20) << "\"The Artist\" in grey, in " << platform::describe(detail);
  EXPECT_EQ(black, 0);

  const auto row = inWindow(*cell);
  // The bottom pixel row of the cell, where the separator line is drawn.
  const double line = row.origin.y + row.height() - 1;
  // White at 3 points in and darker at 7 points in, so the line starts between them, at 5 points.
  EXPECT_TRUE(testsupport::shows(testsupport::pixelAt(picture, {row.origin.x + 3, line}), platform::Color::white(), 2))
      << "the line under the row starts 5 points in";
  EXPECT_LT(testsupport::pixelAt(picture, {row.origin.x + 7, line}).red, 245);
}

// One device idiom with the presentation style and the frame expected for the player on it.
struct PresentationCase {
  platform::UserInterfaceIdiom idiom;
  platform::ModalPresentationStyle style;
  platform::Rect frame;  // of the player's screen below its navigation bar, in the window
  // True when a dimming view lies between the tabs and the sheet.
  bool dimmed;           // the tabs around it
};

class KLAudioPlayerPresentationTest : public KLAudioPlayerScreenTest,
                                      public testing::WithParamInterface<PresentationCase> {
 protected:
  void SetUp() override {
    // The idiom is set before the base SetUp, so the tabs and the screen are built for that
    // device.
    platform::Device::currentDevice().setUserInterfaceIdiom(GetParam().idiom);
    KLAudioPlayerScreenTest::SetUp();
  }
};

TEST_P(KLAudioPlayerPresentationTest, AFormSheetOnAPadTheCurrentContextOnAPhone) {
  playFromPlaylist(threeTracks(), 0);

  EXPECT_EQ(player().modalPresentationStyle(), GetParam().style);
  const auto view = player().view();
  const auto frame = view->convertRectToView(view->bounds(), nullptr);
  // Pad: (768 − 540) / 2 = 114 across, (1024 − 620) / 2 + 44 = 246 down and 620 − 44 = 576 high;
  // phone: 20 + 44 = 64 down and 667 − 64 = 603 high.
  EXPECT_EQ(frame, GetParam().frame) << platform::describe(frame);
  const auto window = tabs->view()->window();
  const auto& windowViews = window->subviews();
  ASSERT_GE(windowViews.size(), 2U);
  // The presented navigation view is the window's topmost subview.
  EXPECT_EQ(windowViews.back(), presentedNavigation(*tabs).view());
  // Any view other than the tabs directly below the sheet counts as dimming, which only the pad
  // shows.
  EXPECT_EQ(windowViews[windowViews.size() - 2] != tabs->view(), GetParam().dimmed);

  presentedNavigation(*tabs).dismissViewControllerAnimated(false);
  // After dismissal the tabs' view is the window's only subview.
  EXPECT_EQ(window->subviews(), std::vector{tabs->view()}) << "the dimming goes with the sheet";
}

// Below the 44 points of the navigation bar: the phone's whole screen (375 × 667) under its
// status bar of 20, the pad's
// sheet of 540 × 620 centred in its screen of 768 × 1024.
INSTANTIATE_TEST_SUITE_P(
    Devices, KLAudioPlayerPresentationTest,
    testing::Values(PresentationCase{platform::UserInterfaceIdiom::Phone, platform::ModalPresentationStyle::CurrentContext,
                                     platform::Rect::make(0, 64, 375, 603), false},
                    PresentationCase{platform::UserInterfaceIdiom::Pad, platform::ModalPresentationStyle::FormSheet,
                                     platform::Rect::make(114, 246, 540, 576), true}),
    [](const auto& info) { return info.param.idiom == platform::UserInterfaceIdiom::Pad ? "Pad" : "Phone"; });

}  // namespace
}  // namespace playliststest
