#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Bitmap.h"
#include "platform/ui/Geometry.h"

// poppler-glib's document, declared here so that includers need not see the library.
struct _PopplerDocument;

namespace platform::kits {

// A PDF document opened for showing its pages. Made with open(); the document stays open
// while the object lives. Not thread-safe: one thread at a time (the main one here).
class PdfDocument {
 public:
  // None (logged) when the file cannot be opened as a PDF document: damaged, or locked by
  // a password.
  [[nodiscard]] static std::shared_ptr<PdfDocument> open(const std::string& path);
  ~PdfDocument();
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;

  [[nodiscard]] std::size_t pageCount() const { return pageSizes_.size(); }
  // In points; a page that cannot be read has a size of zero.
  [[nodiscard]] const std::vector<Size>& pageSizes() const { return pageSizes_; }
  // Page `index` drawn on white, `scale` pixels a point; none when the page cannot be read or
  // would be over maximumBitmapPixelCount pixels.
  [[nodiscard]] std::optional<Bitmap> renderPage(std::size_t index, double scale = 1) const;

 private:
  struct Key {};

 public:
  // Takes over `document`.
  PdfDocument(Key key, _PopplerDocument* document, std::string path);

 private:
  _PopplerDocument* document_;
  std::string path_;
  std::vector<Size> pageSizes_;
};

}  // namespace platform::kits
