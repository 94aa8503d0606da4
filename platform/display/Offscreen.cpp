/*
 * Records the view hierarchy on a Canvas and turns it into a GSK render node through the shared
 * CanvasRenderer. It draws that node into a Cairo image surface the size of the view's bounds,
 * then copies the pixels out as straight, unpremultiplied RGBA bytes.
 */
#include "platform/display/Offscreen.h"

#include <gtk/gtk.h>

#include <cmath>
#include <memory>

#include "platform/display/CanvasRenderer.h"
#include "platform/runtime/ThreadRules.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/View.h"

namespace platform {

namespace {

struct SurfaceDestroy {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};

struct NodeUnref {
  void operator()(GskRenderNode* node) const { gsk_render_node_unref(node); }
};

// Cairo keeps premultiplied pixels in native-endian 32-bit words (0xAARRGGBB).
Bitmap bitmapOf(cairo_surface_t* surface) {
  const auto width = static_cast<std::uint32_t>(cairo_image_surface_get_width(surface));
  const auto height = static_cast<std::uint32_t>(cairo_image_surface_get_height(surface));
  const auto stride = static_cast<std::size_t>(cairo_image_surface_get_stride(surface));
  const unsigned char* data = cairo_image_surface_get_data(surface);
  // The output is packed at four bytes per pixel, while Cairo rows may be padded, so each source
  // row is found through the stride.
  Bitmap bitmap{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
  for (std::uint32_t y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint32_t pixel = row[x];
      const std::uint32_t alpha = pixel >> 24;
      const auto straight = [alpha](std::uint32_t premultiplied) {
        // Undoes premultiplication with rounding: alpha 128 and a stored 64 give (64*255 + 64) /
        // 128 = 128; a fully transparent pixel gives 0.
        return static_cast<std::uint8_t>(alpha == 0 ? 0 : (premultiplied * 255 + alpha / 2) / alpha);
      };
      std::uint8_t* out = &bitmap.pixels[(std::size_t{y} * width + x) * 4];
      // Cairo's red, green and blue become bytes 0 to 2, and alpha becomes byte 3.
      out[0] = straight((pixel >> 16) & 0xFF);
      out[1] = straight((pixel >> 8) & 0xFF);
      out[2] = straight(pixel & 0xFF);
      out[3] = static_cast<std::uint8_t>(alpha);
    }
  }
  return bitmap;
}

}  // namespace

Bitmap renderView(const View& view) {
  requireMainThread();
  // First: it has the views measure text as it will be drawn.
  auto& renderer = display_detail::CanvasRenderer::shared();
  Canvas canvas;
  view.drawHierarchy(canvas);
  GtkSnapshot* snapshot = gtk_snapshot_new();
  renderer.append(snapshot, canvas);
  const std::unique_ptr<GskRenderNode, NodeUnref> node(gtk_snapshot_free_to_node(snapshot));

  const Size size = view.bounds().size;
  const std::unique_ptr<cairo_surface_t, SurfaceDestroy> surface(cairo_image_surface_create(
      CAIRO_FORMAT_ARGB32, static_cast<int>(std::ceil(size.width)), static_cast<int>(std::ceil(size.height))));
  cairo_t* cairo = cairo_create(surface.get());
  // Nothing drawn leaves no node.
  if (node) gsk_render_node_draw(node.get(), cairo);
  cairo_destroy(cairo);
  // The drawing is finished and flushed before bitmapOf reads the surface's memory directly.
  cairo_surface_flush(surface.get());
  return bitmapOf(surface.get());
}

}  // namespace platform
