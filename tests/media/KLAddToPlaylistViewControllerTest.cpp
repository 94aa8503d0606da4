/*
 * Tests for the add-to-playlist screen, built on the Playlists tab fixture that stores playlists,
 * presents the screen and reads alerts. The helpers choose a row, tap Add or Cancel, and then
 * drain the main loop so the resulting alert or dismissal has taken place before anything is
 * checked. The cases cover the one-file and group outcome messages, toggling the checkmark,
 * creating a playlist from the screen, how a file's path below the downloads folder becomes its
 * record, separate records per playlist, the group route from the Files tab, files that cannot be
 * added, and how the create button is drawn.
 */
#include "media/KLAddToPlaylistViewController.h"

#include <gtest/gtest.h>

#include "files/KLFilesViewController.h"
#include "platform/display/Offscreen.h"
#include "platform/ui/Button.h"
#include "tests/media/PlaylistsTab.h"
#include "tests/support/Person.h"
#include "tests/support/Pictures.h"

namespace playliststest {
namespace {

using testsupport::MediaFixture;
using Paths = std::vector<std::string>;

// Index of the Files tab in the tab bar, used with tapTab.
constexpr std::size_t filesTab = 2;

class KLAddToPlaylistViewControllerTest : public PlaylistsTabTest {
 protected:
  void choose(std::size_t row) const { ASSERT_TRUE(testsupport::tapRow(*adding->tableView(), {0, row})) << row; }
  void tapAddTrack() const {
    ASSERT_TRUE(testsupport::tap(*adding->navigationItem()->rightBarButtonItem()));
    testsupport::drainMainLoop();
  }
  void tapCancel() const {
    ASSERT_TRUE(testsupport::tap(*adding->navigationItem()->leftBarButtonItem()));
    testsupport::drainMainLoop();
  }
  // The screen counts as showing while something presents it.
  [[nodiscard]] bool isShowing() const { return adding->presentingViewController() != nullptr; }
  [[nodiscard]] Paths relativePathsIn(const std::shared_ptr<KLPlaylist>& playlist) const {
    Paths paths;
    // A record with no relative path shows as "(null)".
    for (const auto& file : playlist->files().objects()) paths.push_back(file->relativePath().value_or("(null)"));
    return paths;
  }
  // The rows' titles, each with " *" when it carries the checkmark.
  [[nodiscard]] Paths choices() const {
    Paths shown;
    for (const auto& cell : adding->tableView()->visibleCells()) {
      shown.push_back(cell->textLabel()->text() +
                      (cell->accessoryType() == platform::TableViewCellAccessoryType::Checkmark ? " *" : ""));
    }
    return shown;
  }

  std::shared_ptr<KLAddToPlaylistViewController> adding;
};

// Checks, per case, whether the screen stays open, which error alert appears, and that the
// playlist ends with its earlier files plus the new ones without duplicates.
TEST_F(KLAddToPlaylistViewControllerTest, ReportsEachOutcomeAsTheTableSays) {
  struct Case {
    const char* name;
    Paths alreadyThere;  // file names the playlist holds before
    Paths added;         // file names to add; one name uses the one-file screen
    bool groupScreen;
    bool staysOpen;
    const char* message;
  };
  const Case cases[] = {
      {"one new", {}, {"a.mp3"}, false, false, nullptr},
      {"one there", {"a.mp3"}, {"a.mp3"}, false, true, "This file already exists in this playlist"},
      {"group all there", {"a.mp3", "b.mp3"}, {"a.mp3", "b.mp3"}, true, false, "Selected files already exist in playlist"},
      {"empty group", {}, {}, true, false, "Selected files already exist in playlist"},
      {"group some there", {"a.mp3"}, {"a.mp3", "b.mp3"}, true, false,
       "Some of the selected files were not added to playlist because they already exist"},
      {"group none there", {}, {"a.mp3", "b.mp3"}, true, false, nullptr},
  };
  const std::string a = userFile(MediaFixture::ToneMP3, "a.mp3");
  const std::string b = userFile(MediaFixture::ToneMP3, "b.mp3");
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    std::vector<std::shared_ptr<KLFile>> before;
    for (const auto& name : row.alreadyThere) before.push_back(trackRecord(pathOf(name), false));
    const auto playlist = storePlaylist(row.name, before);
    Paths paths;
    for (const auto& name : row.added) paths.push_back(pathOf(name));
    // Only group cases use the path list, so the empty case never reads front().
    adding = row.groupScreen ? presentAddToPlaylist(paths) : presentAddToPlaylist(paths.front());
    // The playlist stored in this round is the last row.
    choose(storedPlaylists().size() - 1);

    tapAddTrack();

    // Only a single file already in the playlist keeps the screen open.
    EXPECT_EQ(isShowing(), row.staysOpen);
    EXPECT_EQ(alertShown(), row.message ? std::string("Error!: ") + row.message + " [Ok]" : "(no alert)");
    Paths expected;
    for (const auto& name : row.alreadyThere) expected.push_back("/" + name);
    // Expected paths start with a slash below the downloads folder; a name already there is not
    // listed twice.
    for (const auto& name : row.added) {
      if (std::find(expected.begin(), expected.end(), "/" + name) == expected.end()) expected.push_back("/" + name);
    }
    EXPECT_EQ(relativePathsIn(playlist), expected);
    if (row.message) answerAlert("Ok");
    if (isShowing()) tapCancel();
    // The alert and screen are closed so the next round starts with nothing presented.
    ASSERT_FALSE(tabs->presentedViewController());
  }
}

TEST_F(KLAddToPlaylistViewControllerTest, TheChosenRowTappedAgainIsUnchosen) {
  storePlaylist("First");
  storePlaylist("Second");
  adding = presentAddToPlaylist(userFile(MediaFixture::ToneMP3, "a.mp3"));
  EXPECT_EQ(adding->title(), "Add to playlist");
  EXPECT_EQ(choices(), (Paths{"First", "Second"}));

  // Choosing a row moves the single checkmark to it, and tapping the checked row clears it.
  choose(1);
  EXPECT_EQ(choices(), (Paths{"First", "Second *"}));
  choose(0);
  EXPECT_EQ(choices(), (Paths{"First *", "Second"}));
  choose(0);
  EXPECT_EQ(choices(), (Paths{"First", "Second"}));

  tapAddTrack();
  // With no row checked, Add shows this error and leaves the screen open.
  EXPECT_EQ(alertShown(), "Error!: No playlist selected, please select one first [Ok]");
  answerAlert("Ok");
  EXPECT_TRUE(isShowing());
}

TEST_F(KLAddToPlaylistViewControllerTest, ANewPlaylistIsListedHereAndOnTheTabButNotChosen) {
  storePlaylist("First");
  adding = presentAddToPlaylist(userFile(MediaFixture::ToneMP3, "a.mp3"));
  choose(0);

  ASSERT_TRUE(testsupport::tap(*adding->createButton()));
  ASSERT_EQ(adding->createButton()->currentTitle(), "+ Create New Playlist");
  saveNewPlaylist("Made here");

  // The new playlist appears unchecked, First keeps its checkmark, and the Playlists tab lists it
  // too.
  EXPECT_EQ(choices(), (Paths{"First *", "Made here"}));
  EXPECT_EQ(rowsOf(*table), (Rows{"First | No Tracks | PlaylistIcon", "Made here | No Tracks | PlaylistIcon"}));
}

// Checks that a record's path is taken relative to the downloads folder only once. It also checks
// that a second add of the same path is refused.
TEST_F(KLAddToPlaylistViewControllerTest, AFileIsKnownByItsPathBelowTheDownloadsFolder) {
  const auto playlist = storePlaylist("Mixed");
  // Folders that repeat the downloads folder's own path, down to a file of the same name as
  // one at the top.
  const std::string nested = userFile(MediaFixture::ToneMP3, downloads.substr(1) + "/a.mp3");
  const std::string top = userFile(MediaFixture::ToneMP3, "a.mp3");
  const std::string inMusic = userFile(MediaFixture::ToneMP3, "Music/a.mp3");

  // inMusic comes last a second time; only that add keeps the screen open with the duplicate
  // alert.
  for (const std::string& path : {inMusic, nested, top, inMusic}) {
    adding = presentAddToPlaylist(path);
    choose(0);
    tapAddTrack();
    if (isShowing()) {
      EXPECT_EQ(path, inMusic);
      EXPECT_EQ(alertShown(), "Error!: This file already exists in this playlist [Ok]");
      answerAlert("Ok");
      tapCancel();
    }
  }

  // Three records in the order added, each still pointing at an existing file.
  EXPECT_EQ(relativePathsIn(playlist), (Paths{"/Music/a.mp3", downloads + "/a.mp3", "/a.mp3"}));
  for (const auto& file : playlist->files().objects()) EXPECT_TRUE(platform::files::fileExistsAtPath(file->localPath()));
}

TEST_F(KLAddToPlaylistViewControllerTest, OneFileInTwoPlaylistsHasARecordInEach) {
  const auto first = storePlaylist("First");
  const auto second = storePlaylist("Second");
  const std::string song = userFile(MediaFixture::TaggedMP3, "song.mp3");
  // The same file is added once to each playlist, rows 0 and 1.
  for (std::size_t row : {0, 1}) {
    adding = presentAddToPlaylist(song);
    choose(row);
    tapAddTrack();
    // The screen goes once its dismissal has run, which a busy machine may not have reached
    // when the main loop was last drained.
    ASSERT_TRUE(testsupport::runMainLoopUntil([&] { return !isShowing(); }));
  }

  const auto one = first->files().objectAtIndex(0);
  const auto other = second->files().objectAtIndex(0);
  // Each record gets a cover image of its own, written after the add.
  ASSERT_TRUE(testsupport::runMainLoopUntil([&] {
    return !one->audioArtworkRelativePath().value_or("").empty() && !other->audioArtworkRelativePath().value_or("").empty();
  }));
  // The two records share a relative path but not a key or artwork, and the store holds exactly
  // two.
  EXPECT_NE(one->audioArtworkRelativePath(), other->audioArtworkRelativePath());
  EXPECT_NE(one->uniqueKey(), other->uniqueKey());
  EXPECT_EQ(one->relativePath(), other->relativePath());
  EXPECT_EQ(one->status(), KLFile::statusPresent);
  EXPECT_EQ(one->audioArtist(), testsupport::fixtureArtist);
  EXPECT_EQ(store_->objects<KLFile>().size(), 2u);
}

// Checks that one file selected in the Files tab is added through the group screen, so a duplicate
// gives the group message and the screen closes.
TEST_F(KLAddToPlaylistViewControllerTest, OneFileSelectedInTheFilesTabIsAddedAsAGroup) {
  const std::string song = userFile(MediaFixture::ToneMP3, "song.mp3");
  storePlaylist("Mix", {trackRecord(song, false)});
  ASSERT_TRUE(testsupport::tapTab(*tabs, filesTab));
  const auto files = KLFilesViewController::sharedInstance();
  // Dragging the list down refreshes it, so the file written after launch appears.
  ASSERT_TRUE(testsupport::drag(*files->tableView(), {0, 200})) << "pulled to list the new file";
  ASSERT_TRUE(testsupport::tap(*files->navigationItem()->rightBarButtonItem()));
  ASSERT_EQ(files->dirContents(), Paths{"song.mp3"});
  ASSERT_TRUE(testsupport::tapRow(*files->tableView(), {0, 0}));
  ASSERT_TRUE(testsupport::tap(*files->shareButton()));
  answerAlert("Add to playlist");
  const auto navigation = std::dynamic_pointer_cast<platform::NavigationController>(tabs->presentedViewController());
  ASSERT_TRUE(navigation);
  adding = std::dynamic_pointer_cast<KLAddToPlaylistViewController>(navigation->topViewController());
  ASSERT_TRUE(adding);

  choose(0);
  tapAddTrack();

  EXPECT_FALSE(isShowing());
  EXPECT_EQ(alertShown(), "Error!: Selected files already exist in playlist [Ok]");
}

// Checks that a file outside the downloads folder is reported as not added, not as already
// present, both alone and mixed with a file that can be added.
TEST_F(KLAddToPlaylistViewControllerTest, AFileThatCannotBeAddedIsNotReportedAsOneAlreadyThere) {
  const auto playlist = storePlaylist("Mine");
  const std::string a = userFile(MediaFixture::ToneMP3, "a.mp3");
  // Beside the downloads folder, not in it: no record can be made for it.
  const std::string outside =
      testsupport::makeMediaFixture(MediaFixture::TaggedMP3, platform::path::deletingLastPathComponent(downloads));
  const struct {
    Paths paths;
    bool groupScreen;
    bool staysOpen;
    const char* message;
  } cases[] = {
      {{outside}, false, true, "This file could not be added to this playlist"},
      {{outside}, true, false, "Selected files could not be added to playlist"},
      {{outside, a}, true, false, "Some of the selected files could not be added to playlist"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.paths.size());
    adding = row.groupScreen ? presentAddToPlaylist(row.paths) : presentAddToPlaylist(row.paths.front());
    ASSERT_TRUE(testsupport::tapRow(*adding->tableView(), {0, 0}));
    ASSERT_TRUE(testsupport::tap(*adding->navigationItem()->rightBarButtonItem()));

    EXPECT_EQ(isShowing(), row.staysOpen);
    EXPECT_EQ(alertShown(), std::string("Error!: ") + row.message + " [Ok]");
    answerAlert("Ok");
    if (isShowing()) {
      ASSERT_TRUE(testsupport::tap(*adding->navigationItem()->leftBarButtonItem()));
    }
    // The loop is drained so the dismissal completes before the next case.
    testsupport::drainMainLoop();
  }
  // Only a.mp3 from the mixed case was added.
  EXPECT_EQ(relativePathsIn(playlist), Paths{"/a.mp3"});
}

// Checks, on a rendered picture, that the create button's plus sign stands taller than the letters
// after it.
TEST_F(KLAddToPlaylistViewControllerTest, TheCreateButtonsPlusIsDrawnLargerThanItsWords) {
  adding = presentAddToPlaylist(userFile(MediaFixture::ToneMP3, "a.mp3"));
  advance(1);
  const auto picture = platform::renderView(*delegate->window());
  testsupport::keep(picture, "add-to-playlist");
  // The button's bounds are converted to window coordinates to match the rendered picture.
  const auto button = adding->createButton()->convertRectToView(adding->createButton()->bounds(), nullptr);
  // The height of the ink in each run of columns with ink, from the left: the plus sign, then
  // the letters of "Create".
  std::vector<int> heights;
  bool inGlyph = false;
  // Columns are scanned left to right and the scan stops after two runs of ink. Each run's height
  // is its tallest column, from the first to the last tinted pixel.
  for (double x = button.origin.x; x < button.origin.x + button.width() && heights.size() < 2; ++x) {
    int top = -1;
    int bottom = -1;
    for (double y = button.origin.y; y < button.origin.y + button.height(); ++y) {
      if (testsupport::tintedPixelsIn(picture, platform::Rect::make(x, y, 1, 1)) == 0) continue;
      if (top < 0) top = static_cast<int>(y);
      bottom = static_cast<int>(y);
    }
    // An empty column ends the current run, so the next column with ink starts a new height.
    if (top < 0) {
      inGlyph = false;
      continue;
    }
    if (!inGlyph) heights.push_back(0);
    inGlyph = true;
    heights.back() = std::max(heights.back(), bottom - top + 1);
  }
  ASSERT_EQ(heights.size(), 2u) << "the plus and the C";
  // The plus must be more than 18 pixels tall, and the C shorter than the plus.
  EXPECT_GT(heights[0], 18) << "the plus in bold 34";
  EXPECT_LT(heights[1], heights[0]) << "\"Create\" in 20";
}

}  // namespace
}  // namespace playliststest
