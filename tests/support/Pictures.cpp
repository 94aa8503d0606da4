/*
 * Reads rendered pictures for the tests and judges them. pixelAt reads one pixel of a Bitmap, and
 * every counting helper walks its area through it one pixel at a time, so a point off the picture
 * reads as an all-zero, transparent pixel. screenShows calls screenshot again and again from
 * inside runMainLoopUntil, and each screenshot is written through keep, so the file on disk is
 * always the last picture taken.
 */
#include "tests/support/Pictures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/support/MainLoop.h"
#include "tests/support/WindowPicture.h"

namespace testsupport {

Pixel pixelAt(const platform::Bitmap& picture, platform::Point point) {
  // Fractions are dropped: the point (10.7, 3.2) reads column 10, row 3.
  const auto x = static_cast<std::size_t>(point.x);
  const auto y = static_cast<std::size_t>(point.y);
  if (x >= picture.width || y >= picture.height) return {};
  // Pixels are stored as four bytes each, row after row, red first. Pixel (2, 1) of a picture 10
  // wide starts at byte (1 * 10 + 2) * 4 = 48.
  const std::uint8_t* pixel = &picture.pixels[(y * picture.width + x) * 4];
  return Pixel{pixel[0], pixel[1], pixel[2], pixel[3]};
}

bool shows(const Pixel& pixel, platform::Color color, int tolerance) {
  const auto near = [tolerance](int channel, double expected) {
    // Colour channels run from 0 to 1 and are scaled to bytes. 0.5 becomes lround(127.5) = 128, so
    // a channel of 120 passes at the default tolerance of 8 and 119 does not.
    return std::abs(channel - static_cast<int>(std::lround(expected * 255))) <= tolerance;
  };
  // A pixel that is not fully opaque fails, whatever its colour.
  return pixel.alpha == 255 && near(pixel.red, color.red) && near(pixel.green, color.green) &&
         near(pixel.blue, color.blue);
}

int inkPixelsIn(const platform::Bitmap& picture, platform::Rect area) {
  int ink = 0;
  // Steps one unit at a time from the origin: an area 3 wide and 2 high reads 6 pixels.
  for (double y = area.origin.y; y < area.origin.y + area.height(); ++y) {
    for (double x = area.origin.x; x < area.origin.x + area.width(); ++x) {
      const Pixel pixel = pixelAt(picture, platform::Point{x, y});
      // Counts as ink when mostly opaque and the channels sum below 540. A grey of 200 in each
      // channel is not ink; a grey of 170 is.
      if (pixel.alpha > 128 && pixel.red + pixel.green + pixel.blue < 3 * 180) ++ink;
    }
  }
  return ink;
}

int tintedPixelsIn(const platform::Bitmap& picture, platform::Rect area) {
  int tinted = 0;
  for (double y = area.origin.y; y < area.origin.y + area.height(); ++y) {
    for (double x = area.origin.x; x < area.origin.x + area.width(); ++x) {
      const Pixel pixel = pixelAt(picture, platform::Point{x, y});
      if (pixel.blue > 200 && pixel.red < 120 && pixel.green < 190) ++tinted;
    }
  }
  return tinted;
}

int redPixelsIn(const platform::Bitmap& picture, platform::Rect area) {
  int red = 0;
  for (double y = area.origin.y; y < area.origin.y + area.height(); ++y) {
    for (double x = area.origin.x; x < area.origin.x + area.width(); ++x) {
      const Pixel pixel = pixelAt(picture, platform::Point{x, y});
      // The comparison adds 0 or 1.
      red += pixel.red > 200 && pixel.green < 60 && pixel.blue < 60;
    }
  }
  return red;
}

int linesOfInkIn(const platform::Bitmap& picture, platform::Rect area) {
  int lines = 0;
  bool inLine = false;
  for (double y = area.origin.y; y < area.origin.y + area.height(); ++y) {
    // Each row is checked as a strip one pixel high. A line is counted where an inked row follows
    // an empty one or the top of the area: rows ink, ink, empty, ink make 2 lines.
    const bool ink = inkPixelsIn(picture, platform::Rect::make(area.origin.x, y, area.width(), 1)) > 0;
    if (ink && !inLine) ++lines;
    inLine = ink;
  }
  return lines;
}

int changedPixelsIn(const platform::Bitmap& before, const platform::Bitmap& after, platform::Rect area) {
  int changed = 0;
  for (double y = area.origin.y; y < area.origin.y + area.height(); ++y) {
    for (double x = area.origin.x; x < area.origin.x + area.width(); ++x) {
      const Pixel a = pixelAt(before, platform::Point{x, y});
      const Pixel b = pixelAt(after, platform::Point{x, y});
      // Alpha is not compared.
      changed += a.red != b.red || a.green != b.green || a.blue != b.blue;
    }
  }
  return changed;
}

std::string describe(const Pixel& pixel) {
  return std::to_string(pixel.red) + " " + std::to_string(pixel.green) + " " + std::to_string(pixel.blue) + " " +
         std::to_string(pixel.alpha);
}

namespace {

std::filesystem::path keptPicture(const std::string& name) {
  const auto folder = std::filesystem::current_path() / "renders";
  // Does nothing when the folder already exists.
  std::filesystem::create_directories(folder);
  return folder / (name + ".png");
}

}  // namespace

std::optional<platform::Bitmap> screenshot(const std::string& windowId, const std::string& name) {
  auto picture = windowPicture(windowId);
  // When no picture could be taken, nothing is written.
  if (picture) keep(*picture, name);
  return picture;
}

bool screenShows(const std::string& windowId, const std::string& name,
                 const std::function<bool(const platform::Bitmap&)>& check, double timeout) {
  // Starts at now, so the first turn takes a screenshot at once.
  auto nextShot = std::chrono::steady_clock::now();
  return runMainLoopUntil(
      [&] {
        // Between screenshots the check answers false, so runMainLoopUntil keeps the loop running
        // for the window to draw.
        if (std::chrono::steady_clock::now() < nextShot) return false;
        const auto shot = screenshot(windowId, name);
        // The 300 ms are counted from the end of the slow capture, not from its start.
        nextShot = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        return shot && check(*shot);
      },
      timeout);
}

void keep(const platform::Bitmap& picture, const std::string& name) {
  const auto png = platform::encodePNG(picture);
  // A fatal assertion returns from keep only; the test itself runs on.
  ASSERT_TRUE(png) << name;
  std::ofstream file(keptPicture(name), std::ios::binary);
  file.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
  ASSERT_TRUE(file.good()) << name;
}

}  // namespace testsupport
