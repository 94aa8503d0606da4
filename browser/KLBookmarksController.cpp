/*
 * Runs the bookmarks list. bookmarks_ is fetched again from the default object store on load,
 * after each add and after each delete, and the table reads its rows from that vector. Rows come
 * from storeBookmark, through the header's button or the add alert, and leave through swipe
 * deletion, each change in its own write transaction. Selecting a row, or Open in the accessory
 * sheet, ends in openURLString, which hands the parsed address to the weakly held delegate. Row
 * icons load through the shared favicon fetcher and land only on a cell still showing the bookmark
 * that asked.
 */
#include "browser/KLBookmarksController.h"

#include "browser/KLBookmarkCell.h"
#include "media/KLWeakAction.h"
#include "platform/base/Log.h"
#include "platform/base/UUID.h"
#include "platform/kits/BlockAlerts.h"
#include "platform/kits/ChangeLogger.h"
#include "platform/kits/FaviconFetcher.h"
#include "platform/store/ObjectStore.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"

namespace {

using platform::Rect;

// Reuse identifier for KLBookmarkCell; cells made here carry it, so dequeue can find them.
constexpr const char* cellIdentifier = "KLBookmarkCell";
// Header title color; the address below it uses lightGray and the row subtitles use gray.
constexpr platform::Color darkGray{1.0 / 3, 1.0 / 3, 1.0 / 3, 1};
constexpr platform::Color lightGray{2.0 / 3, 2.0 / 3, 2.0 / 3, 1};
constexpr platform::Color gray{0.5, 0.5, 0.5, 1};
// Color of the header's bottom line.
constexpr platform::Color separatorColor{199.0 / 255, 200.0 / 255, 204.0 / 255, 1};

// Builds a centered header label in the system font, with the given size and color.
std::shared_ptr<platform::Label> headerLabel(Rect frame, const std::string& text, double fontSize,
                                             platform::Color color) {
  auto label = platform::make<platform::Label>(frame);
  label->setFont(platform::Font::systemFontOfSize(fontSize));
  label->setTextColor(color);
  label->setTextAlignment(platform::TextAlignment::Center);
  label->setText(text);
  return label;
}

// One bookmark per write transaction, as every record is written.
void storeBookmark(const std::string& title, const std::string& url) {
  // Each call makes a fresh random key, so storing the same title and address twice gives two
  // bookmarks.
  auto bookmark = std::make_shared<KLBookmark>();
  bookmark->setUniqueKey(platform::UUID().UUIDString());
  bookmark->setTitle(title);
  bookmark->setUrl(url);
  const auto store = platform::ObjectStore::defaultStore();
  // A missing store or a failed write only logs; the caller goes on and reloads whatever the store
  // holds.
  if (!store || !store->write([&] { (void)platform::changelogger::addObject(*store, bookmark); })) {
    platform::log("could not store the bookmark %s", title.c_str());
  }
}

}  // namespace

// The page's title and address are kept for the header; the delegate stays weak, so this screen
// never keeps it alive.
KLBookmarksController::KLBookmarksController(platform::MakeKey key, std::optional<std::string> url,
                                             std::optional<std::string> title,
                                             std::weak_ptr<KLBookmarksControllerDelegate> delegate)
    : TableViewController(key, platform::TableViewStyle::Plain),
      delegate_(std::move(delegate)),
      urlTitle_(std::move(title)),
      url_(std::move(url)) {}

void KLBookmarksController::viewDidLoad() {
  TableViewController::viewDidLoad();
  setTitle("Bookmarks");
  navigationItem()->setLeftBarButtonItem(platform::BarButtonItem::withTitle(
      "Dismiss", platform::BarButtonItemStyle::Plain,
      weakAction<KLBookmarksController>(*this, &KLBookmarksController::cancelButtonTapped)));
  navigationItem()->setRightBarButtonItem(platform::BarButtonItem::withSystemItem(
      platform::BarButtonSystemItem::Add,
      weakAction<KLBookmarksController>(*this, &KLBookmarksController::addButtonTapped)));
  updateHeaderView();
  reloadData();
}

void KLBookmarksController::viewDidLayoutSubviews() {
  TableViewController::viewDidLayoutSubviews();
  tableView()->setSeparatorInset({});
}

bool KLBookmarksController::currentURLAvailable() const {
  // The address and its title must both be present and non-empty; adding the page resets the
  // title, so this stays false for the rest of the opening.
  return url_ && !url_->empty() && urlTitle_ && !urlTitle_->empty();
}

void KLBookmarksController::updateHeaderView() {
  if (!currentURLAvailable()) {
    tableView()->setTableHeaderView(nullptr);
    return;
  }
  // Built once and reused; its width comes from the view's bounds at that first call and is not
  // recomputed.
  if (!headerView_) buildHeaderView();
  tableView()->setTableHeaderView(headerView_);
}

void KLBookmarksController::buildHeaderView() {
  const double width = view()->bounds().width();
  // 80 high: the button spans y 40–75, the title label y 5–25, the address y 26–46, and a 0.5 line
  // runs along the bottom at 79.5.
  headerView_ = platform::make<platform::View>(Rect::make(0, 0, width, 80));
  auto add = platform::make<platform::Button>(Rect::make(0, 40, width, 35));
  add->setTitle("+ Add to bookmarks", platform::ControlState::Normal);
  add->titleLabel()->setFont(platform::Font::systemFontOfSize(15));
  // The title is 15-point, with one run in bold 23-point.
  add->titleLabel()->setFontRuns({platform::FontRun{1, platform::Font::boldSystemFontOfSize(23)}});
  add->addAction(platform::ControlEvent::TouchUpInside,
                 weakAction<KLBookmarksController>(*this, &KLBookmarksController::addCurrectURLToBookmark));
  headerView_->addSubview(add);
  // Labels are inset 7.5 on each side: on a 375-wide view they span 7.5 to 367.5, so 360 wide.
  headerView_->addSubview(headerLabel(Rect::make(7.5, 5, width - 15, 20), urlTitle_.value_or(""), 15, darkGray));
  auto address = headerLabel(Rect::make(7.5, 26, width - 15, 20), url_.value_or(""), 13, lightGray);
  // A long address loses its middle, so its start and end stay visible.
  address->setLineBreakMode(platform::LineBreakMode::TruncatingMiddle);
  headerView_->addSubview(address);
  auto separator = platform::make<platform::View>(Rect::make(0, 80 - 0.5, width, 0.5));
  separator->setBackgroundColor(separatorColor);
  headerView_->addSubview(separator);
}

void KLBookmarksController::addCurrectURLToBookmark() {
  // Nothing is stored once the page has been added, or when it was never given.
  if (!currentURLAvailable()) return;
  storeBookmark(*urlTitle_, *url_);
  // Clearing the title, not the address, is what makes currentURLAvailable false, so the header
  // goes and the page cannot be added twice.
  urlTitle_.reset();
  updateHeaderView();
  reloadData();
}

void KLBookmarksController::addButtonTapped() {
  namespace alerts = platform::blockalerts;
  alerts::showLoginAndPasswordAlert(
      *this,
      {.title = "Add new bookmark",
       .message = "Enter bookmark title and url",
       .cancelButtonTitle = "Cancel",
       .otherButtonTitles = {"Add"}},
      [](platform::TextField& field, std::size_t index) { field.setPlaceholder(index == 0 ? "Title" : "URL"); },
      [](platform::AlertController& alert) {
        const auto& fields = alert.textFields();
        // True only when both the title (field 0) and the URL (field 1) have text.
        return !fields.at(1)->text().empty() && !fields.at(0)->text().empty();
      },
      [weak = std::weak_ptr(std::static_pointer_cast<KLBookmarksController>(shared_from_this()))](
          platform::AlertController& alert, std::size_t buttonIndex) {
        // Only Add stores; Cancel or any other index leaves the store untouched.
        if (buttonIndex != alerts::firstOtherButtonIndex) return;
        // The bookmark is stored even if the controller has gone; only the reload needs it.
        storeBookmark(alert.textFields().at(0)->text(), alert.textFields().at(1)->text());
        if (const auto self = weak.lock()) self->reloadData();
      });
}

void KLBookmarksController::cancelButtonTapped() { dismissViewControllerAnimated(true); }

void KLBookmarksController::reloadData() {
  const auto store = platform::ObjectStore::defaultStore();
  // With no store the list is empty instead of failing, and the table shows no rows.
  bookmarks_ = store ? store->objects<KLBookmark>() : std::vector<std::shared_ptr<KLBookmark>>{};
  tableView()->reloadData();
}

std::size_t KLBookmarksController::numberOfRowsInSection(platform::TableView& /*tableView*/, std::size_t /*section*/) {
  return bookmarks_.size();
}

std::shared_ptr<platform::TableViewCell> KLBookmarksController::cellForRowAtIndexPath(
    platform::TableView& tableView, const platform::IndexPath& indexPath) {
  // A dequeued cell of another class casts to null, and a new KLBookmarkCell is made.
  auto cell = std::dynamic_pointer_cast<KLBookmarkCell>(tableView.dequeueReusableCellWithIdentifier(cellIdentifier));
  if (!cell) {
    // Styling that never changes per row is set only on a new cell; reused cells keep it.
    cell = platform::make<KLBookmarkCell>(cellIdentifier);
    cell->textLabel()->setLineBreakMode(platform::LineBreakMode::TruncatingTail);
    cell->detailTextLabel()->setLineBreakMode(platform::LineBreakMode::TruncatingMiddle);
    cell->detailTextLabel()->setTextColor(gray);
    cell->setAccessoryType(platform::TableViewCellAccessoryType::DetailButton);
  }
  const auto& bookmark = *bookmarks_.at(indexPath.row);
  // Recorded before the icon request, so the callback below can compare keys.
  cell->setBookmarkKey(bookmark.uniqueKey());
  cell->textLabel()->setText(bookmark.title());
  cell->textLabel()->setFont(platform::Font::systemFontOfSize(13.5));
  cell->detailTextLabel()->setText(bookmark.url());
  cell->detailTextLabel()->setFont(platform::Font::systemFontOfSize(11.5));
  cell->imageView()->layer()->setCornerRadius(2);
  // The generic icon is set first, so a reused cell drops the last row's icon.
  cell->imageView()->setImage(platform::Image::imageNamed("BrowserIcon"));
  // The icon comes later for the bookmark that asked; a cell reused meanwhile for another
  // row keeps that row's own.
  cell->imageView()->setImage(platform::FaviconFetcher::sharedInstance().imageForURL(
      platform::URL::fromString(bookmark.url()),
      [weakTable = std::weak_ptr(tableView.shared_from_this()), weakCell = std::weak_ptr(cell),
       key = bookmark.uniqueKey()](const std::shared_ptr<platform::Image>& icon) {
        // If the table or the cell has already been released, the icon has nowhere to go and is
        // dropped.
        const auto table = weakTable.lock();
        const auto shown = weakCell.lock();
        if (table && shown && shown->bookmarkKey() == key) shown->imageView()->setImage(icon);
      }));
  return cell;
}

std::optional<double> KLBookmarksController::heightForRowAtIndexPath(platform::TableView& /*tableView*/,
                                                                     const platform::IndexPath& /*indexPath*/) {
  // Every row is 35 points high, whatever the bookmark.
  return 35;
}

bool KLBookmarksController::canEditRowAtIndexPath(platform::TableView& /*tableView*/,
                                                  const platform::IndexPath& /*indexPath*/) {
  // Every row may be deleted by a swipe.
  return true;
}

void KLBookmarksController::commitEditingStyle(platform::TableView& tableView,
                                               platform::TableViewCellEditingStyle editingStyle,
                                               const platform::IndexPath& indexPath) {
  // Only deletion is handled, and a row past the list's end does nothing.
  if (editingStyle != platform::TableViewCellEditingStyle::Delete || indexPath.row >= bookmarks_.size()) return;
  const auto store = platform::ObjectStore::defaultStore();
  // The shared pointer is copied out, so the bookmark stays valid for the log line after the
  // write.
  const auto bookmark = bookmarks_[indexPath.row];
  if (!store || !store->write([&] { platform::changelogger::deleteObject(*store, *bookmark); })) {
    platform::log("could not delete the bookmark %s", bookmark->title().c_str());
  }
  // The list is fetched again before the row is removed, so the table's row count then comes from
  // the store's current list.
  bookmarks_ = store ? store->objects<KLBookmark>() : std::vector<std::shared_ptr<KLBookmark>>{};
  tableView.deleteRowsAtIndexPaths({indexPath}, platform::TableViewRowAnimation::Fade);
}

void KLBookmarksController::accessoryButtonTappedForRowWithIndexPath(platform::TableView& tableView,
                                                                     const platform::IndexPath& indexPath) {
  // A row past the list's end opens no sheet.
  if (indexPath.row >= bookmarks_.size()) return;
  namespace alerts = platform::blockalerts;
  const Rect cellFrame = tableView.rectForRowAtIndexPath(indexPath);
  alerts::showActionSheet(
      *this, {.cancelButtonTitle = "Cancel", .otherButtonTitles = {"Copy", "Open"}},
      [&](platform::PopoverPresentationController& popover) {
        popover.setSourceView(view());
        popover.setSourceRect(cellFrame);
      },
      [weak = std::weak_ptr(std::static_pointer_cast<KLBookmarksController>(shared_from_this())),
       url = bookmarks_[indexPath.row]->url()](platform::AlertController&, std::size_t buttonIndex) {
        // firstOtherButtonIndex is Copy and the next index is Open; Copy works even after the
        // controller is gone, but Open needs it.
        if (buttonIndex == alerts::firstOtherButtonIndex) {
          platform::Pasteboard::generalPasteboard()->setString(url);
        } else if (const auto self = weak.lock(); self && buttonIndex == alerts::firstOtherButtonIndex + 1) {
          self->openURLString(url);
        }
      });
}

void KLBookmarksController::didSelectRowAtIndexPath(platform::TableView& tableView,
                                                    const platform::IndexPath& indexPath) {
  // Deselected at once, without animation, so no row stays highlighted.
  tableView.deselectRowAtIndexPath(indexPath, false);
  // Rows past the list's end are ignored.
  if (indexPath.row < bookmarks_.size()) openURLString(bookmarks_[indexPath.row]->url());
}

void KLBookmarksController::openURLString(const std::string& url) {
  // If the delegate has been released, nothing happens.
  if (const auto delegate = delegate_.lock()) delegate->didSelectBookmarkedURL(*this, platform::URL::fromString(url));
}
