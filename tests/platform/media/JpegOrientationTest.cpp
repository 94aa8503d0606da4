// A JPEG picture comes out standing as its EXIF orientation says: a picture red on the left
// and blue on the right, stored with each orientation, read back by the colours of its
// top-left and bottom-right corners.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/media/Bitmap.h"
#include "platform/storage/AppHome.h"

namespace platform {
namespace {

// 16 x 8 pixels: red on the left half, blue on the right.
Data redThenBlueJpeg() {
  const std::string path = apphome::temporaryDirectory() + "/halves.jpg";
  const std::string command =
      "ffmpeg -v error -y -f lavfi -i color=red:s=8x8 -f lavfi -i color=blue:s=8x8 "
      "-filter_complex hstack -frames:v 1 -q:v 2 '" + path + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream file(path, std::ios::binary);
  return Data(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The picture with an APP1 EXIF marker, big-endian, whose one entry is the orientation.
Data withOrientation(const Data& jpeg, std::uint16_t orientation) {
  const Data exif = {0xff, 0xe1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0,
                     'M', 'M', 0x00, 0x2a, 0x00, 0x00, 0x00, 0x08,              // TIFF header
                     0x00, 0x01,                                                // one entry
                     0x01, 0x12, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01,            // orientation, SHORT, 1
                     static_cast<std::uint8_t>(orientation >> 8), static_cast<std::uint8_t>(orientation), 0, 0,
                     0x00, 0x00, 0x00, 0x00};                                   // no next directory
  Data marked(jpeg.begin(), jpeg.begin() + 2);  // SOI
  marked.insert(marked.end(), exif.begin(), exif.end());
  marked.insert(marked.end(), jpeg.begin() + 2, jpeg.end());
  return marked;
}

// "red" or "blue" by the pixel's strongest channel.
std::string colourAt(const Bitmap& bitmap, std::uint32_t x, std::uint32_t y) {
  const std::size_t at = (std::size_t{y} * bitmap.width + x) * 4;
  return bitmap.pixels[at] > bitmap.pixels[at + 2] ? "red" : "blue";
}

TEST(JpegOrientationTest, PicturesAreTurnedAsTheirOrientationSays) {
  const Data jpeg = redThenBlueJpeg();
  ASSERT_GT(jpeg.size(), 2u);
  const struct {
    std::uint16_t orientation;
    std::uint32_t width, height;
    const char* topLeft;
    const char* bottomRight;
  } rows[] = {
      {1, 16, 8, "red", "blue"},   {2, 16, 8, "blue", "red"}, {3, 16, 8, "blue", "red"},
      {4, 16, 8, "red", "blue"},   {5, 8, 16, "red", "blue"}, {6, 8, 16, "red", "blue"},
      {7, 8, 16, "blue", "red"},   {8, 8, 16, "blue", "red"},
      {0, 16, 8, "red", "blue"},   {9, 16, 8, "red", "blue"},  // not an orientation: as stored
  };
  for (const auto& row : rows) {
    const auto picture = decodeImage(withOrientation(jpeg, row.orientation));
    ASSERT_TRUE(picture) << row.orientation;
    EXPECT_EQ(picture->width, row.width) << row.orientation;
    EXPECT_EQ(picture->height, row.height) << row.orientation;
    EXPECT_EQ(colourAt(*picture, 1, 1), row.topLeft) << row.orientation;
    EXPECT_EQ(colourAt(*picture, picture->width - 2, picture->height - 2), row.bottomRight) << row.orientation;
  }
}

}  // namespace
}  // namespace platform
