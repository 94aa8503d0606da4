/*
 * Checks what KLAudioFile reads from a file URL: the keys of its information dictionary, title,
 * artist, album, duration and path, for tagged, tagless, missing and non-media inputs. Fixture
 * files are generated in the temporary directory by makeMediaFixture. The log is cleared before a
 * read and read back after it, to see which read steps reported failure. The cover test needs no
 * real file and checks only the placeholder and the setter.
 */
#include "media/KLAudioFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/Log.h"
#include "platform/storage/AppHome.h"
#include "tests/support/fixtures/MediaFixtures.h"

namespace {

using testsupport::MediaFixture;

// Collects keys in the dictionary's own iteration order; the expectations below list keys
// alphabetically, so they rely on that order.
std::vector<std::string> keysOf(const platform::Dictionary& dictionary) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : dictionary) keys.push_back(key);
  return keys;
}

// Builds the file URL the constructor takes from a plain path; a space in that path is what later
// shows up percent-escaped in a fallback title.
KLAudioFile readFile(const std::string& path) { return KLAudioFile(platform::URL::fileURLWithPath(path)); }

TEST(KLAudioFileTest, TaggedFilesGiveTitleArtistAlbumAndDuration) {
  const std::string folder = platform::apphome::temporaryDirectory();
  // Both tagged formats must give the same four keys and the same fixture values, and the duration
  // must fall within 0.2 s of the fixture's.
  for (const MediaFixture fixture : {MediaFixture::TaggedMP3, MediaFixture::TaggedM4A}) {
    const std::string path = testsupport::makeMediaFixture(fixture, folder);
    SCOPED_TRACE(path);

    const KLAudioFile audio = readFile(path);

    EXPECT_EQ(keysOf(audio.fileInfoDict()), (std::vector<std::string>{"album", "artist", "duration", "title"}));
    EXPECT_EQ(audio.title(), testsupport::fixtureTitle);
    EXPECT_EQ(audio.artist(), testsupport::fixtureArtist);
    EXPECT_EQ(audio.album(), testsupport::fixtureAlbum);
    EXPECT_NEAR(audio.duration(), testsupport::taggedDuration, 0.2);
    EXPECT_EQ(audio.filePath().path(), path);
  }
}

TEST(KLAudioFileTest, TaglessFileFallsBackToItsEscapedFileName) {
  const std::string folder = platform::apphome::temporaryDirectory();
  // The fixture is renamed to a name with a space, so the fallback title shows the escaping: "my
  // song.wav" becomes "my%20song.wav".
  const std::string path = folder + "/my song.wav";
  std::filesystem::rename(testsupport::makeMediaFixture(MediaFixture::TaglessWAV, folder), path);

  const KLAudioFile audio = readFile(path);

  // Without tags only the duration key is present, and artist and album come back empty rather
  // than missing.
  EXPECT_EQ(keysOf(audio.fileInfoDict()), std::vector<std::string>{"duration"});
  EXPECT_EQ(audio.title(), "my%20song.wav");
  EXPECT_EQ(audio.artist(), "");
  EXPECT_EQ(audio.album(), "");
  EXPECT_NEAR(audio.duration(), testsupport::taglessDuration, 0.05);
}

// Each step of the read that fails logs its line, and the later ones are still tried; only
// the information dictionary gives values.
TEST(KLAudioFileTest, EveryFailedStepOfTheReadLogsItsLine) {
  const std::string folder = platform::apphome::temporaryDirectory();
  const std::string notMedia = folder + "/notes.txt";
  std::filesystem::create_directories(folder);
  { std::ofstream(notMedia) << "plain text"; }
  // The four lines logged when the ID3 steps fail; the WAV and M4A fixtures open but log exactly
  // these, while the tagged MP3 logs none of them.
  const std::vector<std::string> noID3Tag = {
      "AudioFileGetPropertyInfo failed for ID3 tag", "AudioFileGetPropertyID3Tag failed",
      "AudioFormatGetProperty_ID3TagSize failed", "Error: audio format bad specifier size error"};
  // A file that cannot be opened logs the open failure, then every ID3 line, then the dictionary
  // failure, in that order, so the read goes on after each failure.
  std::vector<std::string> notOpened = {"AudioFileOpenURL failed"};
  notOpened.insert(notOpened.end(), noID3Tag.begin(), noID3Tag.end());
  notOpened.push_back("AudioFileGetProperty failed for property info dictionary");
  // Only lines in this list are kept from the log, so unrelated messages do not affect the
  // comparison; notOpened serves because it holds every step line.
  const std::vector<std::string> stepLines = notOpened;

  const struct {
    std::string path;
    std::vector<std::string> logged;
  } cases[] = {
      {folder + "/gone.mp3", notOpened},
      {folder, notOpened},
      {notMedia, notOpened},
      {testsupport::makeMediaFixture(MediaFixture::TaglessWAV, folder), noID3Tag},
      {testsupport::makeMediaFixture(MediaFixture::TaggedM4A, folder), noID3Tag},
      {testsupport::makeMediaFixture(MediaFixture::TaggedMP3, folder), {}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.path);
    // Cleared per row, so each comparison sees only this read's lines.
    platform::clearLoggedMessages();

    const KLAudioFile audio = readFile(row.path);

    std::vector<std::string> logged;
    for (const auto& line : platform::loggedMessages()) {
      if (std::ranges::find(stepLines, line) != stepLines.end()) logged.push_back(line);
    }
    EXPECT_EQ(logged, row.logged);
    // Fallback values are checked only for the three unopened rows: a missing file, a folder and a
    // text file.
    if (row.logged != notOpened) continue;
    EXPECT_TRUE(audio.fileInfoDict().empty());
    // Here the title is the plain last path component, such as "gone.mp3", with nothing escaped.
    EXPECT_EQ(audio.title(), std::filesystem::path(row.path).filename().string());
    EXPECT_EQ(audio.artist(), "");
    EXPECT_EQ(audio.duration(), 0);
  }
}

// Even for a path that does not exist, the getter gives a placeholder image; a second call returns
// the same pointer, and setCoverImage replaces it.
TEST(KLAudioFileTest, CoverImageIsThePlaceholderUntilOneIsSet) {
  KLAudioFile audio = readFile("/nonexistent/song.mp3");

  const auto placeholder = audio.coverImage();
  ASSERT_TRUE(placeholder);
  EXPECT_EQ(placeholder->name(), "AudioPlayerNoArtwork");
  EXPECT_EQ(audio.coverImage(), placeholder);

  const auto cover = platform::Image::imageNamed("AlbumIconLarge");
  audio.setCoverImage(cover);
  EXPECT_EQ(audio.coverImage(), cover);
}

}  // namespace
