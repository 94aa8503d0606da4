#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/URL.h"
#include "platform/kits/DocumentInteractionController.h"
#include "platform/kits/PreviewPage.h"
#include "platform/runtime/Subscription.h"
#include "platform/ui/ViewController.h"

namespace platform {
class BarButtonItem;
class Image;
class Label;
class NavigationBar;
class PlayerViewController;
class Toolbar;
}

namespace platform::kits {

class PreviewController;
class PreviewPageView;

// A file the preview shows, with an optional title (the file's name is shown without one).
class PreviewItem {
 public:
  virtual ~PreviewItem() = default;
  [[nodiscard]] virtual std::optional<URL> previewItemURL() const = 0;
  [[nodiscard]] virtual std::optional<std::string> previewItemTitle() const { return std::nullopt; }
};

class PreviewControllerDataSource {
 public:
  virtual ~PreviewControllerDataSource() = default;
  [[nodiscard]] virtual std::size_t numberOfPreviewItemsInPreviewController(PreviewController& controller) = 0;
  [[nodiscard]] virtual std::shared_ptr<PreviewItem> previewItemAtIndex(PreviewController& controller,
                                                                        std::size_t index) = 0;
};

// A modal screen that previews a list of files one at a time, asked of a weak data source.
// It shows its own navigation bar below the status bar: Done at the left (which dismisses
// it), the current file's title, and at the right an action button offering the file to
// another application ("Open with..."). For a list of more than one file a toolbar along
// the bottom steps to the previous and next file between them, with the place in the list
// ("2 of 5"). PDF documents show their pages, text files their text, pictures the picture,
// audio and video files play, each in the area between the bars; anything it cannot show
// (word-processor, spreadsheet and presentation files, RTF, EPUB, encrypted or damaged PDF
// documents, media that cannot be decoded) gets a page with the file's name, kind and size.
// Made with make<PreviewController-kind>(); main thread only.
class PreviewController : public ViewController, public DocumentInteractionControllerDelegate {
 public:
  static constexpr std::size_t maximumTextBytes = 1 << 20;

  explicit PreviewController(MakeKey key);

  [[nodiscard]] std::weak_ptr<PreviewControllerDataSource> dataSource() const { return dataSource_; }
  void setDataSource(std::weak_ptr<PreviewControllerDataSource> dataSource);
  // Asks the data source again and shows the current item (the first, when the list shrank).
  void reloadData();

  [[nodiscard]] std::size_t numberOfItems() const { return count_; }
  [[nodiscard]] std::size_t currentPreviewItemIndex() const { return currentIndex_; }
  // Ignored past the last item.
  void setCurrentPreviewItemIndex(std::size_t index);
  [[nodiscard]] std::shared_ptr<PreviewItem> currentPreviewItem() const { return currentItem_; }
  // What shows for the current item; none before any item does. A media file that turns out
  // not to play becomes a File page.
  [[nodiscard]] const std::optional<PreviewPage>& currentPage() const { return page_; }
  // The view that draws the current page, between the bars; null before any item shows.
  [[nodiscard]] const std::shared_ptr<PreviewPageView>& pageView() const { return pageView_; }
  // The player screen of a Media page, a child of this one; null for other pages.
  [[nodiscard]] const std::shared_ptr<PlayerViewController>& playerViewController() const {
    return playerViewController_;
  }
  // Each does nothing at its end of the list.
  void showNextItem();
  void showPreviousItem();

  // The right item: "Open with..." for the current file. The left item, Done, dismisses.
  [[nodiscard]] const std::shared_ptr<BarButtonItem>& actionButton();
  [[nodiscard]] const std::shared_ptr<BarButtonItem>& doneButton();
  // The bar that shows them, with the title; made with the view.
  [[nodiscard]] const std::shared_ptr<NavigationBar>& navigationBar() const { return navigationBar_; }
  // The toolbar's items, shown only for more than one file; made with the view.
  [[nodiscard]] const std::shared_ptr<BarButtonItem>& previousButton() const { return previousButton_; }
  [[nodiscard]] const std::shared_ptr<BarButtonItem>& nextButton() const { return nextButton_; }
  // "2 of 5": the current file's place in the list.
  [[nodiscard]] const std::shared_ptr<Label>& placeLabel() const { return placeLabel_; }
  [[nodiscard]] const std::shared_ptr<Toolbar>& toolbar() const { return toolbar_; }

  // What the preview would show of the file at `path`; never fails (the File page).
  [[nodiscard]] static PreviewPage pageForFile(const std::string& path);

  void viewDidLoad() override;
  // Places the bars and, between them, the page and the player.
  void viewDidLayoutSubviews() override;
  std::shared_ptr<ViewController> viewControllerForPreview(DocumentInteractionController& controller) override;

 private:
  void showCurrentItem();
  // The toolbar for a list of more than one file, with the current place; hidden otherwise.
  void showPlaceInList();
  // The area between the bars, in the view's coordinates.
  [[nodiscard]] Rect contentArea();
  // Draws page_ in place of what the page view showed; removes the page view without a page.
  void showPageView();
  void showOpenWithMenu();
  void showPlayer(const URL& url);
  void removePlayer();

  std::weak_ptr<PreviewControllerDataSource> dataSource_;
  std::size_t count_ = 0;
  std::size_t currentIndex_ = 0;
  std::shared_ptr<PreviewItem> currentItem_;
  std::optional<PreviewPage> page_;
  std::shared_ptr<PreviewPageView> pageView_;
  std::shared_ptr<BarButtonItem> actionButton_;
  std::shared_ptr<BarButtonItem> doneButton_;
  std::shared_ptr<NavigationBar> navigationBar_;
  std::shared_ptr<Toolbar> toolbar_;
  std::shared_ptr<BarButtonItem> previousButton_;
  std::shared_ptr<BarButtonItem> nextButton_;
  std::shared_ptr<Label> placeLabel_;
  std::shared_ptr<DocumentInteractionController> openWithController_;
  std::shared_ptr<PlayerViewController> playerViewController_;
  Subscription playerItemStatus_;
};

}  // namespace platform::kits
