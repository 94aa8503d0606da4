/*
 * Tests the playlist screen opened from the Playlists tab fixture. `open` taps the playlist's row
 * and keeps the pushed screen in `opened`, which `titles`, `removeRow` and `tapEdit` then act on.
 * The cases cover row titles and artist, reordering that carries into the play queue, removal that
 * deletes one record and its cover only, tracks added while the screen is shown, a playing track
 * being removed, and a playlist deleted before its screen appears.
 */
#include "media/KLPlaylistViewController.h"

#include <gtest/gtest.h>

#include "tests/media/PlaylistsTab.h"
#include "tests/support/fixtures/FileTree.h"

namespace playliststest {
namespace {

using testsupport::MediaFixture;

class KLPlaylistViewControllerTest : public PlaylistsTabTest {
 protected:
  // Opens the playlist from its row on the tab.
  std::shared_ptr<KLPlaylistViewController> open(const std::shared_ptr<KLPlaylist>& playlist) {
    // Finds the row by unique key and taps it. Returns null with a failure when no row matches,
    // and also null, without a failure, when the top controller is not a playlist screen.
    const auto& shown = screen->playlists();
    for (std::size_t row = 0; row < shown.size(); ++row) {
      if (shown[row]->uniqueKey() != playlist->uniqueKey()) continue;
      EXPECT_TRUE(testsupport::tapRow(*table, {0, row}));
      opened = std::dynamic_pointer_cast<KLPlaylistViewController>(screen->navigationController()->topViewController());
      return opened;
    }
    ADD_FAILURE() << "no row for the playlist";
    return nullptr;
  }
  [[nodiscard]] Rows titles() const {
    Rows shown;
    // Only cells currently visible are read, which covers these short lists.
    for (const auto& cell : opened->tableView()->visibleCells()) shown.push_back(cell->textLabel()->text());
    return shown;
  }
  void removeRow(std::size_t row) const {
    // Swiping left exposes the row's delete button, which is then tapped.
    ASSERT_TRUE(testsupport::swipeRowLeft(*opened->tableView(), {0, row}));
    ASSERT_TRUE(testsupport::tapDeleteButton(*opened->tableView(), {0, row}));
  }
  // The right bar button toggles between Edit and Done, as the move test checks.
  void tapEdit() const { EXPECT_TRUE(testsupport::tap(*opened->navigationItem()->rightBarButtonItem())); }

  std::shared_ptr<KLPlaylistViewController> opened;
};

TEST_F(KLPlaylistViewControllerTest, RowsShowTheDecodedTagTitleElseTheFileNameAndTheArtist) {
  struct Case {
    const char* fileName;
    const char* audioTitle;
    const char* shown;
  };
  // Unlike the manager's titles, the video file here shows its tag. A one-character tag still
  // falls back to the file name.
  const Case cases[] = {
      {"abc.mp3", "A+B%20C.mp3", "A B C"},
      {"empty.mp3", "", "empty"},
      {"short.mp3", "x", "short"},
      {"hundred.mp3", "100%", "hundred"},
      {"clip.mp4", "A tagged video", "A tagged video"},
  };
  testsupport::writeTextFile(pathOf("clip.mp4"), "frames");
  std::vector<std::shared_ptr<KLFile>> tracks;
  for (const Case& row : cases) tracks.push_back(storedTrack(row.fileName, 3, row.audioTitle));
  ASSERT_TRUE(store_->write([&] { tracks[0]->setAudioArtist("Artist"); }));
  open(storePlaylist("Titles", tracks));

  EXPECT_EQ(opened->title(), "Titles");
  Rows expected;
  for (const Case& row : cases) expected.push_back(row.shown);
  EXPECT_EQ(titles(), expected);
  EXPECT_EQ(opened->tableView()->cellForRowAtIndexPath({0, 0})->detailTextLabel()->text(), "Artist");
}

TEST_F(KLPlaylistViewControllerTest, AMovedTrackPlaysInItsNewPlace) {
  const auto tracks = threeTracks();
  const auto playlist = storePlaylist("Order", tracks);
  open(playlist);

  tapEdit();
  EXPECT_EQ(opened->navigationItem()->rightBarButtonItem()->systemItem(), platform::BarButtonSystemItem::Done);
  // Dragging row 0 to row 2 while editing gives two, three, one.
  ASSERT_TRUE(opened->tableView()->dragRowAtIndexPath({0, 0}, {0, 2}));
  tapEdit();
  EXPECT_EQ(opened->navigationItem()->rightBarButtonItem()->systemItem(), platform::BarButtonSystemItem::Edit);
  // Draining lets the new order settle before the rows are read and a row is tapped.
  testsupport::drainMainLoop();
  EXPECT_EQ(titles(), (Rows{"two", "three", "one"}));

  // Tapping "one", now at row 2, queues the playlist in its new order. Playback starts at index 2
  // and the manager's audio player is presented on a navigation controller.
  ASSERT_TRUE(testsupport::tapRow(*opened->tableView(), {0, 2}));
  testsupport::drainMainLoop();

  const auto queue = manager().files();
  ASSERT_EQ(queue.size(), 3u);
  EXPECT_TRUE(queue[0]->isSameObject(*tracks[1]));
  EXPECT_TRUE(queue[2]->isSameObject(*tracks[0]));
  EXPECT_EQ(player().selectedIndex(), 2u);
  EXPECT_EQ(playingPath(), tracks[0]->localPath());
  const auto presented = std::dynamic_pointer_cast<platform::NavigationController>(tabs->presentedViewController());
  ASSERT_TRUE(presented);
  EXPECT_EQ(presented->topViewController(), manager().audioPlayer());
}

TEST_F(KLPlaylistViewControllerTest, RemovingATrackDeletesItsRecordAndCoverOnly) {
  // Two records point at the same file, each with its own cover, in different playlists.
  const std::string song = userFile(MediaFixture::TaggedMP3, "song.mp3");
  const auto mine = trackRecord(song, true);
  const auto theirs = trackRecord(song, true);
  const std::string myCover = *mine->audioArtworkPath();
  const auto playlist = storePlaylist("Mine", {mine});
  const auto other = storePlaylist("Theirs", {theirs});
  open(playlist);
  EXPECT_EQ(rowsOf(*opened->tableView()), Rows{std::string(testsupport::fixtureTitle) + " | " +
                                               testsupport::fixtureArtist + " | cover"});

  removeRow(0);
  EXPECT_EQ(opened->tableView()->rowUpdates().back().animation, platform::TableViewRowAnimation::Fade);
  // Removal animates with a fade. The wait is for the two-line empty state to replace the row.
  ASSERT_TRUE(testsupport::runMainLoopUntil([&] { return emptyStateOf(*opened->tableView()).size() == 2; }));

  EXPECT_EQ(emptyStateOf(*opened->tableView()),
            (Rows{"No files", "You can add files by tapping\non an audio or video file\nin files tab"}));
  // Only this record and its cover file go. The song file, the other record and its cover all
  // remain.
  EXPECT_FALSE(platform::files::fileExistsAtPath(myCover));
  EXPECT_TRUE(platform::files::fileExistsAtPath(song));
  ASSERT_EQ(store_->objects<KLFile>().size(), 1u);
  EXPECT_TRUE(store_->objects<KLFile>().front()->isSameObject(*theirs));
  EXPECT_EQ(other->files().count(), 1u);
  EXPECT_TRUE(platform::files::fileExistsAtPath(*theirs->audioArtworkPath()));
}

TEST_F(KLPlaylistViewControllerTest, ATrackAddedMeanwhileShowsWithoutARefresh) {
  const auto playlist = storePlaylist("Growing");
  open(playlist);
  EXPECT_EQ(emptyStateOf(*opened->tableView()).front(), "No files");

  const auto track = storedTrack("late.mp3", 3, "Late");
  // The track is added in a store write while the screen is open. The row appears without any
  // reload call from the test.
  ASSERT_TRUE(store_->write([&] { playlist->files().addObject(track); }));
  ASSERT_TRUE(testsupport::runMainLoopUntil([&] { return titles() == Rows{"Late"}; }));
  EXPECT_EQ(emptyStateOf(*opened->tableView()), Rows{"(rows)"});
}

TEST_F(KLPlaylistViewControllerTest, RemovingThePlayingTrackLetsItPlayOn) {
  const auto tracks = threeTracks();
  const std::string removedPath = tracks[1]->localPath();
  const auto playlist = storePlaylist("Playing", tracks);
  open(playlist);
  ASSERT_TRUE(testsupport::tapRow(*opened->tableView(), {0, 1}));
  tabs->presentedViewController()->dismissViewControllerAnimated(false);
  testsupport::drainMainLoop();
  // Tapping row 1 starts playback of "two". The presented player is dismissed and earlier
  // notifications are cleared, so only those caused by the removal are counted.
  notifications.clear();

  removeRow(1);
  testsupport::drainMainLoop();
  // After removal, "two" keeps playing at index 1 with no stop or start notification. Advancing
  // further moves on to `tracks[2]`.
  advance(1.5);

  EXPECT_EQ(titles(), (Rows{"one", "three"}));
  EXPECT_TRUE(manager().isPlaying());
  EXPECT_EQ(player().selectedIndex(), 1u);
  EXPECT_EQ(playingPath(), removedPath);
  EXPECT_TRUE(notifications.empty());
  advance(2);
  EXPECT_EQ(playingPath(), tracks[2]->localPath());
}

TEST_F(KLPlaylistViewControllerTest, ADeletedPlaylistShowsNothing) {
  const auto playlist = storePlaylist("Soon gone", threeTracks());
  // The screen is created from the key before the playlist is deleted. It is pushed only
  // afterwards, so it shows no title, no rows and the empty state.
  auto screenOfGone = platform::make<KLPlaylistViewController>(*playlist->uniqueKey());
  ASSERT_TRUE(store_->write([&] { store_->deleteObject(*playlist); }));
  screen->navigationController()->pushViewController(screenOfGone, false);
  opened = screenOfGone;

  EXPECT_EQ(opened->title(), std::nullopt);
  EXPECT_EQ(opened->tableView()->numberOfRowsInSection(0), 0u);
  EXPECT_EQ(emptyStateOf(*opened->tableView()).front(), "No files");
}

}  // namespace
}  // namespace playliststest
