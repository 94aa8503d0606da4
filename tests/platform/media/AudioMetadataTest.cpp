/*
 * Tests reading title, artist, album, duration and cover art from audio files made by the media
 * fixtures in a temporary folder. Tagged MP3, M4A, FLAC and AIFF files must give the fixture's tag
 * values, and a tagless WAV only its duration. Paths that are not readable media (missing, empty,
 * text, a folder, a named pipe) must give nothing. A last test checks that four threads reading at
 * once get exactly what a single-threaded read got first.
 */
#include "platform/media/AudioMetadata.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/base/Path.h"
#include "platform/media/Bitmap.h"
#include "platform/storage/AppHome.h"
#include "tests/platform/media/FilledWith.h"
#include "tests/support/fixtures/MediaFixtures.h"

namespace platform {
namespace {

using testsupport::MediaFixture;

// Gives each test helpers that make fixtures or plain files inside one folder, taken once per test
// object.
class AudioMetadataTest : public testing::Test {
 protected:
  std::string make(MediaFixture fixture) { return testsupport::makeMediaFixture(fixture, folder_); }

  std::string write(const std::string& name, const std::string& contents) {
    const std::string path = inFolder(name);
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before its path is returned.
    std::ofstream(path, std::ios::binary) << contents;
    return path;
  }

  std::string inFolder(const std::string& name) const { return path::appendingPathComponent(folder_, name); }

 private:
  const std::string folder_ = apphome::temporaryDirectory();
};

TEST_F(AudioMetadataTest, TaggedFilesGiveTitleArtistAlbumAndDuration) {
  for (const MediaFixture fixture :
       {MediaFixture::TaggedMP3, MediaFixture::TaggedM4A, MediaFixture::TaggedFLAC, MediaFixture::TaggedAIFF}) {
    const std::string file = make(fixture);
    const std::optional<AudioMetadata> metadata = readAudioMetadata(file);
    ASSERT_TRUE(metadata) << file;
    EXPECT_EQ(metadata->title, testsupport::fixtureTitle) << file;
    EXPECT_EQ(metadata->artist, testsupport::fixtureArtist) << file;
    EXPECT_EQ(metadata->album, testsupport::fixtureAlbum) << file;
    ASSERT_TRUE(metadata->duration) << file;
    // Tagged durations get 0.1 seconds of slack; the tagless WAV below gets only 0.01.
    EXPECT_NEAR(*metadata->duration, testsupport::taggedDuration, 0.1) << file;
  }
}

TEST_F(AudioMetadataTest, TaglessFileGivesOnlyItsDuration) {
  const std::optional<AudioMetadata> metadata = readAudioMetadata(make(MediaFixture::TaglessWAV));
  ASSERT_TRUE(metadata);
  EXPECT_EQ(metadata->title, std::nullopt);
  EXPECT_EQ(metadata->artist, std::nullopt);
  EXPECT_EQ(metadata->album, std::nullopt);
  ASSERT_TRUE(metadata->duration);
  EXPECT_NEAR(*metadata->duration, testsupport::taglessDuration, 0.01);
}

// MP3WithTwoCovers must still give red, its first picture, while M4A's cover is blue; each cover
// is decoded and checked at width 16 with a colour tolerance of 8.
TEST_F(AudioMetadataTest, CoverArtIsTheFirstPictureOfTheFile) {
  const struct {
    MediaFixture fixture;
    std::optional<Rgba> cover;
  } rows[] = {
      {MediaFixture::TaggedMP3, opaqueRed},
      {MediaFixture::MP3WithTwoCovers, opaqueRed},
      {MediaFixture::TaggedM4A, opaqueBlue},
      {MediaFixture::TaggedFLAC, opaqueRed},
      {MediaFixture::TaggedAIFF, opaqueRed},
      {MediaFixture::TaglessWAV, std::nullopt},
  };
  for (const auto& row : rows) {
    const std::string file = make(row.fixture);
    const std::optional<Data> cover = readCoverArt(file);
    // A row expecting no cover must get no bytes, and a row expecting a colour must get some; only
    // then is the picture decoded.
    ASSERT_EQ(cover.has_value(), row.cover.has_value()) << file;
    if (!cover) continue;
    const std::optional<Bitmap> picture = decodeImage(*cover);
    ASSERT_TRUE(picture) << file;
    EXPECT_EQ(picture->width, 16u) << file;
    EXPECT_TRUE(isFilledWith(*picture, *row.cover, 8)) << file;
  }
}

TEST_F(AudioMetadataTest, FilesThatAreNotMediaGiveNothing) {
  const std::string pipe = inFolder("pipe.mp3");
  // If the pipe were not made, that row would quietly test a missing file instead.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // A folder with an audio extension, so the name alone cannot make it count as media.
  std::filesystem::create_directory(inFolder("folder.mp3"));
  const struct {
    const char* name;
    std::string path;
  } rows[] = {
      {"missing", inFolder("missing.mp3")},
      {"empty", write("empty.m4a", "")},
      {"text", write("notes.txt", "Nothing to hear here.\n")},
      {"text named as audio", write("song.mp3", std::string(4096, 'x'))},
      {"folder named as audio", inFolder("folder.mp3")},
      // Opening a pipe that nobody writes to would never return.
      {"named pipe", pipe},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(readAudioMetadata(row.path), std::nullopt) << row.name;
    EXPECT_EQ(readCoverArt(row.path), std::nullopt) << row.name;
  }
}

// Covers are read on background queues while the main thread reads tags.
TEST_F(AudioMetadataTest, ReadsTheSameFromSeveralThreadsAtOnce) {
  // Expected values come from single-threaded reads first, so threaded reads are compared with the
  // library's own output.
  const std::string files[] = {make(MediaFixture::MP3WithTwoCovers), make(MediaFixture::TaggedM4A)};
  std::vector<std::optional<AudioMetadata>> expectedMetadata;
  std::vector<std::optional<Data>> expectedCovers;
  for (const auto& file : files) {
    expectedMetadata.push_back(readAudioMetadata(file));
    expectedCovers.push_back(readCoverArt(file));
  }

  // Each reader counts into its own slot, so no two threads write the same int, and the checks run
  // only after the joins.
  std::vector<int> mismatches(4, 0);
  std::vector<std::thread> threads;
  for (std::size_t reader = 0; reader < mismatches.size(); ++reader) {
    // reader is copied because the loop variable changes; the rest is captured by reference and
    // stays valid until the joins below.
    threads.emplace_back([&, reader] {
      for (int round = 0; round < 10; ++round) {
        for (std::size_t index = 0; index < std::size(files); ++index) {
          // Ten rounds over two files give each thread 20 metadata reads and 20 cover reads that
          // must all match.
          if (readAudioMetadata(files[index]) != expectedMetadata[index]) ++mismatches[reader];
          if (readCoverArt(files[index]) != expectedCovers[index]) ++mismatches[reader];
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (const int count : mismatches) EXPECT_EQ(count, 0);
}

}  // namespace
}  // namespace platform
