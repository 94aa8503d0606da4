/*
 * Turns a Canvas's recorded commands into GTK snapshot nodes, on the main thread. append walks the
 * commands in order and hands each drawing to an appendX helper. Every clip, fade or turn it
 * begins is paired with an end kept on a small stack. layoutText builds the Pango layouts that
 * appendText draws, and the same function backs the text measurer installed by the constructor, so
 * measured and drawn text agree. Images either wrap a bitmap's pixels anew on each call or come
 * from a per-path cache filled by texture(), which also remembers files that failed to decode.
 */
#include "platform/display/CanvasRenderer.h"

#include <algorithm>
#include <cmath>
#include <variant>
#include <vector>

#include "platform/base/Log.h"
#include "platform/runtime/ThreadRules.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextMetrics.h"

namespace platform::display_detail {

namespace {

// GRAPHENE_RECT_INIT does not compile as C++.
graphene_rect_t grapheneRect(Rect rect) {
  graphene_rect_t converted;
  graphene_rect_init(&converted, static_cast<float>(rect.origin.x), static_cast<float>(rect.origin.y),
                     static_cast<float>(rect.width()), static_cast<float>(rect.height()));
  return converted;
}

// GdkRGBA takes each channel as a float from 0 to 1; the values are only cast here, not rescaled.
GdkRGBA rgba(Color color) {
  return GdkRGBA{static_cast<float>(color.red), static_cast<float>(color.green), static_cast<float>(color.blue),
                 static_cast<float>(color.alpha)};
}

GskRoundedRect roundedRect(Rect rect, double radius) {
  const graphene_rect_t bounds = grapheneRect(rect);
  GskRoundedRect rounded;
  // Gives all four corners the same radius. appendStroke passes its radius here even when it is
  // zero, which yields square corners.
  gsk_rounded_rect_init_from_rect(&rounded, &bounds, static_cast<float>(radius));
  return rounded;
}

PangoAlignment pangoAlignment(TextAlignment alignment) {
  switch (alignment) {
    case TextAlignment::Left:
      return PANGO_ALIGN_LEFT;
    case TextAlignment::Center:
      return PANGO_ALIGN_CENTER;
    case TextAlignment::Right:
      return PANGO_ALIGN_RIGHT;
  }
  // Reached only for a value outside the three cases, which falls back to left alignment.
  return PANGO_ALIGN_LEFT;
}

PangoEllipsizeMode ellipsisOf(LineBreakMode mode) {
  switch (mode) {
    case LineBreakMode::TruncatingTail:
      return PANGO_ELLIPSIZE_END;
    case LineBreakMode::TruncatingHead:
      return PANGO_ELLIPSIZE_START;
    case LineBreakMode::TruncatingMiddle:
      return PANGO_ELLIPSIZE_MIDDLE;
  }
  // A value outside the three cases truncates at the tail.
  return PANGO_ELLIPSIZE_END;
}

// A texture over the bitmap's own pixels, which it keeps alive: frames of a video come many a
// second, so they are not copied.
GObjectPtr<GdkTexture> textureOfBitmap(const std::shared_ptr<const Bitmap>& bitmap) {
  // This heap copy of the shared_ptr is the GBytes' user data. It keeps the bitmap alive for as
  // long as the bytes exist, and the lambda deletes it when GLib frees them.
  auto* kept = new std::shared_ptr<const Bitmap>(bitmap);
  GBytes* bytes = g_bytes_new_with_free_func(
      bitmap->pixels.data(), bitmap->pixels.size(),
      [](gpointer data) { delete static_cast<std::shared_ptr<const Bitmap>*>(data); }, kept);
  // Four bytes per R8G8B8A8 pixel, so the stride is width × 4; a 640-pixel-wide frame has rows of
  // 2560 bytes.
  GObjectPtr<GdkTexture> texture(gdk_memory_texture_new(static_cast<int>(bitmap->width), static_cast<int>(bitmap->height),
                                                        GDK_MEMORY_R8G8B8A8, bytes, std::size_t{bitmap->width} * 4));
  // The texture holds its own reference to the bytes, so dropping this one leaves their lifetime,
  // and the bitmap's, to the texture.
  g_bytes_unref(bytes);
  return texture;
}

// Lets a unique_ptr free the PangoFontDescription built in layoutText on every path out.
struct FontDescriptionFree {
  void operator()(PangoFontDescription* description) const { pango_font_description_free(description); }
};

// Each run's size and weight over its bytes; Pango sets the runs on one baseline.
void applyFontRuns(PangoLayout& layout, const std::vector<FontRun>& runs, std::size_t textLength) {
  PangoAttrList* attributes = pango_attr_list_new();
  std::size_t start = 0;
  for (const FontRun& run : runs) {
    // Runs lie end to end from byte 0, and each end is clamped to the text. For example, runs of 5
    // and 10 bytes over 8 bytes of text cover 0–5 and 5–8.
    const std::size_t end = std::min(textLength, start + run.length);
    // Once the text is used up, or a run has length zero, this run and every later one are
    // skipped.
    if (end <= start) break;
    // Pango sizes are in units of PANGO_SCALE (1024) per pixel, so a 15-point run becomes 15360.
    PangoAttribute* size = pango_attr_size_new_absolute(static_cast<int>(std::lround(run.font.pointSize * PANGO_SCALE)));
    PangoAttribute* weight =
        pango_attr_weight_new(run.font.weight == Font::Weight::Bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    for (PangoAttribute* attribute : {size, weight}) {
      attribute->start_index = static_cast<guint>(start);
      attribute->end_index = static_cast<guint>(end);
      // The list takes ownership of each inserted attribute, so neither is freed here.
      pango_attr_list_insert(attributes, attribute);
    }
    start = end;
  }
  pango_layout_set_attributes(&layout, attributes);
  // The layout keeps its own reference to the list, so this one is dropped.
  pango_attr_list_unref(attributes);
}

}  // namespace

CanvasRenderer& CanvasRenderer::shared() {
  requireMainThread();
  // Made on the first call and never destroyed, so the returned reference stays valid to the end
  // of the process. The thread check above means it is always made on the main thread.
  static auto* instance = new CanvasRenderer();
  return *instance;
}

CanvasRenderer::CanvasRenderer()
    : pango_(pango_font_map_create_context(pango_cairo_font_map_get_default())) {
  // Without it GTK asserts on the first node it renders with no display.
  g_type_ensure(GSK_TYPE_COLOR_NODE);
  // From here on, text sizes asked for elsewhere come from measure, i.e. from the same layouts
  // appendText draws.
  setTextMeasurer([this](std::string_view text, const Font& font) { return measure(text, font); });
}

GObjectPtr<PangoLayout> CanvasRenderer::layoutText(const std::string& text, const TextStyle& style,
                                                   double width) const {
  // Each call builds a fresh layout from the shared context; nothing is cached between calls.
  GObjectPtr<PangoLayout> layout(pango_layout_new(pango_.get()));
  pango_layout_set_text(layout.get(), text.data(), static_cast<int>(text.size()));
  const std::unique_ptr<PangoFontDescription, FontDescriptionFree> font(pango_font_description_new());
  // The static variant keeps a pointer to the string instead of copying it, which a literal
  // allows.
  pango_font_description_set_family_static(font.get(), "Sans");
  pango_font_description_set_weight(font.get(),
                                    style.font.weight == Font::Weight::Bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  // A point of the layout is a pixel of the picture.
  pango_font_description_set_absolute_size(font.get(), style.font.pointSize * PANGO_SCALE);
  pango_layout_set_font_description(layout.get(), font.get());
  // Runs override size and weight over their byte ranges. The description still sets the family,
  // and covers any bytes past the last run.
  if (!style.fontRuns.empty()) applyFontRuns(*layout, style.fontRuns, text.size());
  pango_layout_set_alignment(layout.get(), pangoAlignment(style.alignment));
  // A width of zero or less sets no wrap width, so lines break only at the text's own newlines.
  if (width > 0) pango_layout_set_width(layout.get(), static_cast<int>(std::lround(width * PANGO_SCALE)));
  const PangoEllipsizeMode ellipsis = ellipsisOf(style.lineBreakMode);
  // A limit of one line keeps everything in a single paragraph, ellipsized at the width. Any other
  // limit wraps at words, falling back to characters for over-long words.
  if (style.numberOfLines == 1) {
    pango_layout_set_single_paragraph_mode(layout.get(), TRUE);
    pango_layout_set_ellipsize(layout.get(), ellipsis);
  } else {
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    if (style.numberOfLines > 1) {
      // A negative height asks Pango for at most that many lines, ellipsizing the last one;
      // numberOfLines 3 sets −3. A limit of 0 wraps without any cap.
      pango_layout_set_height(layout.get(), -style.numberOfLines);
      pango_layout_set_ellipsize(layout.get(), ellipsis);
    }
  }
  return layout;
}

Size CanvasRenderer::measure(std::string_view text, const Font& font) const {
  // No width, so the size is the text's natural extent with no wrapping.
  const auto layout = layoutText(std::string(text), TextStyle{.font = font}, 0);
  PangoRectangle logical;
  // The logical rectangle includes the font's full line height, not just the ink, and is in Pango
  // units. A width of 30720 gives 30.
  pango_layout_get_extents(layout.get(), nullptr, &logical);
  return Size{static_cast<double>(logical.width) / PANGO_SCALE, static_cast<double>(logical.height) / PANGO_SCALE};
}

GdkTexture* CanvasRenderer::texture(const std::string& path) {
  // A path seen before returns its entry, even a null one from a failed decode, so a bad file is
  // read and logged only once.
  if (const auto found = textures_.find(path); found != textures_.end()) return found->second.get();
  GError* error = nullptr;
  GObjectPtr<GdkTexture> texture(gdk_texture_new_from_filename(path.c_str(), &error));
  if (!texture) {
    log("image %s not decoded: %s", path.c_str(), error ? error->message : "no reason given");
    g_clear_error(&error);
  }
  // On failure a null pointer is stored and returned; appendPicture then draws nothing.
  return textures_.emplace(path, std::move(texture)).first->second.get();
}

void CanvasRenderer::append(GtkSnapshot* snapshot, const Canvas& canvas) {
  requireMainThread();
  // What each clip, fade and turn begun and not yet ended needs to end it: turns are
  // restored, the others popped.
  std::vector<bool> restores;
  for (const auto& command : canvas.commands()) {
    std::visit(
        [&](const auto& drawing) {
          using Drawing = std::decay_t<decltype(drawing)>;
          if constexpr (std::is_same_v<Drawing, Canvas::Fill>) {
            appendFill(snapshot, drawing);
          } else if constexpr (std::is_same_v<Drawing, Canvas::Stroke>) {
            appendStroke(snapshot, drawing);
          } else if constexpr (std::is_same_v<Drawing, Canvas::Line>) {
            appendLine(snapshot, drawing);
          } else if constexpr (std::is_same_v<Drawing, Canvas::Text>) {
            appendText(snapshot, drawing);
          } else if constexpr (std::is_same_v<Drawing, Canvas::Picture>) {
            appendPicture(snapshot, drawing);
          } else if constexpr (std::is_same_v<Drawing, Canvas::BeginClip>) {
            const graphene_rect_t bounds = grapheneRect(drawing.rect);
            gtk_snapshot_push_clip(snapshot, &bounds);
            restores.push_back(false);
          } else if constexpr (std::is_same_v<Drawing, Canvas::BeginRotation>) {
            beginRotation(snapshot, drawing);
            restores.push_back(true);
          } else if constexpr (std::is_same_v<Drawing, Canvas::BeginOpacity>) {
            gtk_snapshot_push_opacity(snapshot, drawing.alpha);
            restores.push_back(false);
          } else if (!restores.empty()) {
            end(snapshot, restores.back());
            restores.pop_back();
          }
        },
        command);
  }
  // Begins the canvas left open are closed here, innermost first, so the snapshot's stack is
  // balanced when append returns.
  for (; !restores.empty(); restores.pop_back()) end(snapshot, restores.back());
}

void CanvasRenderer::beginRotation(GtkSnapshot* snapshot, const Canvas::BeginRotation& rotation) {
  graphene_point_t centre;
  graphene_point_init(&centre, static_cast<float>(rotation.centre.x), static_cast<float>(rotation.centre.y));
  graphene_point_t back;
  graphene_point_init(&back, -centre.x, -centre.y);
  // Saved rather than pushed, because the turn is a transform; end undoes it with
  // gtk_snapshot_restore.
  gtk_snapshot_save(snapshot);
  gtk_snapshot_translate(snapshot, &centre);
  // Turning about a point is: move to it, rotate, move back. The angle arrives in radians and GTK
  // takes degrees, so π/2 becomes 90.
  gtk_snapshot_rotate(snapshot, static_cast<float>(rotation.angle * 180 / G_PI));
  gtk_snapshot_translate(snapshot, &back);
}

void CanvasRenderer::end(GtkSnapshot* snapshot, bool restore) {
  if (restore) {
    // Has to mirror the begin: restore undoes a save, pop undoes a push. Swapping them unbalances
    // the snapshot.
    gtk_snapshot_restore(snapshot);
  } else {
    gtk_snapshot_pop(snapshot);
  }
}

void CanvasRenderer::appendFill(GtkSnapshot* snapshot, const Canvas::Fill& fill) const {
  const GdkRGBA color = rgba(fill.color);
  const graphene_rect_t bounds = grapheneRect(fill.rect);
  // A zero or negative radius draws a plain colour rectangle. Otherwise the same rectangle is
  // clipped to rounded corners.
  if (fill.cornerRadius <= 0) {
    gtk_snapshot_append_color(snapshot, &color, &bounds);
    return;
  }
  const GskRoundedRect rounded = roundedRect(fill.rect, fill.cornerRadius);
  gtk_snapshot_push_rounded_clip(snapshot, &rounded);
  gtk_snapshot_append_color(snapshot, &color, &bounds);
  gtk_snapshot_pop(snapshot);
}

void CanvasRenderer::appendStroke(GtkSnapshot* snapshot, const Canvas::Stroke& stroke) const {
  const GskRoundedRect rounded = roundedRect(stroke.rect, stroke.cornerRadius);
  const auto width = static_cast<float>(stroke.lineWidth);
  // Border nodes take a width and a colour per side; all four sides get the same.
  const float widths[4] = {width, width, width, width};
  const GdkRGBA color = rgba(stroke.color);
  const GdkRGBA colors[4] = {color, color, color, color};
  gtk_snapshot_append_border(snapshot, &rounded, widths, colors);
}

void CanvasRenderer::appendLine(GtkSnapshot* snapshot, const Canvas::Line& line) const {
  const GdkRGBA color = rgba(line.color);
  const Point from = line.from;
  const Point to = line.to;
  const double half = line.width / 2;
  // Rules across and down are thin rectangles; anything slanted is stroked by cairo.
  if (from.y == to.y || from.x == to.x) {
    // Centred on the line with no caps. For example, (10,20) to (50,20) at width 2 gives x 10, y
    // 19, 40 wide by 2 tall.
    const Rect rect = from.y == to.y
                          ? Rect::make(std::min(from.x, to.x), from.y - half, std::abs(to.x - from.x), line.width)
                          : Rect::make(from.x - half, std::min(from.y, to.y), line.width, std::abs(to.y - from.y));
    const graphene_rect_t bounds = grapheneRect(rect);
    gtk_snapshot_append_color(snapshot, &color, &bounds);
    return;
  }
  // The cairo surface is padded by a whole line width on every side, so the round caps and the
  // stroke's half width land inside it.
  const graphene_rect_t bounds =
      grapheneRect(Rect::make(std::min(from.x, to.x) - line.width, std::min(from.y, to.y) - line.width,
                              std::abs(to.x - from.x) + 2 * line.width, std::abs(to.y - from.y) + 2 * line.width));
  // Draws into a surface owned by the new node; the context is destroyed once the stroke is done.
  cairo_t* cairo = gtk_snapshot_append_cairo(snapshot, &bounds);
  gdk_cairo_set_source_rgba(cairo, &color);
  cairo_set_line_width(cairo, line.width);
  cairo_set_line_cap(cairo, CAIRO_LINE_CAP_ROUND);
  cairo_move_to(cairo, from.x, from.y);
  cairo_line_to(cairo, to.x, to.y);
  cairo_stroke(cairo);
  cairo_destroy(cairo);
}

void CanvasRenderer::appendText(GtkSnapshot* snapshot, const Canvas::Text& text) const {
  // The rect's width bounds wrapping and ellipsis. Its height is used only for centring below.
  const auto layout = layoutText(text.text, text.style, text.rect.width());
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout.get(), nullptr, &logical);
  // Centred vertically: a rect 40 tall with a 20-pixel layout starts the text 10 below its top.
  // Text taller than the rect gets a negative offset and spills above and below.
  const double top = text.rect.origin.y + (text.rect.height() - logical.height) / 2;
  graphene_point_t origin;
  graphene_point_init(&origin, static_cast<float>(text.rect.origin.x), static_cast<float>(top));
  const GdkRGBA color = rgba(text.style.color);
  // Save and restore keep the translation from reaching later commands.
  gtk_snapshot_save(snapshot);
  gtk_snapshot_translate(snapshot, &origin);
  gtk_snapshot_append_layout(snapshot, layout.get(), &color);
  gtk_snapshot_restore(snapshot);
}

void CanvasRenderer::appendPicture(GtkSnapshot* snapshot, const Canvas::Picture& picture) {
  // Images made of pixels change with every frame of a video: made anew each time.
  GObjectPtr<GdkTexture> ofPixels;
  // A bitmap takes precedence over a path. Its pixels are wrapped without copying on each call,
  // and ofPixels drops this reference on return, since the node keeps its own.
  if (const auto& bitmap = picture.image->bitmap()) ofPixels = textureOfBitmap(bitmap);
  GdkTexture* decoded = ofPixels ? ofPixels.get() : texture(picture.image->path());
  // A file that could not be decoded draws nothing.
  if (!decoded) return;
  const graphene_rect_t bounds = grapheneRect(picture.rect);
  if (!picture.tint) {
    gtk_snapshot_append_texture(snapshot, decoded, &bounds);
    return;
  }
  // Only the shape: every pixel takes the tint's colour, keeping its own opacity.
  const Color tint = *picture.tint;
  // Every entry is zero except alpha-to-alpha, so the colour channels come only from the offset
  // below. Alpha becomes the pixel's alpha times the tint's: a half-opaque pixel under a tint of
  // alpha 0.8 ends at 0.4.
  const float onlyOpacity[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<float>(tint.alpha)};
  graphene_matrix_t matrix;
  graphene_matrix_init_from_float(&matrix, onlyOpacity);
  graphene_vec4_t colour;
  graphene_vec4_init(&colour, static_cast<float>(tint.red), static_cast<float>(tint.green),
                     static_cast<float>(tint.blue), 0);
  gtk_snapshot_push_color_matrix(snapshot, &matrix, &colour);
  gtk_snapshot_append_texture(snapshot, decoded, &bounds);
  gtk_snapshot_pop(snapshot);
}

}  // namespace platform::display_detail
