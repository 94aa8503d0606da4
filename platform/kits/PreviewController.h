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
class PlayerViewController;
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

// A modal screen that previews a list of files one at a time, asked of a weak data source:
// a title per file, moving to the next and previous file, and an action button offering the
// file to another application ("Open with..."). PDF documents show their pages, text files
// their text, pictures the picture, audio and video files play; anything it cannot show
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
  // The view that draws the current page, over the whole screen; null before any item shows.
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

  // What the preview would show of the file at `path`; never fails (the File page).
  [[nodiscard]] static PreviewPage pageForFile(const std::string& path);

  void viewDidLoad() override;
  std::shared_ptr<ViewController> viewControllerForPreview(DocumentInteractionController& controller) override;

 private:
  void showCurrentItem();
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
  std::shared_ptr<DocumentInteractionController> openWithController_;
  std::shared_ptr<PlayerViewController> playerViewController_;
  Subscription playerItemStatus_;
};

}  // namespace platform::kits
