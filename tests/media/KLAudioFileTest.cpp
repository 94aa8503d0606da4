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

std::vector<std::string> keysOf(const platform::Dictionary& dictionary) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : dictionary) keys.push_back(key);
  return keys;
}

KLAudioFile readFile(const std::string& path) { return KLAudioFile(platform::URL::fileURLWithPath(path)); }

TEST(KLAudioFileTest, TaggedFilesGiveTitleArtistAlbumAndDuration) {
  const std::string folder = platform::apphome::temporaryDirectory();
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
  const std::string path = folder + "/my song.wav";
  std::filesystem::rename(testsupport::makeMediaFixture(MediaFixture::TaglessWAV, folder), path);

  const KLAudioFile audio = readFile(path);

  EXPECT_EQ(keysOf(audio.fileInfoDict()), std::vector<std::string>{"duration"});
  EXPECT_EQ(audio.title(), "my%20song.wav");
  EXPECT_EQ(audio.artist(), "");
  EXPECT_EQ(audio.album(), "");
  EXPECT_NEAR(audio.duration(), testsupport::taglessDuration, 0.05);
}

TEST(KLAudioFileTest, UnreadableFilesLogTheFailureAndGiveTheFallbacks) {
  const std::string folder = platform::apphome::temporaryDirectory();
  const std::string notMedia = folder + "/notes.txt";
  std::filesystem::create_directories(folder);
  { std::ofstream(notMedia) << "plain text"; }
  struct Case {
    std::string path;
    bool openFails;
  };
  for (const Case& row : {Case{folder + "/gone.mp3", true}, Case{notMedia, false}}) {
    SCOPED_TRACE(row.path);
    platform::clearLoggedMessages();

    const KLAudioFile audio = readFile(row.path);

    const auto logged = platform::loggedMessages();
    const auto wasLogged = [&](const char* line) { return std::ranges::find(logged, line) != logged.end(); };
    EXPECT_EQ(wasLogged("AudioFileOpenURL failed"), row.openFails);
    EXPECT_TRUE(wasLogged("AudioFileGetProperty failed for property info dictionary"));
    EXPECT_TRUE(audio.fileInfoDict().empty());
    EXPECT_EQ(audio.title(), std::filesystem::path(row.path).filename().string());
    EXPECT_EQ(audio.artist(), "");
    EXPECT_EQ(audio.duration(), 0);
  }
}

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
