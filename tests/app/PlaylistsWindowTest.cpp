// The Playlists tab in the real program's window on the test's own X server, used as a person
// would (xdotool): the empty list's hint set on its lines, then, after a restart with a
// playlist, a track whose title is too long for the player's line, scrolling across it.
// Screenshots are kept in the build folder.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <optional>
#include <string>

#include "tests/app/ProgramWindow.h"
#include "tests/app/StoredPlaylist.h"
#include "tests/support/Pictures.h"

namespace {

using platform::Point;
using platform::Rect;
using testsupport::inkPixelsIn;

// Where things are on a phone's screen (375×667): the status bar's 20 points and the
// navigation bar's 44 at the top, the tab bar's 49 at the bottom. The empty list's title sits
// above the middle of the list, its hint below the title; playlist and track rows are 50
// high, the list's first below the banner's room of 50; the player's title line lies under
// its artwork.
constexpr Point playlistsTab = testsupport::phoneTab(3);
constexpr Rect emptyListHint = Rect::make(0, 378, 375, 56);
constexpr Point firstPlaylistRow{200, 139};
constexpr Point firstTrackRow{200, 89};
constexpr Rect titleLine = Rect::make(10, 439, 355, 21);

class PlaylistsWindow : public testsupport::ProgramWindow {
 protected:
  void SetUp() override {
    ProgramWindow::SetUp();
    playThroughGStreamer();
  }

  [[nodiscard]] bool screenShows(const std::string& step, const std::function<bool(const platform::Bitmap&)>& check) {
    return ProgramWindow::screenShows("playlists-" + step, check, 60);
  }
};

TEST_F(PlaylistsWindow, TheEmptyHintTakesItsLinesAndALongTitleScrollsInThePlayer) {
  {
    const auto program = launch();
    ASSERT_FALSE(windowId.empty());
    ASSERT_TRUE(showsTheDrawnTabBar("playlists-1-launched"));
    click(playlistsTab);
    ASSERT_TRUE(screenShows("2-empty", [](const auto& shot) { return testsupport::linesOfInkIn(shot, emptyListHint) == 2; }))
        << "\"You can create a playlist\" over \"using the + button on top left\"";
    program->sendSignal(SIGTERM);
    ASSERT_EQ(program->wait(), 0) << program->output();
  }

  // A minute long, its title with its artist and album far too long for the player's line.
  testsupport::storePlaylist(
      "Long Road",
      {{testsupport::MediaFixture::LongTaggedMP3, "A title far too long for the line under the artwork", true}});
  const auto program = launch();
  ASSERT_FALSE(windowId.empty());
  ASSERT_TRUE(showsTheDrawnTabBar("playlists-3-relaunched"));
  click(playlistsTab);
  ASSERT_TRUE(screenShows("4-list", [](const auto& shot) {
    return inkPixelsIn(shot, Rect::make(64, 118, 200, 42)) > 40 && testsupport::linesOfInkIn(shot, emptyListHint) == 0;
  })) << "the playlist's row";
  click(firstPlaylistRow);
  ASSERT_TRUE(screenShows("5-playlist", [](const auto& shot) { return inkPixelsIn(shot, Rect::make(64, 68, 200, 42)) > 40; }))
      << "its track";
  click(firstTrackRow);
  std::optional<platform::Bitmap> playing;
  ASSERT_TRUE(screenShows("6-playing", [&](const auto& shot) {
    if (inkPixelsIn(shot, titleLine) < 100) return false;
    playing = shot;
    return true;
  })) << "the player, its title line under the artwork";
  EXPECT_TRUE(screenShows("7-scrolled", [&](const auto& shot) { return testsupport::changedPixelsIn(*playing, shot, titleLine) > 200; }))
      << "the title line moved on";

  program->sendSignal(SIGTERM);
  EXPECT_EQ(program->wait(), 0) << program->output();
}

}  // namespace
