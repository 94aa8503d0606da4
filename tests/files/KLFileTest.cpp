/*
 * Checks how KLFile records behave when stored and resolved. A record that has only its unique key
 * is written through the default object store, read back by that key and compared against its
 * default fields, and a keyless record is rejected. Local and artwork paths are resolved from the
 * relative path against the helper directories. The artwork test first loads the file types and
 * writes real files into the downloads directory, because the expected placeholder depends on the
 * type found for each file.
 */
#include "files/KLFile.h"

#include <gtest/gtest.h>

#include <string>

#include "core/KLHelper.h"
#include "files/KLFileType.h"
#include "platform/storage/Bundle.h"
#include "platform/store/ObjectStore.h"
#include "tests/support/fixtures/FileTree.h"

namespace {

// Looks up a PNG in the bundle's images folder. A missing resource becomes "(missing)", so the
// failure shows as a readable string mismatch.
std::string placeholder(const char* name) {
  return platform::Bundle::mainBundle().pathForResource(name, "png", "images").value_or("(missing)");
}

TEST(KLFileTest, ARecordWithOnlyItsKeyIsStoredWithTheDefaults) {
  const auto store = platform::ObjectStore::defaultStore();
  ASSERT_TRUE(store);
  auto record = std::make_shared<KLFile>();
  record->setUniqueKey("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
  // A fatal ASSERT inside the lambda returns only from the lambda, so the outer assertion is what
  // stops the test when the write itself fails.
  ASSERT_TRUE(store->write([&] { ASSERT_TRUE(store->add(record)); }));

  const auto stored = store->objectForPrimaryKey<KLFile>("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
  ASSERT_TRUE(stored);
  for (const auto& value :
       {stored->remotePath(), stored->relativePath(), stored->file(), stored->extension(), stored->audioTitle(),
        stored->audioArtist(), stored->audioAlbum(), stored->audioArtworkRelativePath()}) {
    EXPECT_EQ(value, "");
  }
  EXPECT_EQ(stored->status(), 0);
  EXPECT_EQ(stored->audioDuration(), 0);
  // With no relative path set, localPath is exactly the downloads directory, with nothing
  // appended.
  EXPECT_EQ(stored->localPath(), KLHelper::downloadsDirectory());

  auto keyless = std::make_shared<KLFile>();
  // A manual transaction is used so the rejected add can be rolled back with cancelWrite instead
  // of being committed.
  ASSERT_TRUE(store->beginWrite());
  EXPECT_FALSE(store->add(keyless)) << "the key is required";
  store->cancelWrite();
}

TEST(KLFileTest, LocalPathIsTheSameWithOrWithoutALeadingSlash) {
  auto bare = std::make_shared<KLFile>();
  auto slashed = std::make_shared<KLFile>();
  bare->setRelativePath("music/song.mp3");
  slashed->setRelativePath("/music/song.mp3");

  // "music/song.mp3" and "/music/song.mp3" both give downloads + "/music/song.mp3", so the
  // separator is never doubled.
  EXPECT_EQ(bare->localPath(), KLHelper::downloadsDirectory() + "/music/song.mp3");
  EXPECT_EQ(slashed->localPath(), bare->localPath());
}

TEST(KLFileTest, ArtworkPathIsTheCoverImageOrAPlaceholderByType) {
  KLFileType::loadAllFileTypes();
  const std::string downloads = KLHelper::downloadsDirectory();
  for (const char* name : {"clip.mp4", "song.mp3", "notes.unknown-kind"}) {
    testsupport::writeTextFile(downloads + "/" + name, "contents");
  }

  struct Case {
    const char* relativePath;
    const char* artwork;
    std::string expected;
  };
  // A non-empty artwork name on the mp3 resolves under the artwork directory, even a short one
  // like "ab". The mp4 uses the video placeholder whether or not artwork is set. The escaped
  // non-ASCII name, the unknown kind and the missing file all get the album placeholder.
  const std::vector<Case> cases = {
      {"/song.mp3", "KEY.png", KLHelper::artworkDirectory() + "/KEY.png"},
      {"/song.mp3", "ab", KLHelper::artworkDirectory() + "/ab"},
      {"/clip.mp4", "", placeholder("VideoIconLarge")},
      {"/clip.mp4", "x", placeholder("VideoIconLarge")},
      {"/song.mp3", "\u00e9", placeholder("AlbumIconLarge")},
      {"/notes.unknown-kind", "", placeholder("AlbumIconLarge")},
      {"/missing.mp4", "", placeholder("AlbumIconLarge")},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(std::string(row.relativePath) + " artwork \"" + row.artwork + "\"");
    auto record = std::make_shared<KLFile>();
    record->setRelativePath(row.relativePath);
    record->setAudioArtworkRelativePath(row.artwork);
    // A nullopt result is shown as "(none)", so it fails as a visible string rather than as an
    // empty optional.
    EXPECT_EQ(record->audioArtworkPath().value_or("(none)"), row.expected);
  }
}

}  // namespace
