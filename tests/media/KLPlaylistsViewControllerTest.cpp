/*
 * Tests for the Playlists tab, driven as a person would use it through the PlaylistsTabTest
 * fixture, which launches the app on that tab and stores playlists and tracks straight into the
 * object store. Each test arranges stored records, then checks what the table, the alerts and the
 * navigation bar show, or the pixels of a rendered window. Deleting is checked against both the
 * store and the music queue, and a parameterized suite repeats the banner-inset checks for phone
 * and pad idioms.
 */
#include "media/KLPlaylistsViewController.h"

#include <gtest/gtest.h>

#include "platform/display/Offscreen.h"
#include "platform/kits/NowPlayingIndicatorView.h"
#include "platform/ui/Device.h"
#include "tests/media/PlaylistsTab.h"
#include "tests/support/Person.h"
#include "tests/support/Pictures.h"

namespace playliststest {
namespace {

using testsupport::MediaFixture;

// Adds nothing to PlaylistsTabTest, so every test starts on the Playlists tab with an empty store
// and virtual time.
class KLPlaylistsViewControllerTest : public PlaylistsTabTest {};

TEST_F(KLPlaylistsViewControllerTest, WithoutPlaylistsShowsTheEmptyStateAndTheBarButtons) {
  EXPECT_EQ(screen->navigationController()->navigationBar()->contentDescription(), "Playlists");
  EXPECT_EQ(emptyStateOf(*table), (Rows{"No Playlists", "You can create a playlist \nusing the + button on top left"}));
  EXPECT_EQ(screen->navigationItem()->leftBarButtonItem()->systemItem(), platform::BarButtonSystemItem::Add);
  EXPECT_TRUE(screen->navigationItem()->rightBarButtonItem()->customView());

  storePlaylist("Road");
  // emptyStateOf answers "(rows)" once the background view holds no labels, so this shows the
  // empty state went away as soon as a playlist was stored.
  EXPECT_EQ(emptyStateOf(*table), Rows{"(rows)"});
  EXPECT_EQ(rowsOf(*table), Rows{"Road | No Tracks | PlaylistIcon"});
}

TEST_F(KLPlaylistsViewControllerTest, NewPlaylistIsStoredAsTypedEmptyAndRepeatedNamesIncluded) {
  // The empty name and the name with a trailing space, typed twice, check that names are stored
  // untrimmed and that duplicates are accepted.
  for (const char* name : {"", "Road ", "Road "}) {
    tapAdd();
    ASSERT_EQ(alertShown(), "New Playlist: Enter a name for this playlist. [Cancel, Save]");
    saveNewPlaylist(name);
  }
  tapAdd();
  ASSERT_TRUE(alert()->textFields().front()->isFirstResponder());
  // Text typed and then cancelled must not be stored; the count of three below proves it.
  testsupport::type(*alert()->view()->window(), "Not this");
  answerAlert("Cancel");

  EXPECT_EQ(rowsOf(*table), (Rows{" | No Tracks | PlaylistIcon", "Road  | No Tracks | PlaylistIcon",
                                  "Road  | No Tracks | PlaylistIcon"}));
  const auto stored = storedPlaylists();
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored[0]->title(), "");
  EXPECT_EQ(stored[0]->playlistType(), 0);
  // 36 is the length of a hyphenated UUID string, the same form storePlaylist uses for its own
  // keys.
  EXPECT_EQ(stored[0]->uniqueKey()->size(), 36u);
  EXPECT_NE(stored[1]->uniqueKey(), stored[2]->uniqueKey());
}

TEST_F(KLPlaylistsViewControllerTest, RowsCountTheTracksAndShowTheFirstTracksCover) {
  const auto covered = trackRecord(userFile(MediaFixture::TaggedMP3, "covered.mp3"), true);
  const auto plain = trackRecord(userFile(MediaFixture::ToneMP3, "plain.mp3"), false);
  const auto covered2 = trackRecord(userFile(MediaFixture::TaggedMP3, "covered2.mp3"), true);
  storePlaylist("None");
  storePlaylist("One", {covered});
  storePlaylist("Two", {plain, covered2});

  // "Two" shows the generic album icon because only its first track's cover counts, and that track
  // has none, although its second track has a cover.
  EXPECT_EQ(rowsOf(*table), (Rows{"None | No Tracks | PlaylistIcon", "One | 1 Track | cover",
                                  "Two | 2 Tracks | AlbumIconLarge.png"}));
}

TEST_F(KLPlaylistsViewControllerTest, DeletingAsksFirstAndLeavesTheTracksAndTheirCovers) {
  const auto track = trackRecord(userFile(MediaFixture::TaggedMP3, "song.mp3"), true);
  const std::string cover = *track->audioArtworkPath();
  storePlaylist("Keep");
  storePlaylist("Gone", {track});

  // Rows follow the stored order, Keep then Gone, so {0, 1} is "Gone".
  ASSERT_TRUE(testsupport::swipeRowLeft(*table, {0, 1}));
  ASSERT_TRUE(testsupport::tapDeleteButton(*table, {0, 1}));
  EXPECT_EQ(alertShown(), "Gone: Delete playlist? [Cancel, Delete]");
  answerAlert("Cancel");
  EXPECT_EQ(storedPlaylists().size(), 2u);

  ASSERT_TRUE(testsupport::swipeRowLeft(*table, {0, 1}));
  ASSERT_TRUE(testsupport::tapDeleteButton(*table, {0, 1}));
  answerAlert("Delete");

  EXPECT_EQ(rowsOf(*table), Rows{"Keep | No Tracks | PlaylistIcon"});
  // The single track record outlives the deleted playlist, and so does its cover file on disk.
  EXPECT_EQ(store_->objects<KLFile>().size(), 1u);
  EXPECT_TRUE(platform::files::fileExistsAtPath(cover));
}

TEST_F(KLPlaylistsViewControllerTest, DeletingAQueuedPlaylistLeavesThePlaybackAlone) {
  const auto tracks = threeTracks();
  storePlaylist("Queued", tracks);
  startPlaying(tracks, 1);

  ASSERT_TRUE(testsupport::swipeRowLeft(*table, {0, 0}));
  ASSERT_TRUE(testsupport::tapDeleteButton(*table, {0, 0}));
  answerAlert("Delete");

  EXPECT_TRUE(storedPlaylists().empty());
  EXPECT_EQ(manager().files().size(), 3u);
  EXPECT_TRUE(manager().isPlaying());
  EXPECT_EQ(player().selectedIndex(), 1u);
  // startPlaying cleared the notifications, so this proves deleting sent neither start nor stop.
  EXPECT_TRUE(notifications.empty());
}

TEST_F(KLPlaylistsViewControllerTest, TappingAPlaylistOpensIt) {
  storePlaylist("Road", threeTracks());

  ASSERT_TRUE(testsupport::tapRow(*table, {0, 0}));

  const auto opened = std::dynamic_pointer_cast<KLPlaylistViewController>(
      screen->navigationController()->topViewController());
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->title(), "Road");
  EXPECT_EQ(opened->tableView()->numberOfRowsInSection(0), 3u);
}

// The hint of a table's empty state below its title, in window coordinates.
platform::Rect hintArea(platform::TableView& shown) {
  // Converting to a null view gives window coordinates, matching the rendered picture.
  const auto inWindow = [](const platform::View& view) { return view.convertRectToView(view.bounds(), nullptr); };
  const auto title = inWindow(*shown.backgroundView()->subviews().at(0));
  const auto hint = inWindow(*shown.backgroundView()->subviews().at(1));
  // The area runs from the title's bottom edge to the hint's bottom, so ink from the title is
  // never counted.
  const double top = title.origin.y + title.height();
  return platform::Rect::make(hint.origin.x, top, hint.width(), hint.origin.y + hint.height() - top);
}

TEST_F(KLPlaylistsViewControllerTest, EmptyStateHintsAreDrawnLineByLine) {
  // Moving the virtual clock on and draining the loop lets scheduled work run before the window is
  // rendered.
  platform::clock::advance(1);
  testsupport::drainMainLoop();
  auto picture = platform::renderView(*delegate->window());
  testsupport::keep(picture, "playlists-empty");
  // The hint holds a "\n", so it must be drawn as two separate lines of ink.
  EXPECT_EQ(testsupport::linesOfInkIn(picture, hintArea(*table)), 2) << "\"You can create a playlist\", \"using the + button on top left\"";

  storePlaylist("Empty");
  ASSERT_TRUE(testsupport::tapRow(*table, {0, 0}));
  const auto opened = std::dynamic_pointer_cast<KLPlaylistViewController>(
      screen->navigationController()->topViewController());
  ASSERT_TRUE(opened);
  platform::clock::advance(1);
  testsupport::drainMainLoop();
  picture = platform::renderView(*delegate->window());
  testsupport::keep(picture, "playlist-empty");
  EXPECT_EQ(testsupport::linesOfInkIn(picture, hintArea(*opened->tableView())), 3)
      << "\"You can add files by tapping\", \"on an audio or video file\", \"in files tab\"";
}

TEST_F(KLPlaylistsViewControllerTest, TheLinesBetweenRowsRunFromTheLeftEdge) {
  storePlaylist("Road");
  storePlaylist("Trip");
  platform::clock::advance(1);
  testsupport::drainMainLoop();
  const auto picture = platform::renderView(*delegate->window());
  const auto cell = table->cellForRowAtIndexPath({0, 0});
  ASSERT_TRUE(cell);
  const auto row = cell->convertRectToView(cell->bounds(), nullptr);
  // The last pixel row of the first cell, where the separator is drawn; a red value under 245
  // marks it as darker than the near-white background.
  const double line = row.origin.y + row.height() - 1;
  // x = 1 checks that the line starts at the very left edge with no inset; 10 and 200 check that
  // it continues across.
  for (const double x : {1.0, 10.0, 200.0}) {
    const auto pixel = testsupport::pixelAt(picture, {x, line});
    EXPECT_LT(pixel.red, 245) << "the line under the first row at x " << x << ": " << testsupport::describe(pixel);
  }
}

// A device idiom and the banner height, in points, that the table is expected to leave free.
struct BannerCase {
  platform::UserInterfaceIdiom idiom;
  double banner;
};

class KLPlaylistsBannerTest : public KLPlaylistsViewControllerTest,
                              public testing::WithParamInterface<BannerCase> {
 protected:
  void SetUp() override {
    // The idiom must be set before the base SetUp launches the app, or the layout would use the
    // previous idiom.
    platform::Device::currentDevice().setUserInterfaceIdiom(GetParam().idiom);
    KLPlaylistsViewControllerTest::SetUp();
  }
};

TEST_P(KLPlaylistsBannerTest, TableKeepsRoomForTheBannerAtTopAndBottom) {
  const auto inset = table->contentInset();
  EXPECT_EQ(inset.top, GetParam().banner);
  EXPECT_EQ(inset.bottom, GetParam().banner);
  // Never stops the table from adding its own automatic inset on top of the room left for the
  // banner.
  EXPECT_EQ(table->contentInsetAdjustmentBehavior(), platform::ScrollViewContentInsetAdjustmentBehavior::Never);
  EXPECT_EQ(KLHelper::sharedInstance().containerView()->superview(), screen->navigationController()->view());
}

TEST_P(KLPlaylistsBannerTest, FirstRowSitsOneBannerHeightBelowTheNavigationBar) {
  storePlaylist("Road");
  const auto bar = screen->navigationController()->navigationBar();
  // The point (0, bar height) is the bar's bottom edge; with a null view it is converted to window
  // coordinates.
  const double barBottom = bar->convertPointToView(platform::Point{0, bar->frame().height()}, nullptr).y;
  ASSERT_EQ(table->visibleCells().size(), 1u);
  EXPECT_EQ(table->visibleCells().front()->convertPointToView(platform::Point{}, nullptr).y,
            barBottom + GetParam().banner);
}

// Phone reserves 50 points for the banner and pad reserves 90.
INSTANTIATE_TEST_SUITE_P(Devices, KLPlaylistsBannerTest,
                         testing::Values(BannerCase{platform::UserInterfaceIdiom::Phone, 50},
                                         BannerCase{platform::UserInterfaceIdiom::Pad, 90}));

}  // namespace
}  // namespace playliststest
