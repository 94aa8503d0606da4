/*
 * Previews the files a data source lists, one at a time. showCurrentItem turns the current item's
 * file URL into a PreviewPage through pageForFile, which picks a kind from the MIME type: PDF
 * document, text, picture, audio or video media, or otherwise the default. It then rebuilds the
 * page view and, for media, adds a player view over it. A toolbar with previous and next buttons
 * and an "n of m" label shows only for two or more items. contentArea, the space between the
 * navigation bar and the toolbar when shown, sizes both the page and the player. A media item
 * whose player reports failure falls back to the file page.
 */
#include "platform/kits/PreviewController.h"

#include <gio/gio.h>

#include <fstream>
#include <iterator>

#include "platform/base/Log.h"
#include "platform/base/Path.h"
#include "platform/kits/BlockAlerts.h"
#include "platform/kits/PdfDocument.h"
#include "platform/kits/PreviewPageView.h"
#include "platform/media/Bitmap.h"
#include "platform/media/IconBundle.h"
#include "platform/media/Player.h"
#include "platform/media/PlayerItem.h"
#include "platform/media/PlayerViewController.h"
#include "platform/runtime/DispatchQueue.h"
#include "platform/runtime/ThreadRules.h"
#include "platform/storage/ByteCountFormatter.h"
#include "platform/storage/FileManager.h"
#include "platform/storage/MimeType.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/View.h"

namespace platform::kits {
namespace {

// The first MiB of the file, cut back to whole characters; none when that is not UTF-8.
std::optional<std::string> readText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  // Reads at most maximumTextBytes; gcount then trims the string to what was read, so a short file
  // comes back whole.
  std::string text(PreviewController::maximumTextBytes, '\0');
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(file.gcount()));
  const char* end = nullptr;
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), &end)) {
    // Only a character cut by the 1 MiB limit may be left out.
    const auto valid = static_cast<std::size_t>(end - text.data());
    // A file shorter than the limit was read whole, so its invalid bytes are real and the text is
    // refused. At the limit, a UTF-8 character has at most four bytes, so a character cut off
    // leaves at most three bytes past the last valid one, and only those are trimmed.
    if (text.size() < PreviewController::maximumTextBytes || text.size() - valid >= 4) return std::nullopt;
    text.resize(valid);
  }
  return text;
}

std::string typeDescription(const std::string& mimeType) {
  // GIO maps the MIME type to its content type to get a readable description; the raw MIME type is
  // the fallback when either step gives nothing.
  const std::unique_ptr<gchar, decltype(&g_free)> contentType(g_content_type_from_mime_type(mimeType.c_str()), g_free);
  if (!contentType) return mimeType;
  const std::unique_ptr<gchar, decltype(&g_free)> description(g_content_type_get_description(contentType.get()),
                                                              g_free);
  return description ? description.get() : mimeType;
}

// The type's own icon, else its generic type's, else the icon of a file of no known kind.
std::shared_ptr<Image> iconFor(const std::string& mimeType) {
  // A named icon whose image cannot be loaded falls through to the generic icon.
  if (const auto name = icons::iconFileName(mimeType)) {
    if (auto icon = Image::imageNamed(*name)) return icon;
  }
  const std::unique_ptr<gchar, decltype(&g_free)> contentType(g_content_type_from_mime_type(mimeType.c_str()), g_free);
  const std::unique_ptr<gchar, decltype(&g_free)> generic(
      contentType ? g_content_type_get_generic_icon_name(contentType.get()) : nullptr, g_free);
  if (generic) {
    if (auto icon = icons::bundleIconNamed(std::string(generic.get()) + ".png")) return icon;
  }
  return icons::bundleIconNamed("generic.png");
}

bool isTextType(const std::string& mimeType) {
  // RTF is labelled as text/rtf but holds markup, so it is not shown as plain text.
  return mimeType.starts_with("text/") && mimeType != "text/rtf";
}

}  // namespace

PreviewController::PreviewController(MakeKey key) : ViewController(key) {}

PreviewPage PreviewController::pageForFile(const std::string& path) {
  PreviewPage page;
  // The type comes from the file name alone, not from the contents.
  const std::string mimeType = files::mimeTypeForFileName(path::lastPathComponent(path));
  page.name = path::lastPathComponent(path);
  page.typeDescription = typeDescription(mimeType);
  page.icon = iconFor(mimeType);
  const auto attributes = files::attributesOfItemAtPath(path);
  // A file whose attributes cannot be read is shown as zero bytes.
  page.size = ByteCountFormatter::stringFromByteCount(attributes ? attributes->size : 0);
  // Each typed branch returns the page even when opening or decoding fails, leaving kind at
  // PreviewPage's default.
  if (mimeType == "application/pdf") {
    if (auto document = PdfDocument::open(path)) {
      page.kind = PreviewPage::Kind::Document;
      page.pageCount = document->pageCount();
      page.document = std::move(document);
    }
    return page;
  }
  if (isTextType(mimeType)) {
    if (auto text = readText(path)) {
      page.kind = PreviewPage::Kind::Text;
      page.text = std::move(*text);
    }
    return page;
  }
  if (mimeType.starts_with("image/")) {
    if (auto picture = decodeImageAtPath(path)) {
      page.kind = PreviewPage::Kind::Picture;
      page.picture = std::make_shared<const Bitmap>(std::move(*picture));
    }
    return page;
  }
  // Media is chosen by type alone; whether it actually plays is learnt later from the player.
  if (mimeType.starts_with("audio/") || mimeType.starts_with("video/")) page.kind = PreviewPage::Kind::Media;
  return page;
}

void PreviewController::setDataSource(std::weak_ptr<PreviewControllerDataSource> dataSource) {
  requireMainThread();
  dataSource_ = std::move(dataSource);
}

void PreviewController::reloadData() {
  requireMainThread();
  const auto dataSource = dataSource_.lock();
  count_ = dataSource ? dataSource->numberOfPreviewItemsInPreviewController(*this) : 0;
  // If the list has shrunk below the current index, it starts over at the first item.
  if (currentIndex_ >= count_) currentIndex_ = 0;
  showCurrentItem();
}

void PreviewController::setCurrentPreviewItemIndex(std::size_t index) {
  requireMainThread();
  // Out-of-range indices are ignored, which also stops showNextItem at the last item.
  if (index >= count_) return;
  currentIndex_ = index;
  showCurrentItem();
}

void PreviewController::showNextItem() { setCurrentPreviewItemIndex(currentIndex_ + 1); }

void PreviewController::showPreviousItem() {
  // The guard keeps the unsigned index from wrapping below zero.
  if (currentIndex_ > 0) setCurrentPreviewItemIndex(currentIndex_ - 1);
}

void PreviewController::showCurrentItem() {
  const auto dataSource = dataSource_.lock();
  // With no data source or no items there is no current item, and the page is cleared.
  currentItem_ = dataSource && count_ > 0 ? dataSource->previewItemAtIndex(*this, currentIndex_) : nullptr;
  const auto url = currentItem_ ? currentItem_->previewItemURL() : std::nullopt;
  // The place in the list is updated before the page is built, so contentArea sees the toolbar's
  // new visibility.
  showPlaceInList();
  if (!url || !url->isFileURL()) {
    removePlayer();
    page_.reset();
    showPageView();
    setTitle(std::nullopt);
    return;
  }
  page_ = pageForFile(url->path());
  // The old player goes whatever the new kind is, which also cancels its status observation.
  removePlayer();
  showPageView();
  if (page_->kind == PreviewPage::Kind::Media) showPlayer(*url);
  const auto title = currentItem_->previewItemTitle();
  // A missing or empty title falls back to the file name.
  setTitle(title && !title->empty() ? *title : page_->name);
}

void PreviewController::showPlaceInList() {
  const auto shown = view();
  // toolbar_, placeLabel_ and the step buttons are made in viewDidLoad and used here without
  // checks, so the view must have loaded first. A single item hides the toolbar, and contentArea
  // then reaches the bottom.
  const bool inList = count_ > 1;
  toolbar_->setHidden(!inList);
  if (inList) {
    placeLabel_->setText(std::to_string(currentIndex_ + 1) + " of " + std::to_string(count_));
    previousButton_->setEnabled(currentIndex_ > 0);
    nextButton_->setEnabled(currentIndex_ + 1 < count_);
  }
  // Asks for layout again so the frames follow the toolbar's change.
  shown->setNeedsLayout();
}

Rect PreviewController::contentArea() {
  const Rect bounds = view()->bounds();
  const double top = navigationBar_->frame().origin.y + navigationBar_->frame().height();
  // The bottom stops above the toolbar only while it shows; the height is floored at zero when the
  // bars overlap.
  const double bottom = toolbar_->isHidden() ? bounds.height() : bounds.height() - NavigationController::toolbarHeight;
  return Rect::make(0, top, bounds.width(), std::max(0.0, bottom - top));
}

void PreviewController::showPageView() {
  if (pageView_) pageView_->removeFromSuperview();
  pageView_.reset();
  if (!page_) return;
  // The page view is rebuilt for each item; its callback opens the same menu as the Action button.
  pageView_ = PreviewPageView::showing(*page_, contentArea(), [weakSelf = weak_from_this()] {
    if (const auto self = std::static_pointer_cast<PreviewController>(weakSelf.lock())) self->showOpenWithMenu();
  });
  // Below the player screen of a media page.
  view()->insertSubviewAtIndex(pageView_, 0);
}

void PreviewController::showPlayer(const URL& url) {
  auto player = make<Player>();
  player->replaceCurrentItemWithPlayerItem(PlayerItem::make(url));
  // The status arrives as an integer in the change, and only Failed acts.
  playerItemStatus_ = player->observeValueForKeyPath(
      "currentItem.status", [weakSelf = weak_from_this()](const KeyValueChange& change) {
        const auto self = std::static_pointer_cast<PreviewController>(weakSelf.lock());
        const auto status = change.newValue ? change.newValue->asInteger() : std::nullopt;
        if (!self || status != static_cast<std::int64_t>(PlayerItemStatus::Failed)) return;
        // Nothing here decodes it: the file page instead.
        DispatchQueue::main().async([weakSelf] {
          const auto preview = std::static_pointer_cast<PreviewController>(weakSelf.lock());
          if (!preview || !preview->page_ || preview->page_->kind != PreviewPage::Kind::Media) return;
          preview->removePlayer();
          // The kind changes in place, so showPageView rebuilds the same page as a plain file
          // page.
          preview->page_->kind = PreviewPage::Kind::File;
          preview->showPageView();
        });
      });
  playerViewController_ = make<PlayerViewController>(std::move(player));
  addChildViewController(playerViewController_);
  const auto playerView = playerViewController_->view();
  // Added after the page view, the player view sits on top of it and takes the same content area.
  playerView->setFrame(contentArea());
  view()->addSubview(playerView);
}

void PreviewController::removePlayer() {
  // The status observation is cancelled first, even when there is no player, so no failure arrives
  // for a removed one.
  playerItemStatus_.cancel();
  if (!playerViewController_) return;
  playerViewController_->view()->removeFromSuperview();
  playerViewController_->removeFromParentViewController();
  playerViewController_.reset();
}

const std::shared_ptr<BarButtonItem>& PreviewController::actionButton() {
  if (!actionButton_) {
    actionButton_ = BarButtonItem::withSystemItem(BarButtonSystemItem::Action, [weakSelf = weak_from_this()] {
      if (const auto self = std::static_pointer_cast<PreviewController>(weakSelf.lock())) self->showOpenWithMenu();
    });
  }
  return actionButton_;
}

const std::shared_ptr<BarButtonItem>& PreviewController::doneButton() {
  if (!doneButton_) {
    doneButton_ = BarButtonItem::withSystemItem(BarButtonSystemItem::Done, [weakSelf = weak_from_this()] {
      if (const auto self = weakSelf.lock()) self->dismissViewControllerAnimated(true);
    });
  }
  return doneButton_;
}

void PreviewController::viewDidLoad() {
  ViewController::viewDidLoad();
  navigationItem()->setLeftBarButtonItem(doneButton());
  navigationItem()->setRightBarButtonItem(actionButton());
  navigationBar_ = make<NavigationBar>();
  // The controller keeps its own navigation bar, with its navigationItem's Done and Action buttons
  // as the top item.
  navigationBar_->setTopItem(navigationItem(), nullptr);
  view()->addSubview(navigationBar_);

  // step builds the action for either direction, and each action holds the controller weakly.
  const auto step = [weakSelf = weak_from_this()](bool forward) {
    return [weakSelf, forward] {
      const auto self = std::static_pointer_cast<PreviewController>(weakSelf.lock());
      if (!self) return;
      if (forward) {
        self->showNextItem();
      } else {
        self->showPreviousItem();
      }
    };
  };
  previousButton_ = BarButtonItem::withTitle("\u25C0", BarButtonItemStyle::Plain, step(false));
  previousButton_->setAccessibilityLabel("Previous");
  nextButton_ = BarButtonItem::withTitle("\u25B6", BarButtonItemStyle::Plain, step(true));
  nextButton_->setAccessibilityLabel("Next");
  placeLabel_ = make<Label>(Rect::make(0, 0, 100, NavigationController::toolbarHeight));
  placeLabel_->setFont(Font::systemFontOfSize(15));
  placeLabel_->setTextAlignment(TextAlignment::Center);
  toolbar_ = make<Toolbar>();
  toolbar_->setItems({previousButton_, BarButtonItem::withSystemItem(BarButtonSystemItem::FlexibleSpace),
                      BarButtonItem::withCustomView(placeLabel_),
                      BarButtonItem::withSystemItem(BarButtonSystemItem::FlexibleSpace), nextButton_},
                     false);
  // Hidden until showPlaceInList finds more than one item.
  toolbar_->setHidden(true);
  view()->addSubview(toolbar_);
}

void PreviewController::viewDidLayoutSubviews() {
  ViewController::viewDidLayoutSubviews();
  const Rect bounds = view()->bounds();
  // Below the status bar when the screen begins at the window's top, as a navigation
  // controller's bar rests.
  const bool underStatusBar = view()->convertPointToView(Point{}, nullptr).y <= 0;
  // The navigation bar moves down by statusBarHeight when the view starts at or above the window's
  // top; the toolbar is framed at the bottom even while hidden.
  navigationBar_->setFrame(Rect::make(0, underStatusBar ? statusBarHeight : 0, bounds.width(),
                                      NavigationController::navigationBarHeight));
  toolbar_->setFrame(Rect::make(0, bounds.height() - NavigationController::toolbarHeight, bounds.width(),
                                NavigationController::toolbarHeight));
  // Page and player follow the content area worked out from the bars just framed, so the bars must
  // be placed first.
  const Rect content = contentArea();
  if (pageView_) pageView_->setFrame(content);
  if (playerViewController_) playerViewController_->view()->setFrame(content);
}

void PreviewController::showOpenWithMenu() {
  const auto url = currentItem_ ? currentItem_->previewItemURL() : std::nullopt;
  if (!url || !url->isFileURL()) return;
  // Held in openWithController_ so it outlives this call; each call replaces the previous one.
  openWithController_ = DocumentInteractionController::interactionControllerWithURL(*url);
  if (!openWithController_) return;
  // dynamic_pointer_cast gives null unless this controller is also a
  // DocumentInteractionControllerDelegate.
  openWithController_->setDelegate(std::dynamic_pointer_cast<DocumentInteractionControllerDelegate>(shared_from_this()));
  (void)openWithController_->presentOptionsMenuFromRect(view()->frame(), view(), true);
}

std::shared_ptr<ViewController> PreviewController::viewControllerForPreview(DocumentInteractionController& /*controller*/) {
  // The interaction controller presents from this controller.
  return shared_from_this();
}

}  // namespace platform::kits
