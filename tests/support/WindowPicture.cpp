/*
 * Captures a window's pixels over a short-lived XCB connection. It first checks that the server
 * stores pictures of the window's depth as 32-bit little-endian pixels. It then fetches the whole
 * window as a Z-pixmap image and converts each BGRX pixel to opaque RGBA. Any failure along the
 * way yields no picture.
 */
#include "tests/support/WindowPicture.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace testsupport {
namespace {

struct Free {
  void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply>
using ReplyHandle = std::unique_ptr<Reply, Free>;

// Whether the server hands out pictures of `depth` as 32-bit pixels, blue first: what the
// reading below takes apart (the tests' X servers are 24-bit).
bool hasLittleEndian32BitPixels(xcb_connection_t* connection, std::uint8_t depth) {
  const xcb_setup_t* setup = xcb_get_setup(connection);
  if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return false;
  for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem; xcb_format_next(&formats)) {
    // The first pixmap format listed for the depth decides; a depth with no listed format gives
    // false.
    if (formats.data->depth == depth) return formats.data->bits_per_pixel == 32;
  }
  return false;
}

std::optional<platform::Bitmap> readWindow(xcb_connection_t* connection, xcb_window_t window) {
  const ReplyHandle<xcb_get_geometry_reply_t> geometry(
      xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
  if (!geometry || geometry->width == 0 || geometry->height == 0 ||
      !hasLittleEndian32BitPixels(connection, geometry->depth)) {
    return std::nullopt;
  }
  const ReplyHandle<xcb_get_image_reply_t> image(xcb_get_image_reply(
      connection,
      xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, geometry->width, geometry->height, ~0u),
      nullptr));
  const std::size_t pixelCount = std::size_t{geometry->width} * geometry->height;
  // The reply must hold four bytes per pixel, so a 2×1 window needs 8 bytes. A shorter reply gives
  // no picture rather than a read past its end.
  if (!image || static_cast<std::size_t>(xcb_get_image_data_length(image.get())) < pixelCount * 4) return std::nullopt;
  const std::uint8_t* data = xcb_get_image_data(image.get());
  platform::Bitmap picture{geometry->width, geometry->height, std::vector<std::uint8_t>(pixelCount * 4)};
  for (std::size_t pixel = 0; pixel < pixelCount; ++pixel) {
    const std::uint8_t* bgrx = data + pixel * 4;
    std::uint8_t* rgba = picture.pixels.data() + pixel * 4;
    // A source pixel with bytes 10, 20, 30, 0 (blue, green, red, unused) becomes 30, 20, 10, 255,
    // with alpha always opaque.
    rgba[0] = bgrx[2];
    rgba[1] = bgrx[1];
    rgba[2] = bgrx[0];
    rgba[3] = 255;
  }
  return picture;
}

}  // namespace

std::optional<platform::Bitmap> windowPicture(const std::string& windowId) {
  const char* display = std::getenv("DISPLAY");
  char* end = nullptr;
  // Base 0 accepts decimal ids as well as 0x-prefixed hex and 0-prefixed octal.
  const unsigned long window = std::strtoul(windowId.c_str(), &end, 0);
  // The empty check is needed because strtoul on an empty string leaves end at the terminator,
  // which would pass the *end test. Any trailing text after the number also rejects the id.
  if (!display || windowId.empty() || *end != '\0') return std::nullopt;
  xcb_connection_t* connection = xcb_connect(display, nullptr);
  std::optional<platform::Bitmap> picture;
  if (!xcb_connection_has_error(connection)) picture = readWindow(connection, static_cast<xcb_window_t>(window));
  // xcb_connect returns a connection object even when connecting fails, so it is disconnected on
  // both paths.
  xcb_disconnect(connection);
  return picture;
}

}  // namespace testsupport
