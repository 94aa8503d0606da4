#include "platform/media/Bitmap.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/storage/AppHome.h"
#include "tests/platform/media/FilledWith.h"
#include "tests/support/fixtures/MediaFixtures.h"

namespace platform {
namespace {

using testsupport::MediaFixture;

Data readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return Data(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

Data fixtureBytes(MediaFixture fixture) {
  return readFile(testsupport::makeMediaFixture(fixture, apphome::temporaryDirectory()));
}

void putBigEndian(Data& bytes, std::size_t offset, std::uint32_t value, int byteCount) {
  for (int index = 0; index < byteCount; ++index) {
    bytes[offset + index] = static_cast<std::uint8_t>(value >> (8 * (byteCount - 1 - index)));
  }
}

// The PNG file with its header claiming `side` x `side` pixels. Every chunk of a PNG file
// carries a CRC-32 of its type and data: after IHDR's size is changed, its CRC is made to
// match, so that the size is believed.
Data pngClaimingSquareOf(Data png, std::uint32_t side) {
  putBigEndian(png, 16, side, 4);
  putBigEndian(png, 20, side, 4);
  putBigEndian(png, 29, static_cast<std::uint32_t>(crc32(0, &png[12], 17)), 4);
  return png;
}

// The JPEG file with its frame header (SOF0, 0xffc0), which holds the height and width after
// its length and precision, claiming `side` x `side` pixels; empty without a frame header.
Data jpegClaimingSquareOf(Data jpeg, std::uint16_t side) {
  const std::uint8_t frameMarker[] = {0xff, 0xc0};
  const auto frame = std::search(jpeg.begin(), jpeg.end(), std::begin(frameMarker), std::end(frameMarker));
  if (frame == jpeg.end()) return {};
  const auto frameOffset = static_cast<std::size_t>(frame - jpeg.begin());
  putBigEndian(jpeg, frameOffset + 5, side, 2);
  putBigEndian(jpeg, frameOffset + 7, side, 2);
  return jpeg;
}

void putLittleEndian(Data& bytes, std::size_t offset, std::uint32_t value, int byteCount) {
  for (int index = 0; index < byteCount; ++index) bytes[offset + index] = static_cast<std::uint8_t>(value >> (8 * index));
}

// A 16 x 16 picture of pure red in the format ffmpeg gives the file name's extension.
Data redPictureAs(const std::string& extension) {
  const std::string path = apphome::temporaryDirectory() + "/red." + extension;
  // A GIF picture gets a palette of its own, not a dithered standard one.
  const std::string palette = extension == "gif" ? " -vf 'split[a][b];[a]palettegen[p];[b][p]paletteuse'" : "";
  const std::string command =
      "ffmpeg -v error -y -f lavfi -i color=red:s=16x16:d=0.1" + palette + " -frames:v 1 '" + path + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return readFile(path);
}

Data svgOf(int width, int height) {
  const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='" + std::to_string(width) + "' height='" +
                          std::to_string(height) + "'><rect width='100%' height='100%' fill='red'/></svg>";
  return Data(svg.begin(), svg.end());
}

// The GIF file with its screen and its first image claiming `side` x `side` pixels.
Data gifClaimingSquareOf(Data gif, std::uint16_t side) {
  putLittleEndian(gif, 6, side, 2);
  putLittleEndian(gif, 8, side, 2);
  const auto descriptor = std::find(gif.begin() + 13, gif.end(), 0x2c);
  if (descriptor == gif.end()) return {};
  const auto offset = static_cast<std::size_t>(descriptor - gif.begin());
  putLittleEndian(gif, offset + 5, side, 2);
  putLittleEndian(gif, offset + 7, side, 2);
  return gif;
}

// The BMP file with its header claiming `side` x `side` pixels.
Data bmpClaimingSquareOf(Data bmp, std::uint32_t side) {
  putLittleEndian(bmp, 18, side, 4);
  putLittleEndian(bmp, 22, side, 4);
  return bmp;
}

// A bitmap whose pixels all differ, with transparent and half-transparent ones among them.
Bitmap gradient(std::uint32_t width, std::uint32_t height) {
  Bitmap bitmap{width, height, {}};
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      bitmap.pixels.insert(bitmap.pixels.end(), {static_cast<std::uint8_t>(x * 40), static_cast<std::uint8_t>(y * 70),
                                                 static_cast<std::uint8_t>(255 - x * y),
                                                 static_cast<std::uint8_t>((x + y) * 50)});
    }
  }
  return bitmap;
}

TEST(BitmapTest, PNGRoundTripKeepsEveryPixel) {
  for (const Bitmap& bitmap : {gradient(5, 3), gradient(1, 1)}) {
    const std::optional<Data> png = encodePNG(bitmap);
    ASSERT_TRUE(png);
    EXPECT_EQ(decodeImage(*png), bitmap) << bitmap.width << " x " << bitmap.height;
  }
}

TEST(BitmapTest, DecodesPNGAndJPEGPictures) {
  const struct {
    MediaFixture fixture;
    Rgba colour;
    int tolerance;
  } rows[] = {
      // A PNG picture without alpha comes out opaque.
      {MediaFixture::CoverPNG, opaqueRed, 0},
      {MediaFixture::CoverJPEG, opaqueBlue, 8},
  };
  for (const auto& row : rows) {
    const std::optional<Bitmap> picture = decodeImage(fixtureBytes(row.fixture));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 16u);
    EXPECT_EQ(picture->height, 16u);
    EXPECT_TRUE(isFilledWith(*picture, row.colour, row.tolerance));
  }
}

TEST(BitmapTest, DecodesTheOtherKindsOfPictureThroughTheSystemsLoaders) {
  const struct {
    const char* name;
    Data bytes;
  } rows[] = {
      {"GIF", redPictureAs("gif")},
      {"BMP", redPictureAs("bmp")},
      {"TIFF", redPictureAs("tiff")},
      {"SVG", svgOf(16, 16)},
  };
  for (const auto& row : rows) {
    const std::optional<Bitmap> picture = decodeImage(row.bytes);
    ASSERT_TRUE(picture) << row.name;
    EXPECT_EQ(picture->width, 16u) << row.name;
    EXPECT_EQ(picture->height, 16u) << row.name;
    EXPECT_TRUE(isFilledWith(*picture, opaqueRed, 2)) << row.name;
  }

  const struct {
    const char* type;
    bool decodes;
  } types[] = {{"image/png", true},     {"IMAGE/JPEG", true}, {"image/gif", true},   {"image/x-ms-bmp", true},
               {"image/tiff", true},    {"image/svg+xml", true}, {"text/plain", false}, {"image/x-made-up", false}};
  for (const auto& row : types) EXPECT_EQ(canDecodeImageOfMIMEType(row.type), row.decodes) << row.type;
}

TEST(BitmapTest, DamagedOrOversizedPicturesGiveNothing) {
  const Data png = *encodePNG(gradient(8, 8));
  const Data jpeg = fixtureBytes(MediaFixture::CoverJPEG);
  const auto cutTo = [](const Data& bytes, std::size_t size) { return Data(bytes.begin(), bytes.begin() + size); };

  const Data hugePng = pngClaimingSquareOf(png, 60000);

  Data pngWithDamagedData = png;
  pngWithDamagedData[png.size() - 20] ^= 0xff;  // inside the last IDAT chunk

  const Data hugeJpeg = jpegClaimingSquareOf(jpeg, 65000);
  ASSERT_FALSE(hugeJpeg.empty());

  Data jpegWithJunk = cutTo(jpeg, 3);
  jpegWithJunk.resize(200, 0x5a);

  const struct {
    const char* name;
    Data bytes;
  } rows[] = {
      {"no bytes", {}},
      {"not a picture", Data{'G', 'I', 'F', '8', '9', 'a', 0, 0}},
      {"PNG signature alone", cutTo(png, 8)},
      {"PNG cut short", cutTo(png, png.size() / 2)},
      {"PNG with damaged pixel data", pngWithDamagedData},
      {"PNG claiming 60000 x 60000 pixels", hugePng},
      {"JPEG signature before junk", jpegWithJunk},
      {"JPEG cut short", cutTo(jpeg, jpeg.size() * 2 / 3)},
      {"JPEG claiming 65000 x 65000 pixels", hugeJpeg},
  };
  for (const auto& row : rows) EXPECT_EQ(decodeImage(row.bytes), std::nullopt) << row.name;
}

TEST(BitmapTest, AFileClaimingAHugePictureIsRefusedOnItsHeaderAlone) {
  const Data png = *encodePNG(gradient(8, 8));
  const Data hugePng = pngClaimingSquareOf(png, 60000);
  // The frame header lies behind other segments (JFIF, quantisation tables), which are skipped.
  const Data jpeg = fixtureBytes(MediaFixture::CoverJPEG);
  const Data hugeJpeg = jpegClaimingSquareOf(jpeg, 65000);
  ASSERT_FALSE(hugeJpeg.empty());

  // Other kinds go to their loaders piece by piece, which look at the size first.
  const Data gif = redPictureAs("gif");
  const Data hugeGif = gifClaimingSquareOf(gif, 65000);
  ASSERT_FALSE(hugeGif.empty());
  const Data bmp = redPictureAs("bmp");
  const Data hugeBmp = bmpClaimingSquareOf(bmp, 60000);
  const Data svg = svgOf(16, 16);
  const Data hugeSvg = svgOf(60000, 60000);

  const struct {
    const char* name;
    const Data& bytes;
    bool decodes;
  } rows[] = {{"small.png", png, true},      {"small.jpg", jpeg, true},       {"huge.png", hugePng, false},
              {"huge.jpg", hugeJpeg, false}, {"small.gif", gif, true},        {"huge.gif", hugeGif, false},
              {"small.bmp", bmp, true},      {"huge.bmp", hugeBmp, false},    {"small.svg", svg, true},
              {"huge.svg", hugeSvg, false}};
  for (const auto& row : rows) {
    const std::string path = apphome::temporaryDirectory() + "/" + row.name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(row.bytes.data()), static_cast<std::streamsize>(row.bytes.size()));
    EXPECT_EQ(decodeImageAtPath(path).has_value(), row.decodes) << row.name;
    // Text, which its loader reads whole before it knows the size.
    if (row.decodes || std::string_view(row.name).ends_with(".svg")) continue;
    // 64 GiB of nothing after the header (a sparse file): reading it all would exhaust memory.
    std::filesystem::resize_file(path, std::uintmax_t{64} << 30);
    EXPECT_EQ(decodeImageAtPath(path), std::nullopt) << row.name;
  }
}

TEST(BitmapTest, EncodingRefusesBitmapsWhosePixelsDoNotMatchTheirSize) {
  const struct {
    const char* name;
    Bitmap bitmap;
  } rows[] = {
      {"empty", Bitmap{}},
      {"no rows", Bitmap{4, 0, {}}},
      {"a byte short", Bitmap{2, 2, Data(15, 0)}},
      {"a byte over", Bitmap{2, 2, Data(17, 0)}},
  };
  for (const auto& row : rows) EXPECT_EQ(encodePNG(row.bitmap), std::nullopt) << row.name;
}

}  // namespace
}  // namespace platform
