/*
 * Decodes a picture incrementally through a gdk-pixbuf loader and turns the result into an RGBA
 * Bitmap. A Loader owns the GdkPixbufLoader together with the flags that write(), finish(), the
 * destructor and the size-prepared callback share: refused, failed and closed. The expected order
 * is construction, any number of write() calls, then finish(), which closes the loader and
 * converts its pixbuf; a decoder dropped without finish() is closed by its destructor.
 * readsMIMEType() stands apart and only queries the installed formats.
 */
#include "platform/media/PixbufDecoder.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "platform/base/Log.h"
#include "platform/base/TextCase.h"

namespace platform {

// Heap-allocated state whose address is handed to the size-prepared callback as its data.
struct PixbufDecoder::Loader {
  struct Unref {
    void operator()(GdkPixbufLoader* loader) const { g_object_unref(loader); }
  };

  explicit Loader(const char* type)
      : loader(type ? gdk_pixbuf_loader_new_with_type(type, nullptr) : gdk_pixbuf_loader_new()) {}

  // None when no loader of the asked type is installed.
  std::unique_ptr<GdkPixbufLoader, Unref> loader;
  std::uint64_t maximumPixels = 0;
  std::size_t bytesWritten = 0;
  bool refused = false;
  bool failed = false;
  bool closed = false;

  // Closed in any case: a loader left open complains when it goes.
  void close() {
    if (closed) return;
    closed = true;
    GError* error = nullptr;
    // Once the picture has failed or been refused, no error is collected and nothing more is
    // logged, so each picture logs at most one failure.
    if (!gdk_pixbuf_loader_close(loader.get(), failed || refused ? nullptr : &error) && !failed && !refused) {
      log("Picture of %zu bytes not decoded: %s", bytesWritten, error ? error->message : "no picture");
      failed = true;
    }
    g_clear_error(&error);
  }
};

namespace {

// Runs when the loader learns the size the picture declares.
void refuseHugePicture(GdkPixbufLoader* loader, int width, int height, gpointer data) {
  auto* state = static_cast<PixbufDecoder::Loader*>(data);
  // The product is taken in 64 bits: 100000 x 100000 gives 10000000000 pixels, which would not fit
  // an int. A maximum of 0 refuses every picture with a nonzero width and height.
  const auto pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  if (pixels <= state->maximumPixels) return;
  log("Picture of %d x %d pixels refused: more than %llu pixels", width, height,
      static_cast<unsigned long long>(state->maximumPixels));
  // Makes write() and finish() report failure; write() then skips its own log, since this one
  // already told why.
  state->refused = true;
  // A size of nothing makes every loader stop before it allocates the pixels.
  gdk_pixbuf_loader_set_size(loader, 0, 0);
}

// Copies into tightly packed RGBA, four bytes a pixel, stepping rows by the rowstride, which may
// be wider than width times channels; without alpha each pixel gets 255. A 2 x 1 RGB pixbuf gives
// 8 bytes. It needs 8-bit samples and at least 3 channels, which finish() checks first.
Bitmap bitmapOf(GdkPixbuf* pixbuf) {
  Bitmap bitmap;
  bitmap.width = static_cast<std::uint32_t>(gdk_pixbuf_get_width(pixbuf));
  bitmap.height = static_cast<std::uint32_t>(gdk_pixbuf_get_height(pixbuf));
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  const auto rowStride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(pixbuf));
  const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
  bitmap.pixels.reserve(std::size_t{bitmap.width} * bitmap.height * 4);
  for (std::uint32_t y = 0; y < bitmap.height; ++y) {
    const guint8* row = pixels + y * rowStride;
    for (std::uint32_t x = 0; x < bitmap.width; ++x) {
      const guint8* pixel = row + static_cast<std::size_t>(x) * static_cast<std::size_t>(channels);
      bitmap.pixels.insert(bitmap.pixels.end(), {pixel[0], pixel[1], pixel[2], alpha ? pixel[3] : guint8{255}});
    }
  }
  return bitmap;
}

}  // namespace

// Without a loader of the asked type, marking it both failed and closed makes write() refuse,
// close() do nothing and finish() return none.
PixbufDecoder::PixbufDecoder(std::uint64_t maximumPixels, const char* loaderType)
    : loader_(std::make_unique<Loader>(loaderType)) {
  loader_->maximumPixels = maximumPixels;
  if (!loader_->loader) {
    log("Picture not decoded: no %s loader", loaderType);
    loader_->failed = loader_->closed = true;
    return;
  }
  g_signal_connect(loader_->loader.get(), "size-prepared", G_CALLBACK(refuseHugePicture), loader_.get());
}

// Closes an unfinished loader, then disconnects the handler whose data is this Loader before the
// Loader and its reference to the GdkPixbufLoader go.
PixbufDecoder::~PixbufDecoder() {
  if (!loader_->loader) return;
  loader_->close();
  g_signal_handlers_disconnect_by_data(loader_->loader.get(), loader_.get());
}

// Counts the bytes even when this write fails, so messages say how far the data got; returns false
// when this very call failed or was refused.
bool PixbufDecoder::write(std::span<const std::uint8_t> bytes) {
  Loader& state = *loader_;
  if (state.failed || state.refused || state.closed) return false;
  GError* error = nullptr;
  if (!gdk_pixbuf_loader_write(state.loader.get(), bytes.data(), bytes.size(), &error)) {
    if (!state.refused) {
      log("Picture not decoded after %zu bytes: %s", state.bytesWritten + bytes.size(),
          error ? error->message : "no reason given");
    }
    state.failed = true;
  }
  g_clear_error(&error);
  state.bytesWritten += bytes.size();
  return !state.failed && !state.refused;
}

// Closing happens once, so a second finish() gives the same result without closing again. The
// 8-bit and channel check guards bitmapOf(), which reads three or four bytes per pixel.
std::optional<Bitmap> PixbufDecoder::finish() {
  Loader& state = *loader_;
  state.close();
  if (state.failed || state.refused) return std::nullopt;
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(state.loader.get());
  if (!pixbuf || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || gdk_pixbuf_get_n_channels(pixbuf) < 3) {
    log("Picture of %zu bytes gave no 8-bit RGB pixels", state.bytesWritten);
    return std::nullopt;
  }
  return bitmapOf(pixbuf);
}

// Walks every enabled format and stops at the first match; g_strfreev frees each type list, and
// g_slist_free frees only the list's nodes, the formats themselves belonging to gdk-pixbuf.
bool PixbufDecoder::readsMIMEType(const std::string& mimeType) {
  const std::string wanted = text::lowercaseString(mimeType);
  GSList* formats = gdk_pixbuf_get_formats();
  bool reads = false;
  for (GSList* format = formats; format && !reads; format = format->next) {
    auto* info = static_cast<GdkPixbufFormat*>(format->data);
    if (gdk_pixbuf_format_is_disabled(info)) continue;
    gchar** types = gdk_pixbuf_format_get_mime_types(info);
    for (gchar** type = types; type && *type && !reads; ++type) reads = text::lowercaseString(*type) == wanted;
    g_strfreev(types);
  }
  g_slist_free(formats);
  return reads;
}

std::optional<Bitmap> decodeWithPixbuf(std::span<const std::uint8_t> bytes, std::uint64_t maximumPixels,
                                       const char* loaderType) {
  PixbufDecoder decoder(maximumPixels, loaderType);
  // The write's result is not needed: finish() returns none for a failed or refused picture.
  decoder.write(bytes);
  return decoder.finish();
}

}  // namespace platform
