#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/ui/Bitmap.h"

namespace platform {
class Image;
}

namespace platform::kits {

class PdfDocument;

// What the preview shows of one file. A plain value.
struct PreviewPage {
  enum class Kind {
    Document,  // a PDF document's pages
    Text,      // UTF-8 text (HTML too, as text), at most its first MiB
    Picture,   // a picture the app can decode
    Media,     // audio or video, played in the player screen
    File,      // anything else: the file's name, kind and size, for "Open with..."
  };
  Kind kind = Kind::File;
  std::shared_ptr<const PdfDocument> document;  // Document: open while the page is kept
  std::size_t pageCount = 0;                    // Document
  std::string text;                             // Text
  std::shared_ptr<const Bitmap> picture;        // Picture
  std::string name, typeDescription, size;      // every kind: the file's name, kind and size
  std::shared_ptr<Image> icon;                  // every kind: the icon of the file's type
};

}  // namespace platform::kits
