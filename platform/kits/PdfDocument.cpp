/*
 * Wraps a poppler-glib document for showing its pages. open turns a file path into a URI and loads
 * it, and the constructor reads every page's size once. renderPage draws one page with cairo onto
 * a white image surface and converts it to an RGBA Bitmap. The PopplerDocument belongs to the
 * object and is unreferenced in the destructor, while each page object is fetched again for each
 * use and released by GObjectHolder.
 */
#include "platform/kits/PdfDocument.h"

#include <cairo.h>
#include <poppler.h>

#include <cmath>

#include "platform/base/Log.h"
#include "platform/media/Bitmap.h"

namespace platform::kits {
namespace {

// Lets unique_ptr release GObjects such as pages through g_object_unref.
template <class T>
struct GObjectDeleter {
  void operator()(T* object) const { g_object_unref(object); }
};
template <class T>
using GObjectHolder = std::unique_ptr<T, GObjectDeleter<T>>;
using SurfaceHolder = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using CairoHolder = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;

// Opaque ARGB32 pixels are native-endian 32-bit words: blue in the low byte.
Bitmap bitmapOfOpaqueSurface(cairo_surface_t* surface) {
  // The surface was painted white before drawing, so its alpha is ignored and 255 written. Red,
  // green and blue come from bits 16, 8 and 0 of each word.
  const auto width = static_cast<std::uint32_t>(cairo_image_surface_get_width(surface));
  const auto height = static_cast<std::uint32_t>(cairo_image_surface_get_height(surface));
  Bitmap bitmap{width, height, {}};
  // Four bytes per pixel, reserved up front so the inserts below do not reallocate.
  bitmap.pixels.reserve(std::size_t{width} * height * 4);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (std::uint32_t y = 0; y < height; ++y) {
    // Rows may be padded, so each one starts stride bytes after the previous one rather than width
    // * 4.
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint32_t pixel = row[x];
      bitmap.pixels.insert(bitmap.pixels.end(),
                           {static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 8),
                            static_cast<std::uint8_t>(pixel), 255});
    }
  }
  return bitmap;
}

}  // namespace

std::shared_ptr<PdfDocument> PdfDocument::open(const std::string& path) {
  GError* failure = nullptr;
  // poppler opens files by URI. A path that cannot become one fails here with failure set, and
  // document stays null.
  const std::unique_ptr<gchar, decltype(&g_free)> uri(g_filename_to_uri(path.c_str(), nullptr, &failure), g_free);
  PopplerDocument* document = uri ? poppler_document_new_from_file(uri.get(), nullptr, &failure) : nullptr;
  if (!document) {
    // failure can be null when nothing reported an error, hence the fallback text.
    log("PDF document %s not opened: %s", path.c_str(), failure ? failure->message : "no reason given");
    if (failure) g_error_free(failure);
    return nullptr;
  }
  return std::make_shared<PdfDocument>(Key{}, document, path);
}

PdfDocument::PdfDocument(Key /*key*/, PopplerDocument* document, std::string path) : document_(document), path_(std::move(path)) {
  const int count = poppler_document_get_n_pages(document_);
  for (int index = 0; index < count; ++index) {
    const GObjectHolder<PopplerPage> page(poppler_document_get_page(document_, index));
    Size size;
    // An unreadable page keeps the default Size, which the header gives as zero.
    if (page) poppler_page_get_size(page.get(), &size.width, &size.height);
    pageSizes_.push_back(size);
  }
}

PdfDocument::~PdfDocument() { g_object_unref(document_); }

std::optional<Bitmap> PdfDocument::renderPage(std::size_t index, double scale) const {
  // !(scale > 0) also rejects NaN, since every comparison with NaN is false.
  if (index >= pageSizes_.size() || !(scale > 0)) return std::nullopt;
  const GObjectHolder<PopplerPage> page(poppler_document_get_page(document_, static_cast<int>(index)));
  if (!page) return std::nullopt;
  const Size size = pageSizes_[index];
  // Pixel sizes are rounded: a 612 x 792 point page at scale 1.5 gives 918 x 1188 pixels.
  const double pixelWidth = std::round(size.width * scale);
  const double pixelHeight = std::round(size.height * scale);
  // Rejects sizes that round below one pixel and those over maximumBitmapPixelCount, checked in
  // double before the casts to int.
  if (!(pixelWidth >= 1 && pixelHeight >= 1) ||
      pixelWidth * pixelHeight > static_cast<double>(maximumBitmapPixelCount)) {
    log("PDF page %zu of %s not drawn: %.0f x %.0f points at %.2f pixels a point", index, path_.c_str(), size.width,
        size.height, scale);
    return std::nullopt;
  }
  const SurfaceHolder surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(pixelWidth),
                                                         static_cast<int>(pixelHeight)),
                              cairo_surface_destroy);
  // cairo returns an error surface rather than null when creation fails, so the status is what
  // tells.
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
  {
    // The context lives only in this block, so it is destroyed before the surface is flushed and
    // read.
    const CairoHolder cairo(cairo_create(surface.get()), cairo_destroy);
    cairo_set_source_rgb(cairo.get(), 1, 1, 1);
    cairo_paint(cairo.get());
    // The white paint comes before the scale and covers the whole surface; the page is then drawn
    // in points, scaled to pixels.
    cairo_scale(cairo.get(), scale, scale);
    poppler_page_render(page.get(), cairo.get());
  }
  // Flushes pending drawing into the surface memory before its raw data is read.
  cairo_surface_flush(surface.get());
  return bitmapOfOpaqueSurface(surface.get());
}

}  // namespace platform::kits
