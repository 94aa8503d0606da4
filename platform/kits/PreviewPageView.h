#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/kits/PreviewPage.h"
#include "platform/ui/ScrollView.h"

namespace platform {
class Button;
class ImageView;
class Label;
}  // namespace platform

namespace platform::kits {

// What the preview shows of one file, in its bounds: a document's pages one below the other
// across the width, text in lines across the width within a page's margins, a picture
// fitted whole, or for any
// other file its icon, name, kind and size with an "Open with..." button. Pages and pieces
// of text are drawn only while they are near what shows, so that a long document or a MiB
// of text costs what a screenful does. A media page shows nothing: the player screen covers
// it. Made with showing(); main thread only.
class PreviewPageView : public ScrollView {
 public:
  // Around and between a document's pages.
  static constexpr double margin = 8;
  // Around text, as on a printed page.
  static constexpr double textMargin = 20;

  // `openWith` runs when the file page's button is tapped.
  [[nodiscard]] static std::shared_ptr<PreviewPageView> showing(PreviewPage page, Rect frame,
                                                                std::function<void()> openWith);

  PreviewPageView(MakeKey key, Rect frame, PreviewPage page);

  [[nodiscard]] const PreviewPage& page() const { return page_; }
  // Document: one per page, top to bottom; a page away from what shows has no image.
  [[nodiscard]] const std::vector<std::shared_ptr<ImageView>>& pageViews() const { return pageViews_; }
  // Text: one per piece of the text, top to bottom; a piece away from what shows is empty.
  [[nodiscard]] const std::vector<std::shared_ptr<Label>>& textLabels() const { return textLabels_; }
  // Picture.
  [[nodiscard]] const std::shared_ptr<ImageView>& pictureView() const { return pictureView_; }
  // File.
  [[nodiscard]] const std::shared_ptr<Button>& openWithButton() const { return openWithButton_; }

  // Lays the page out again in a new size; draws what has come near the visible area,
  // and lets go of what is far from it.
  void layoutSubviews() override;

 private:
  void showPage();
  void showDocument();
  void showText();
  void showPicture();
  void showFile();
  // Whether `frame` (content coordinates) lies within a screenful of what shows.
  [[nodiscard]] bool isNearVisibleArea(Rect frame) const;

  PreviewPage page_;
  std::function<void()> openWith_;
  // The size the page was laid out in; none before the first layout.
  Size shownSize_{-1, -1};
  std::vector<std::shared_ptr<ImageView>> pageViews_;
  std::vector<std::shared_ptr<Label>> textLabels_;
  std::vector<std::string> textPieces_;
  std::shared_ptr<ImageView> pictureView_;
  std::shared_ptr<Button> openWithButton_;
};

}  // namespace platform::kits
