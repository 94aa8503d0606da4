// JPEG decoding over libjpeg. The library reports errors through a callback that must not
// return; it jumps back with longjmp. So that no jump ever passes over a C++ object, every
// call into the library that can fail sits in a small stage function of its own that holds
// only plain values and sets its own jump target.
#include <csetjmp>
#include <cstdio>
#include <cstring>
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
  // APP1 holds the EXIF data, with the orientation.
  jpeg_save_markers(&info, JPEG_APP0 + 1, 0xffff);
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

// The EXIF orientation (1 to 8) of the first APP1 marker that has one; 1 (as stored) when
// none does or the data is not understood.
int exifOrientation(const jpeg_decompress_struct& info) {
  for (const jpeg_saved_marker_ptr* link = &info.marker_list; *link; link = &(*link)->next) {
    const std::uint8_t* data = (*link)->data;
    const std::size_t size = (*link)->data_length;
    if ((*link)->marker != JPEG_APP0 + 1 || size < 14 || std::memcmp(data, "Exif\0\0", 6) != 0) continue;
    const std::uint8_t* tiff = data + 6;
    const std::size_t tiffSize = size - 6;
    const bool bigEndian = tiff[0] == 'M' && tiff[1] == 'M';
    if (!bigEndian && !(tiff[0] == 'I' && tiff[1] == 'I')) continue;
    const auto read = [&](std::size_t at, int bytes) -> std::uint32_t {
      std::uint32_t value = 0;
      for (int index = 0; index < bytes; ++index) {
        const std::uint32_t byte = tiff[at + static_cast<std::size_t>(bigEndian ? index : bytes - 1 - index)];
        value = (value << 8) | byte;
      }
      return value;
    };
    const std::size_t directory = read(4, 4);
    if (directory > tiffSize || tiffSize - directory < 2) continue;
    const std::size_t entries = read(directory, 2);
    for (std::size_t entry = 0; entry < entries; ++entry) {
      const std::size_t at = directory + 2 + entry * 12;
      if (at + 12 > tiffSize) break;
      // Tag 0x0112, a SHORT, whose value sits in the entry itself.
      if (read(at, 2) != 0x0112 || read(at + 2, 2) != 3) continue;
      const std::uint32_t orientation = read(at + 8, 2);
      return orientation >= 1 && orientation <= 8 ? static_cast<int>(orientation) : 1;
    }
  }
  return 1;
}

// The picture turned and mirrored as EXIF `orientation` says it must be to stand upright.
Bitmap oriented(Bitmap stored, int orientation) {
  if (orientation == 1) return stored;
  const std::uint32_t width = stored.width;
  const std::uint32_t height = stored.height;
  const bool swaps = orientation >= 5;
  Bitmap turned{swaps ? height : width, swaps ? width : height, std::vector<std::uint8_t>(stored.pixels.size())};
  for (std::uint32_t y = 0; y < turned.height; ++y) {
    for (std::uint32_t x = 0; x < turned.width; ++x) {
      std::uint32_t sourceX = x;
      std::uint32_t sourceY = y;
      switch (orientation) {
        case 2: sourceX = width - 1 - x; break;
        case 3: sourceX = width - 1 - x; sourceY = height - 1 - y; break;
        case 4: sourceY = height - 1 - y; break;
        case 5: sourceX = y; sourceY = x; break;
        case 6: sourceX = y; sourceY = height - 1 - x; break;
        case 7: sourceX = width - 1 - y; sourceY = height - 1 - x; break;
        case 8: sourceX = width - 1 - y; sourceY = x; break;
        default: break;
      }
      std::memcpy(&turned.pixels[(std::size_t{y} * turned.width + x) * 4],
                  &stored.pixels[(std::size_t{sourceY} * width + sourceX) * 4], 4);
    }
  }
  return turned;
}

}  // namespace

std::optional<Bitmap> decodeJpeg(std::span<const std::uint8_t> bytes) {
  Decompressor decompressor;
  if (!readHeader(decompressor, bytes)) return std::nullopt;
  const jpeg_decompress_struct& info = decompressor.info;
  if (!isAllowedBitmapSize(info.image_width, info.image_height, "JPEG")) return std::nullopt;

  Bitmap bitmap{info.image_width, info.image_height,
                std::vector<std::uint8_t>(std::size_t{info.image_width} * info.image_height * 4)};
  // Read now: finishing the decompression frees the saved markers.
  const int orientation = exifOrientation(info);
  if (!readPixels(decompressor, bitmap.pixels.data())) return std::nullopt;
  return oriented(std::move(bitmap), orientation);
}

}  // namespace platform::media_detail
