// The Playlists tab and the audio player in the real program's window on the test's own X
// server, playing through GStreamer: a playlist of a track with a red cover and one without,
// opened and played as a person would (xdotool), checked on screenshots kept in the build
// folder.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/app/ProgramWindow.h"
#include "tests/app/StoredPlaylist.h"
#include "tests/support/Pictures.h"

namespace {

using platform::Point;
using platform::Rect;
using testsupport::inkPixelsIn;

// Where things are on a phone's screen (375×667): the status bar's 20 points and the navigation
// bar's 44 at the top, the tab bar's 49 at the bottom, rows of 50 whose pictures sit at x 5 and
// texts at x 64. The playlists list keeps the banner's 50 points above its first row.
constexpr Point playlistsTab = testsupport::phoneTab(3);
constexpr Point firstPlaylistRow{200, 139};
constexpr Rect firstPlaylistRowPicture = Rect::make(10, 120, 36, 36);
constexpr Rect firstPlaylistRowTexts = Rect::make(64, 118, 200, 42);
constexpr Point firstRow{200, 89};
constexpr Rect secondRowTexts = Rect::make(64, 118, 200, 42);
// The player below its navigation bar: the middle of the artwork square (clear of the queue's
// row pictures), the title line under it, the queue button at the bar's right.
constexpr Rect artwork = Rect::make(100, 140, 200, 200);
constexpr Rect titleLine = Rect::make(10, 439, 355, 21);
constexpr Point queueButton{352, 42};
constexpr Rect queueButtonPicture = Rect::make(344, 34, 16, 16);
constexpr Rect firstQueueRowTexts = Rect::make(68, 68, 250, 42);
constexpr Rect secondQueueRowTexts = Rect::make(68, 118, 250, 42);

class PlayerWindow : public testsupport::ProgramWindow {
 protected:
  void SetUp() override {
    ProgramWindow::SetUp();
    playThroughGStreamer();
  }

  [[nodiscard]] bool screenShows(const std::string& step, const std::function<bool(const platform::Bitmap&)>& check) {
    return ProgramWindow::screenShows("player-" + step, check, 60);
  }
};

TEST_F(PlayerWindow, PlaysATrackWithItsCoverFlipsToTheQueueAndListsThePlaylist) {
  // "Red Song", a minute long with a red cover, then a short tone without one.
  testsupport::storePlaylist("Road Trip", {{testsupport::MediaFixture::LongTaggedMP3, "Red Song", true},
                                           {testsupport::MediaFixture::ToneMP3, "", false}});
  const auto program = launch();
  ASSERT_FALSE(windowId.empty());
  ASSERT_TRUE(showsTheDrawnTabBar("player-1-launched"));

  click(playlistsTab);
  ASSERT_TRUE(screenShows("2-playlists-tab", [](const auto& shot) {
    return testsupport::redPixelsIn(shot, firstPlaylistRowPicture) > 600 && inkPixelsIn(shot, firstPlaylistRowTexts) > 40;
  })) << "the playlist's row, below the banner's room: the first track's cover, its title and \"2 Tracks\"";

  click(firstPlaylistRow);
  ASSERT_TRUE(screenShows("3-playlist", [](const auto& shot) { return inkPixelsIn(shot, secondRowTexts) > 40; }))
      << "the playlist's two tracks";
  click(firstRow);
  ASSERT_TRUE(screenShows("4-playing", [](const auto& shot) {
    return testsupport::redPixelsIn(shot, artwork) > 200 * 200 * 9 / 10 && inkPixelsIn(shot, titleLine) > 40;
  })) << "the cover filling the artwork, the title line under it";

  click(queueButton);
  ASSERT_TRUE(screenShows("5-queue", [](const auto& shot) {
    return testsupport::redPixelsIn(shot, artwork) == 0 && testsupport::redPixelsIn(shot, queueButtonPicture) > 100 &&
           inkPixelsIn(shot, firstQueueRowTexts) > 40 && inkPixelsIn(shot, secondQueueRowTexts) > 40;
  })) << "the queue's rows in place of the artwork, which the button now shows";

  program->sendSignal(SIGTERM);
  EXPECT_EQ(program->wait(), 0) << program->output();
}

}  // namespace
