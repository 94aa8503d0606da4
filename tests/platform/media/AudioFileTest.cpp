/*
 * Checks two ways of reading an ID3v2 tag: a free function that parses the declared size from raw
 * bytes, and an opened AudioFile that reports its tag's size and copies the tag out. The second
 * test feeds the copied bytes back into the parser, so the two paths must agree on one size. Files
 * without a tag, folders and missing paths are checked too.
 */
#include "platform/media/AudioFile.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/storage/AppHome.h"
#include "tests/support/fixtures/MediaFixtures.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace format = platform::audioformat;

// An ID3v2.4 header with its flags and its four size bytes.
Bytes header(std::uint8_t flags, std::array<std::uint8_t, 4> size) {
  // Bytes 3 and 4 are the version, 4.0; each size byte carries seven bits, most significant first.
  return Bytes{'I', 'D', '3', 4, 0, flags, size[0], size[1], size[2], size[3]};
}

// Expected size is 10 for the header, plus the seven-bit size, plus 10 more when flag 0x10 marks a
// footer. For example, {0,0,1,0x7F} gives 1*128+127 = 255, so 265. Failing rows expect size still
// at 0.
TEST(AudioFileTest, AnID3TagSizeCountsItsHeaderItsSevenBitSizeAndItsFooter) {
  const struct {
    const char* name;
    Bytes tag;
    platform::AudioStatus status;
    std::uint32_t size;
  } cases[] = {
      {"no frames", header(0, {0, 0, 0, 0}), 0, 10},
      {"seven bits a byte", header(0, {0, 0, 1, 0x7F}), 0, 10 + 255},
      {"largest", header(0, {0x7F, 0x7F, 0x7F, 0x7F}), 0, 10 + 0x0FFFFFFF},
      {"with a footer", header(0x10, {0, 0, 0, 5}), 0, 10 + 5 + 10},
      {"shorter than a header", Bytes{'I', 'D', '3', 4, 0}, format::badSpecifierSizeError, 0},
      {"empty", Bytes{}, format::badSpecifierSizeError, 0},
      {"not a tag", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 0, 0}, format::unsupportedDataFormatError, 0},
      {"a size byte over seven bits", header(0, {0, 0, 0x80, 0}), format::unsupportedDataFormatError, 0},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    // Reset for each row, so a failing call that leaves size alone reads as 0 and not as the
    // previous row's value.
    std::uint32_t size = 0;
    EXPECT_EQ(format::id3TagSize(row.tag, size), row.status);
    EXPECT_EQ(size, row.size);
  }
}

TEST(AudioFileTest, TheRawTagIsTheFilesOwnFirstBytesAndOnlyMediaFilesOpen) {
  const std::string folder = platform::apphome::temporaryDirectory();
  const auto tagged = platform::AudioFile::open(testsupport::makeMediaFixture(testsupport::MediaFixture::TaggedMP3, folder));
  ASSERT_NE(tagged, nullptr);
  const auto size = tagged->id3TagSize();
  ASSERT_TRUE(size);
  Bytes tag(*size);
  ASSERT_TRUE(tagged->readID3Tag(tag));
  std::uint32_t declared = 0;
  // The copy must parse as a whole tag declaring the same size, which shows it starts at the
  // file's first byte.
  EXPECT_EQ(format::id3TagSize(tag, declared), 0);
  EXPECT_EQ(declared, *size);
  // One byte short of the tag, the read must be refused rather than partly filled.
  EXPECT_FALSE(tagged->readID3Tag(std::span(tag).first(*size - 1))) << "a buffer too small";

  const auto untagged = platform::AudioFile::open(testsupport::makeMediaFixture(testsupport::MediaFixture::TaglessWAV, folder));
  ASSERT_NE(untagged, nullptr);
  EXPECT_EQ(untagged->id3TagSize(), std::nullopt);
  EXPECT_TRUE(untagged->infoDictionary());

  // A directory is not a media file, so opening it gives null, as a missing path does.
  EXPECT_EQ(platform::AudioFile::open(folder), nullptr);
  EXPECT_EQ(platform::AudioFile::open(folder + "/missing.mp3"), nullptr);
}

}  // namespace
