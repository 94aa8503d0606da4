#pragma once

#include <gtk/gtk.h>

#include <map>
#include <string>

#include "platform/display/GObjectPtr.h"
#include "platform/ui/Canvas.h"

namespace platform::display_detail {

// Turns a canvas into GTK render nodes: fills and borders as colour and border nodes, lines
// as thin rectangles or cairo strokes, text laid out by Pango in the views' fonts, images as
// textures that GDK decodes (each file once, then kept) or, for images made of pixels,
// textures over those pixels. The same nodes go into the window
// and into off-screen pictures, so both show the same. One per process, made on first use;
// making it has the views measure their text with Pango too. Main thread only.
class CanvasRenderer {
 public:
  [[nodiscard]] static CanvasRenderer& shared();

  void append(GtkSnapshot* snapshot, const Canvas& canvas);

  CanvasRenderer(const CanvasRenderer&) = delete;
  CanvasRenderer& operator=(const CanvasRenderer&) = delete;

 private:
  CanvasRenderer();

  [[nodiscard]] GObjectPtr<PangoLayout> layoutText(const std::string& text, const TextStyle& style,
                                                   double width) const;
  [[nodiscard]] Size measure(std::string_view text, const Font& font) const;
  [[nodiscard]] GdkTexture* texture(const std::string& path);

  static void beginRotation(GtkSnapshot* snapshot, const Canvas::BeginRotation& rotation);
  // Ends a turn (`restore`), or a clip or fade.
  static void end(GtkSnapshot* snapshot, bool restore);
  void appendFill(GtkSnapshot* snapshot, const Canvas::Fill& fill) const;
  void appendStroke(GtkSnapshot* snapshot, const Canvas::Stroke& stroke) const;
  void appendLine(GtkSnapshot* snapshot, const Canvas::Line& line) const;
  void appendText(GtkSnapshot* snapshot, const Canvas::Text& text) const;
  void appendPicture(GtkSnapshot* snapshot, const Canvas::Picture& picture);

  GObjectPtr<PangoContext> pango_;
  // By file path; null where the file could not be decoded, so it is tried once.
  std::map<std::string, GObjectPtr<GdkTexture>> textures_;
};

}  // namespace platform::display_detail
