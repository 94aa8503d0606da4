/*
 * Tests the playlist manager through the music queue fixture: it stores track records, hands them
 * over with `setFilesWithRecordList`, then reads back what the manager answers the player for a
 * track index. Those answers are title, artist, album, artwork, count and file. It also checks the
 * queue after records are deleted from the store, the two play-state notifications, and the rows
 * of the player's queue table. Record fields are changed only inside `store_->write`.
 */
#include "media/KLMusicPlaylistManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/storage/Bundle.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "tests/media/MusicQueueFixture.h"
#include "tests/support/fixtures/FileTree.h"

namespace {

using testsupport::drainMainLoop;

class KLMusicPlaylistManagerTest : public testsupport::MusicQueueTest {
 protected:
  // Asks the manager for the title at a queue index, as the player does when it shows a track.
  std::string titleOf(std::uint64_t index) { return manager().titleForTrack(player(), index); }
};

TEST_F(KLMusicPlaylistManagerTest, TitlesAreTheDecodedTagLessTheRecordsOwnExtensionElseTheFileName) {
  struct Case {
    const char* fileName;
    const char* audioTitle;
    const char* shown;
  };
  // Per the rows, the tag title is percent-decoded with '+' as a space, and its extension is
  // stripped only when it matches the record's own, case ignored ("Loud.mp3" for "loud.MP3", but
  // "Song.mp3.bak" is kept). The file name without extension is used instead for an empty or
  // one-character tag, for "100%" and for bytes that are not valid UTF-8. A video-type file's name
  // is used whatever its tag.
  const Case cases[] = {
      {"abc.mp3", "A+B%20C.mp3", "A B C"},
      {"hall.mp3", "Live at the Hall, Vol. 2", "Live at the Hall, Vol. 2"},
      {"loud.MP3", "Loud.mp3", "Loud"},
      {"song.mp3", "Song.mp3.bak", "Song.mp3.bak"},
      {"summer.mp3", "%C3%A9t%C3%A9", "\u00e9t\u00e9"},
      {"two.mp3", "\u00fc\u00fc", "\u00fc\u00fc"},
      {"empty.mp3", "", "empty"},
      {"short.mp3", "\u00fc", "short"},
      {"hundred.mp3", "100%", "hundred"},
      {"bytes.mp3", "%FF%FE title", "bytes"},
      {"clip.mp4", "A tagged video", "clip"},
  };
  // A file of a video type is known by its name once it is there.
  testsupport::writeTextFile(KLHelper::downloadsDirectory() + "/clip.mp4", "frames");
  std::vector<std::shared_ptr<KLFile>> tracks;
  for (const Case& row : cases) tracks.push_back(storedTrack(row.fileName, 3, row.audioTitle));

  // Titles are then read by index in the order the records were given.
  manager().setFilesWithRecordList(tracks);

  for (std::size_t index = 0; index < std::size(cases); ++index) {
    EXPECT_EQ(titleOf(index), cases[index].shown) << cases[index].audioTitle;
  }
}

TEST_F(KLMusicPlaylistManagerTest, AnswersTheTracksFieldsFromTheirRecords) {
  auto track = storedTrack("song.mp3", 3, "Song");
  auto covered = storedTrack("covered.mp3", 3, "Covered");
  // Fields are set inside a store write. `covered` gets only an artwork path relative to the
  // artwork directory.
  ASSERT_TRUE(store_->write([&] {
    track->setAudioArtist("Artist");
    track->setAudioAlbum("Album");
    covered->setAudioArtworkRelativePath(*covered->uniqueKey() + ".png");
  }));

  manager().setFilesWithRecordList({track, covered});

  EXPECT_EQ(manager().numberOfTracksInPlayer(player()), 2);
  EXPECT_EQ(manager().artistForTrack(player(), 0), "Artist");
  EXPECT_EQ(manager().albumForTrack(player(), 0), "Album");
  // A record with no artist answers an empty string.
  EXPECT_EQ(manager().artistForTrack(player(), 1), "");
  // Without an artwork path the bundled AlbumIconLarge.png from images is used. With one, the path
  // is resolved under `artworkDirectory()`.
  EXPECT_EQ(manager().artworkURLForTrack(player(), 0),
            platform::URL::fileURLWithPath(
                *platform::Bundle::mainBundle().pathForResource("AlbumIconLarge", "png", "images")));
  EXPECT_EQ(manager().artworkURLForTrack(player(), 1),
            platform::URL::fileURLWithPath(KLHelper::artworkDirectory() + "/" + *covered->uniqueKey() + ".png"));
  EXPECT_EQ(manager().audioTrackAtIndex(1).filePath(), platform::URL::fileURLWithPath(covered->localPath()));
  EXPECT_EQ(manager().files(), (std::vector<std::shared_ptr<KLFile>>{track, covered}));
}

TEST_F(KLMusicPlaylistManagerTest, AQueuedRecordDeletedElsewhereKeepsItsPlaceNameAndFile) {
  const auto tracks = threeTracks();
  startPlaying(tracks, 0);
  const std::string secondFile = tracks[1]->localPath();
  const std::string secondTitle = titleOf(1);

  // Removed from its playlist while another track plays.
  ASSERT_TRUE(store_->write([&] { store_->deleteObject(*tracks[1]); }));
  // The title and count stay as queued after the record is deleted from the store.
  EXPECT_EQ(titleOf(1), secondTitle);
  EXPECT_EQ(manager().numberOfTracksInPlayer(player()), 3);

  player().next();
  drainMainLoop();
  EXPECT_EQ(player().selectedIndex(), 1U);
  // Moving to the deleted record's place still plays its file.
  EXPECT_EQ(playingPath(), secondFile);
  EXPECT_TRUE(manager().isPlaying());

  // And while it plays itself.
  const std::string firstTitle = titleOf(0);
  ASSERT_TRUE(store_->write([&] { store_->deleteObject(*tracks[0]); }));
  player().previous();
  drainMainLoop();
  EXPECT_EQ(player().selectedIndex(), 0U);
  // The expected path is written out rather than read from `tracks[0]`, which has just been
  // deleted from the store.
  EXPECT_EQ(playingPath(), KLHelper::downloadsDirectory() + "/one.mp3");
  EXPECT_EQ(titleOf(0), firstTitle);

  // The playlist without the removed tracks is another queue.
  const auto before = player().player();
  // Giving a list without the removed records replaces the player object rather than editing the
  // old queue.
  manager().setFilesWithRecordList({tracks[2]});
  EXPECT_NE(player().player(), before);
}

TEST_F(KLMusicPlaylistManagerTest, TheTwoNotificationsReachEveryObserverWithoutAnObject) {
  std::vector<std::string> second;
  auto& center = platform::NotificationCenter::defaultCenter();
  const auto started = center.addObserver(KLMusicPlaylistManager::didStartPlayingNotification, nullptr,
                                          [&second](const platform::Notification& notification) {
                                            // Both observers are registered with no object, so
                                            // they receive the notification whoever posts it. The
                                            // label records whether one was attached.
                                            second.push_back(notification.object ? "start with object" : "start");
                                          });
  const auto stopped = center.addObserver(KLMusicPlaylistManager::didStopPlayingNotification, nullptr,
                                          [&second](const platform::Notification& notification) {
                                            second.push_back(notification.object ? "stop with object" : "stop");
                                          });
  startPlaying(threeTracks(), 0);
  second.clear();

  // The queue is already playing, so two play calls give a stop and then a start. The fixture's
  // `notifications` and the extra observers must see the same two, both without an object.
  player().play();
  player().play();

  EXPECT_EQ(notifications, (std::vector<std::string>{"stop", "start"}));
  EXPECT_EQ(second, notifications);
}

TEST_F(KLMusicPlaylistManagerTest, AShorterQueueShowsOnlyItsOwnRowsInThePlayersQueue) {
  startPlaying(threeTracks(), 2);
  const auto queue = player().view() ? player().songTableView() : nullptr;
  ASSERT_TRUE(queue);
  queue->layoutIfNeeded();
  ASSERT_EQ(queue->visibleCells().size(), 3U);

  manager().setFilesWithRecordList({storedTrack("only.mp3", 3, "Only")});
  // Layout is run again so `visibleCells` reflects the one-track queue rather than the three rows
  // shown earlier.
  queue->layoutIfNeeded();

  EXPECT_EQ(queue->numberOfRowsInSection(0), 1U);
  const auto rows = queue->visibleCells();
  ASSERT_EQ(rows.size(), 1U);
  EXPECT_EQ(rows[0]->textLabel()->text(), "Only");
}

}  // namespace
