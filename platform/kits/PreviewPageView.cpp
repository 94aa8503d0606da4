/*
 * Lays out one PreviewPage inside a scroll view and draws only what lies near the visible part.
 * showing() makes the view and asks for layout at once. layoutSubviews rebuilds the whole page
 * through showPage whenever the bounds size differs from shownSize_, which includes the first
 * layout. It then gives images to document pages and text to labels only where isNearVisibleArea
 * holds. pageViews_ match the document's page sizes by index, and textLabels_ match textPieces_,
 * so the drawing loops can look each one up.
 */
#include "platform/kits/PreviewPageView.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/kits/PdfDocument.h"
#include "platform/runtime/ThreadRules.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextMetrics.h"

namespace platform::kits {
namespace {

constexpr Font textFont = Font::systemFontOfSize(15);
// A piece of text ends at the first line break past this many bytes.
constexpr std::size_t textPieceBytes = 4096;

// The text cut at line breaks into pieces of about textPieceBytes.
std::vector<std::string> piecesOf(std::string_view text) {
  // A piece ends after the first newline at or past byte 4096. Text of at most 4096 bytes, or with
  // no newline past that point, stays one piece, so a piece may run long. Example: 6000 bytes with
  // a newline at 4500 give pieces of 4501 and 1499 bytes. Empty text gives no pieces.
  std::vector<std::string> pieces;
  while (!text.empty()) {
    const std::size_t lineBreak = text.size() > textPieceBytes ? text.find('\n', textPieceBytes) : std::string_view::npos;
    const std::size_t length = lineBreak == std::string_view::npos ? text.size() : lineBreak + 1;
    pieces.emplace_back(text.substr(0, length));
    text.remove_prefix(length);
  }
  return pieces;
}

// How tall `text` is set in lines `width` wide: each of its lines takes as many lines as its
// length across needs.
double heightOfText(std::string_view text, double width) {
  // Measuring "Ag" gives the height of one line in textFont; the result is the counted lines times
  // that height.
  const double lineHeight = sizeOfText("Ag", textFont).height;
  double lines = 0;
  while (true) {
    const std::size_t lineBreak = text.find('\n');
    const std::string_view line = text.substr(0, lineBreak);
    // An empty line still takes one line. A line measuring 650 across in a width of 300 takes
    // ceil(2.17) = 3 lines. The width must be above zero, which showText ensures.
    lines += std::max(1.0, std::ceil(sizeOfText(line, textFont).width / width));
    if (lineBreak == std::string_view::npos) break;
    text.remove_prefix(lineBreak + 1);
    // A trailing newline ends the count without adding an empty line.
    if (text.empty()) break;
  }
  return lines * lineHeight;
}

// A centred label, used for the file page's name, kind and size.
std::shared_ptr<Label> makeLabel(Rect frame, std::string text, Font font, Color colour) {
  auto label = make<Label>(frame);
  label->setText(std::move(text));
  label->setFont(font);
  label->setTextColor(colour);
  label->setTextAlignment(TextAlignment::Center);
  return label;
}

}  // namespace

PreviewPageView::PreviewPageView(MakeKey key, Rect frame, PreviewPage page)
    : ScrollView(key, frame), page_(std::move(page)) {}

std::shared_ptr<PreviewPageView> PreviewPageView::showing(PreviewPage page, Rect frame, std::function<void()> openWith) {
  requireMainThread();
  auto view = make<PreviewPageView>(frame, std::move(page));
  view->openWith_ = std::move(openWith);
  // Lays out at once, so the view that is returned already holds its built page.
  view->layoutIfNeeded();
  return view;
}

void PreviewPageView::showPage() {
  // Where the person had read to, as a share of the whole, is kept in the new size.
  const double readShare = contentSize().height > 0 ? contentOffset().y / contentSize().height : 0;
  // Iterates a copy, since removing a subview changes subviews() while the loop runs.
  for (const auto& subview : std::vector(subviews())) subview->removeFromSuperview();
  pageViews_.clear();
  textLabels_.clear();
  textPieces_.clear();
  pictureView_.reset();
  openWithButton_.reset();
  // Picture, File and Media set no content size, so theirs stays zero and the offset set below
  // returns to 0.
  setContentSize({});
  // Recorded before building, so layoutSubviews does not rebuild again for the same size. Document
  // and Picture replace the white background below.
  shownSize_ = bounds().size;
  setBackgroundColor(Color::white());
  switch (page_.kind) {
    case PreviewPage::Kind::Document:
      showDocument();
      break;
    case PreviewPage::Kind::Text:
      showText();
      break;
    case PreviewPage::Kind::Picture:
      showPicture();
      break;
    case PreviewPage::Kind::File:
      showFile();
      break;
    case PreviewPage::Kind::Media:
      // Adds nothing, because the player screen covers this area.
      break;
  }
  setContentOffset({0, std::round(readShare * contentSize().height)});
}

void PreviewPageView::showDocument() {
  setBackgroundColor(Color{0.85, 0.85, 0.85, 1});
  // Example: bounds 390 wide give pages 374 wide, and a 612 by 792 page gets height round(374 ×
  // 792 / 612) = 484. A page of zero width gets height 0.
  const double width = bounds().width() - 2 * margin;
  double top = margin;
  for (const Size size : page_.document->pageSizes()) {
    const double height = size.width > 0 ? std::round(width * size.height / size.width) : 0;
    // Made without an image; layoutSubviews draws it once it comes near the visible area.
    auto pageView = make<ImageView>(Rect::make(margin, top, width, height));
    pageView->setBackgroundColor(Color::white());
    addSubview(pageView);
    pageViews_.push_back(std::move(pageView));
    top += height + margin;
  }
  // top already includes the margin below the last page.
  setContentSize(Size{bounds().width(), top});
}

void PreviewPageView::showText() {
  // At least 1, so heightOfText never divides by zero or by a negative width on a narrow view.
  const double width = std::max(1.0, bounds().width() - 2 * textMargin);
  double top = textMargin;
  textPieces_ = piecesOf(page_.text);
  for (const auto& piece : textPieces_) {
    const double height = heightOfText(piece, width);
    // Left empty here; layoutSubviews sets the piece's text only while it is near what shows.
    auto label = make<Label>(Rect::make(textMargin, top, width, height));
    label->setFont(textFont);
    label->setNumberOfLines(0);
    addSubview(label);
    textLabels_.push_back(std::move(label));
    top += height;
  }
  setContentSize(Size{bounds().width(), top + textMargin});
}

void PreviewPageView::showPicture() {
  setBackgroundColor(Color::black());
  pictureView_ = make<ImageView>(bounds());
  pictureView_->setContentMode(ContentMode::ScaleAspectFit);
  pictureView_->setImage(Image::imageWithBitmap(page_.picture));
  addSubview(pictureView_);
}

void PreviewPageView::showFile() {
  const double width = bounds().width();
  const double iconSize = 64;
  // Positions are fixed from the top: icon at 100, name at 180, kind at 208, size at 230 and
  // button at 270, each centred across the width.
  auto icon = make<ImageView>(Rect::make((width - iconSize) / 2, 100, iconSize, iconSize));
  icon->setContentMode(ContentMode::ScaleAspectFit);
  icon->setImage(page_.icon);
  addSubview(icon);
  const double lineWidth = width - 4 * margin;
  addSubview(makeLabel(Rect::make(2 * margin, 180, lineWidth, 24), page_.name, Font::boldSystemFontOfSize(17),
                       Color::black()));
  const Color grey{0.45, 0.45, 0.45, 1};
  addSubview(makeLabel(Rect::make(2 * margin, 208, lineWidth, 20), page_.typeDescription, textFont, grey));
  addSubview(makeLabel(Rect::make(2 * margin, 230, lineWidth, 20), page_.size, textFont, grey));
  openWithButton_ = make<Button>(Rect::make((width - 160) / 2, 270, 160, 44));
  openWithButton_->setTitle("Open with...", ControlState::Normal);
  // Holds the view weakly, since the view keeps the button among its subviews. A tap does nothing
  // once the view is gone or when no openWith was given.
  openWithButton_->addAction(ControlEvent::TouchUpInside, [weakSelf = weak_from_this()] {
    const auto self = std::static_pointer_cast<PreviewPageView>(weakSelf.lock());
    if (self && self->openWith_) self->openWith_();
  });
  addSubview(openWithButton_);
}

bool PreviewPageView::isNearVisibleArea(Rect frame) const {
  // Example: a view 800 tall at offset 1600 covers 800 to 3200, one screenful above what shows and
  // one below it. A frame from 3100 to 3600 counts, and a frame that only touches an end counts
  // too.
  const double screenful = bounds().height();
  const double top = contentOffset().y - screenful;
  const double bottom = contentOffset().y + 2 * screenful;
  return frame.origin.y + frame.height() >= top && frame.origin.y <= bottom;
}

void PreviewPageView::layoutSubviews() {
  ScrollView::layoutSubviews();
  // Also rebuilds on the first layout, because shownSize_ starts at -1 by -1.
  if (bounds().size != shownSize_) showPage();
  for (std::size_t index = 0; index < pageViews_.size(); ++index) {
    const auto& pageView = pageViews_[index];
    if (!isNearVisibleArea(pageView->frame())) {
      // Far pages give up their images, so memory stays near a few screenfuls' worth.
      pageView->setImage(nullptr);
      continue;
    }
    // A page already drawn is not drawn again.
    if (pageView->image()) continue;
    const Size size = page_.document->pageSizes()[index];
    if (size.width <= 0) continue;
    // The scale is the view's width over the page's, e.g. 374 / 612 ≈ 0.61. When rendering gives
    // nothing, the page stays blank and is tried again on a later layout.
    if (auto drawn = page_.document->renderPage(index, pageView->frame().width() / size.width)) {
      pageView->setImage(Image::imageWithBitmap(std::make_shared<const Bitmap>(std::move(*drawn))));
    }
  }
  for (std::size_t index = 0; index < textLabels_.size(); ++index) {
    // Runs on every layout: it empties far labels and refills near ones from textPieces_ at the
    // same index.
    textLabels_[index]->setText(isNearVisibleArea(textLabels_[index]->frame()) ? textPieces_[index] : std::string());
  }
}

}  // namespace platform::kits
