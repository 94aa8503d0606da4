/*
 * Tests reading a PNG's size from its first bytes, and looking images up by name in the main
 * bundle's images folder. pngHeader builds a minimal header for pngImageSize to parse. The
 * ImageNamed fixture writes such headers, or junk, as files, hands back their names for
 * Image::imageNamed, and deletes them in TearDown. A lookup must work with or without the .png
 * extension, and a repeated lookup must return the same object.
 */
#include "platform/ui/Image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/Path.h"
#include "platform/storage/Bundle.h"
#include "platform/ui/PngHeader.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The first 24 bytes of a PNG file of `width` × `height` pixels.
Bytes pngHeader(std::uint32_t width, std::uint32_t height) {
  Bytes bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (const std::uint32_t dimension : {width, height}) {
    // Each size is written most significant byte first, so 120 becomes 0, 0, 0, 120. The result is
    // 16 + 8 = 24 bytes.
    for (const int shift : {24, 16, 8, 0}) bytes.push_back(static_cast<std::uint8_t>(dimension >> shift));
  }
  return bytes;
}

TEST(PngHeader, ReadsTheSizeOnlyFromAWellFormedHeader) {
  // Copies the header and changes one byte, so each such row breaks exactly one thing in an
  // otherwise good header.
  const auto withByte = [](Bytes bytes, std::size_t index, std::uint8_t value) {
    bytes[index] = value;
    return bytes;
  };
  const Bytes good = pngHeader(120, 48);
  const struct {
    const char* name;
    Bytes bytes;
    // The expected size is empty where the bytes must be rejected: fewer than 24 bytes, one
    // changed byte, a zero size, or a width of 0x80000000, one past the accepted 0x7fffffff.
    std::optional<platform::Size> expected;
  } rows[] = {
      {"well formed", good, platform::Size{120, 48}},
      {"followed by more data", [&] { auto bytes = good; bytes.resize(100, 7); return bytes; }(), platform::Size{120, 48}},
      {"largest size", pngHeader(0x7fffffff, 1), platform::Size{2147483647.0, 1}},
      {"cut short", Bytes(good.begin(), good.end() - 1), std::nullopt},
      {"empty", Bytes{}, std::nullopt},
      {"other signature", withByte(good, 1, 'J'), std::nullopt},
      {"first chunk not IHDR", withByte(good, 12, 'X'), std::nullopt},
      {"header chunk of wrong length", withByte(good, 11, 12), std::nullopt},
      {"zero width", pngHeader(0, 48), std::nullopt},
      {"zero height", pngHeader(120, 0), std::nullopt},
      {"width past the format's limit", pngHeader(0x80000000, 48), std::nullopt},
  };
  for (const auto& row : rows) EXPECT_EQ(platform::pngImageSize(row.bytes), row.expected) << row.name;
}

// Writes image files into the bundle's images folder for one test, under names no other
// test uses, and removes them afterwards.
class ImageNamed : public testing::Test {
 protected:
  void TearDown() override {
    // Removes only the files this test wrote. The folder that writeImage created stays.
    for (const auto& file : written_) std::filesystem::remove(file);
  }

  // The name to look the file up by.
  std::string writeImage(const std::string& suffix, const Bytes& bytes) {
    const std::string folder = platform::path::appendingPathComponent(
        platform::Bundle::mainBundle().resourcePath(), "images");
    std::filesystem::create_directories(folder);
    // Prefixing the running test's name keeps files from clashing across tests, for example
    // ImageTest-FindsAPngByNameAndKeepsIt.png.
    const std::string fileName =
        std::string("ImageTest-") + testing::UnitTest::GetInstance()->current_test_info()->name() + suffix;
    const std::string file = platform::path::appendingPathComponent(folder, fileName);
    // The temporary ofstream closes at the end of the statement, so the bytes are on disk before
    // imageNamed reads them.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    written_.push_back(file);
    return fileName;
  }

 private:
  std::vector<std::string> written_;
};

TEST_F(ImageNamed, FindsAPngByNameAndKeepsIt) {
  const std::string fileName = writeImage(".png", pngHeader(30, 20));
  const std::string name = platform::path::deletingPathExtension(fileName);

  const auto image = platform::Image::imageNamed(name);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->name(), name);
  EXPECT_EQ(platform::path::lastPathComponent(image->path()), fileName);
  EXPECT_EQ(image->size(), (platform::Size{30, 20}));
  // The shared pointers are compared, so a second lookup must return the very same object, not a
  // fresh one.
  EXPECT_EQ(platform::Image::imageNamed(name), image);

  const auto byFileName = platform::Image::imageNamed(fileName);
  ASSERT_TRUE(byFileName);
  EXPECT_EQ(byFileName->size(), (platform::Size{30, 20}));
}

TEST_F(ImageNamed, GivesNoImageForAMissingOrBrokenFile) {
  // Forty bytes of 'x' are long enough for a header but fail its checks, so the file exists yet
  // yields no image.
  const std::string broken = platform::path::deletingPathExtension(writeImage(".png", Bytes(40, 'x')));

  EXPECT_FALSE(platform::Image::imageNamed(broken));
  EXPECT_FALSE(platform::Image::imageNamed("ImageTest-no-such-image"));
  EXPECT_FALSE(platform::Image::imageNamed(""));
}

}  // namespace
