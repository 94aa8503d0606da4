// JPEG decoding over libjpeg. The library reports errors through a callback that must not
// return; it jumps back with longjmp. So that no jump ever passes over a C++ object, every
// call into the library that can fail sits in a small stage function of its own that holds
// only plain values and sets its own jump target.
#include <csetjmp>
#include <cstdio>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include "platform/base/Log.h"
#include "platform/media/ImageDecoders.h"

namespace platform::media_detail {
namespace {

struct ErrorManager {
  jpeg_error_mgr base;  // first, so that the library's pointer to it is one to the whole
  std::jmp_buf jump;
};

[[noreturn]] void jumpBack(j_common_ptr info) {
  (*info->err->output_message)(info);
  std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// The library only warns about damaged data (a cut-short file is filled up with grey) and
// goes on; a picture that is not all there is refused instead.
void failOnWarning(j_common_ptr info, int level) {
  if (level < 0) jumpBack(info);
}

void logMessage(j_common_ptr info) {
  char text[JMSG_LENGTH_MAX];
  (*info->err->format_message)(info, text);
  log("JPEG data not decoded: %s", text);
}

// Owns the decompressor; destroying one that was never created is harmless.
struct Decompressor {
  jpeg_decompress_struct info{};
  ErrorManager errors{};

  Decompressor() {
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = jumpBack;
    errors.base.emit_message = failOnWarning;
    errors.base.output_message = logMessage;
  }
  Decompressor(const Decompressor&) = delete;
  Decompressor& operator=(const Decompressor&) = delete;
  ~Decompressor() { jpeg_destroy_decompress(&info); }
};

bool readHeader(Decompressor& decompressor, std::span<const std::uint8_t> bytes) {
  jpeg_decompress_struct& info = decompressor.info;
  if (setjmp(decompressor.errors.jump)) return false;
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes.data(), bytes.size());
  jpeg_read_header(&info, TRUE);
  return true;
}

// Writes the rows into `pixels`, which holds image_width * image_height RGBA pixels.
bool readPixels(Decompressor& decompressor, std::uint8_t* pixels) {
  jpeg_decompress_struct& info = decompressor.info;
  if (setjmp(decompressor.errors.jump)) return false;
  info.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&info);
  if (info.output_width != info.image_width || info.output_height != info.image_height ||
      info.output_components != 4) {
    return false;
  }
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = pixels + std::size_t{info.output_scanline} * info.output_width * 4;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  return true;
}

}  // namespace

std::optional<Bitmap> decodeJpeg(std::span<const std::uint8_t> bytes) {
  Decompressor decompressor;
  if (!readHeader(decompressor, bytes)) return std::nullopt;
  const jpeg_decompress_struct& info = decompressor.info;
  if (!isAllowedBitmapSize(info.image_width, info.image_height, "JPEG")) return std::nullopt;

  Bitmap bitmap{info.image_width, info.image_height,
                std::vector<std::uint8_t>(std::size_t{info.image_width} * info.image_height * 4)};
  if (!readPixels(decompressor, bitmap.pixels.data())) return std::nullopt;
  return bitmap;
}

}  // namespace platform::media_detail
