/*
 * A table browser of the downloads folder that stays one screen and swaps its current folder
 * (dirPath_), keeping the folders above in directories_ for its back button. Each folder it
 * enters, lists or pastes from must be the root or lie under it, both as spelled and with its
 * links resolved. Listings feed the rows, and the footer shows their count with a folder size
 * computed off the main thread. Editing brings a toolbar for a new folder, deletion, sharing and a
 * clipboard of names kept on the pasteboard. As a folder picker it opens at the given folder and
 * hands the current one to a block on Select, and its search bar runs KLFileSearch over the
 * current folder, alone or with everything below it.
 */
#include "files/KLFilesViewController.h"

#include <filesystem>
#include <system_error>

#include "core/KLHelper.h"
#include "files/KLFileDetailViewController.h"
#include "files/KLFileManager.h"
#include "files/KLFileSearch.h"
#include "files/KLSearchResultsTableViewController.h"
#include "media/KLFileViewer.h"
#include "platform/base/Log.h"
#include "platform/base/Path.h"
#include "platform/kits/BlockAlerts.h"
#include "platform/runtime/DispatchQueue.h"
#include "platform/storage/FileManager.h"
#include "platform/storage/KeyedArchiver.h"
#include "platform/storage/KeyedUnarchiver.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/TextField.h"

namespace {

namespace path = platform::path;
namespace blockalerts = platform::blockalerts;
using platform::IndexPath;

// Shown as the title, and on the back button, for the downloads folder itself.
constexpr const char* rootTitle = "Files";
constexpr double rowHeight = 45;
constexpr double headerHeight = 20;
constexpr platform::Color headerGrey{0.97, 0.97, 0.97, 1};

// Whether `folder`, with every link on its way resolved, is `root` or lies inside it.
bool resolvesInside(const std::string& folder, const std::string& root) {
  // Both paths are resolved with canonical(), which fails for a path that does not exist; any
  // failure counts as outside.
  std::error_code failure;
  const auto resolvedRoot = std::filesystem::canonical(root, failure).string();
  if (failure) return false;
  const auto resolved = std::filesystem::canonical(folder, failure).string();
  // The added "/" keeps a sibling such as "/dl-old" from passing as inside "/dl".
  return !failure && (resolved == resolvedRoot || resolved.starts_with(resolvedRoot + "/"));
}

// Whether the browser may show `folder`: the downloads folder `root` or a folder below it,
// by its path and by where its links lead.
bool isBrowsableFolder(const std::string& folder, const std::string& root) {
  // The spelled test alone would pass "root/../elsewhere" or a link that leads out; the resolved
  // test catches both, and both must hold.
  return (folder == root || folder.starts_with(root + "/")) && resolvesInside(folder, root);
}

// The folder's entry names; none for a folder the browser may not show or cannot list.
std::vector<std::string> listing(const std::string& folder, const std::string& root) {
  if (!isBrowsableFolder(folder, root)) return {};
  // A folder that cannot be read lists as empty rather than failing.
  return platform::files::contentsOfDirectoryAtPath(folder).value_or(std::vector<std::string>{});
}

std::string replacingAll(std::string text, const std::string& found, const std::string& replacement) {
  // An empty `found` would match at the same place forever without moving on.
  if (found.empty()) return text;
  // The search resumes after the inserted text, so a replacement containing `found` is not
  // replaced again: "aXa" with "a" to "aa" gives "aaXaa".
  for (auto at = text.find(found); at != std::string::npos; at = text.find(found, at + replacement.size())) {
    text.replace(at, found.size(), replacement);
  }
  return text;
}

}  // namespace

std::shared_ptr<KLFilesViewController> KLFilesViewController::sharedInstance() {
  // Made on first use in Browse mode at the downloads folder and never destroyed.
  static auto* instance = new std::shared_ptr<KLFilesViewController>(
      platform::make<KLFilesViewController>(KLHelper::downloadsDirectory(), Type::Browse));
  return *instance;
}

KLFilesViewController::KLFilesViewController(platform::MakeKey key, const std::string& directory, Type type)
    : TableViewController(key, platform::TableViewStyle::Plain), type_(type), rootPath_(KLHelper::downloadsDirectory()) {
  // A folder outside the downloads folder falls back to the root.
  dirPath_ = isBrowsableFolder(directory, rootPath_) ? directory : rootPath_;
  dirName_ = path::lastPathComponent(dirPath_);
  dirContents_ = listing(dirPath_, rootPath_);
}

void KLFilesViewController::setDirectorySelectionBlock(std::function<void(const std::string&)> block) {
  directorySelectionBlock_ = std::move(block);
}

bool KLFilesViewController::isRoot(const std::string& folder) const { return folder == rootPath_; }

std::string KLFilesViewController::titleForFolder(const std::string& folder) const {
  return isRoot(folder) ? rootTitle : path::lastPathComponent(folder);
}

std::string KLFilesViewController::headerTitle() const {
  // Every occurrence of the root path is removed: root "/d" and folder "/d/music" give "/music",
  // and the root itself gives "" and then "/".
  std::string title = replacingAll(dirPath_, rootPath_, "");
  return title.starts_with("/") ? title : "/" + title;
}

std::function<void()> KLFilesViewController::weakAction(void (KLFilesViewController::*method)()) {
  // The controller is held weakly, so buttons and controls holding this action do not keep it
  // alive; once it is gone the call does nothing.
  return [weakSelf = weak_from_this(), method] {
    if (const auto self = std::static_pointer_cast<KLFilesViewController>(weakSelf.lock())) ((*self).*method)();
  };
}

const std::shared_ptr<platform::Button>& KLFilesViewController::backButton() {
  // Made once; later calls return the same button.
  if (backButton_) return backButton_;
  backButton_ = platform::make<platform::Button>(platform::Rect::make(0, 0, 100, 30));
  backButton_->titleLabel()->setFont(platform::Font::systemFontOfSize(14));
  backButton_->setBackgroundColor(platform::Color::clear());
  platform::Color tint = tableView()->tintColor();
  backButton_->setTitleColor(tint, platform::ControlState::Normal);
  // The highlighted title is the tint at 0.3 alpha.
  tint.alpha = 0.3;
  backButton_->setTitleColor(tint, platform::ControlState::Highlighted);
  backButton_->setAdjustsImageWhenHighlighted(false);
  if (const auto arrow = platform::Image::imageNamed("BackArrow")) {
    backButton_->setImage(arrow->imageWithRenderingMode(platform::Image::RenderingMode::AlwaysTemplate),
                          platform::ControlState::Normal);
  }
  // Untitled until a folder is entered; switchToNextDirectory, backButtonTapped and goToDirectory
  // set the title.
  backButton_->setTitle("", platform::ControlState::Normal);
  backButton_->setContentHorizontalAlignment(platform::ContentHorizontalAlignment::Left);
  backButton_->titleLabel()->setLineBreakMode(platform::LineBreakMode::TruncatingTail);
  backButton_->addAction(platform::ControlEvent::TouchUpInside, weakAction(&KLFilesViewController::backButtonTapped));
  return backButton_;
}

const std::shared_ptr<platform::Label>& KLFilesViewController::footerLabel() {
  if (footerLabel_) return footerLabel_;
  const auto table = tableView();
  // Made once, as wide as the table is now, and installed as the table's footer.
  footerLabel_ = platform::make<platform::Label>(platform::Rect::make(0, 0, table->bounds().width(), 35));
  footerLabel_->setTextAlignment(platform::TextAlignment::Center);
  footerLabel_->setTextColor(platform::Color{2.0 / 3, 2.0 / 3, 2.0 / 3, 1});
  footerLabel_->setFont(platform::Font::systemFontOfSize(15));
  table->setTableFooterView(footerLabel_);
  return footerLabel_;
}

void KLFilesViewController::viewDidLoad() {
  TableViewController::viewDidLoad();
  setTitle(titleForFolder(dirPath_));
  navigationItem()->setLeftBarButtonItem(platform::BarButtonItem::withCustomView(backButton()));
  // At the root there is nothing to go back to.
  backButton()->setHidden(isRoot(dirPath_));
  // A picker opened below the root builds the stack of folders above it, so Back can climb out.
  if (type_ == Type::FolderPicker && !isRoot(dirPath_)) goToDirectory(dirPath_);
  navigationItem()->setRightBarButtonItem(
      type_ == Type::FolderPicker
          ? platform::BarButtonItem::withTitle("Select", platform::BarButtonItemStyle::Done,
                                               weakAction(&KLFilesViewController::didTapSelectDirectory))
          : editButtonItem());

  // The toolbar stays hidden until setEditing shows it.
  setToolbarItems(barItems(), false);
  const auto table = tableView();
  // In editing, taps select several rows for the toolbar; selection that opens an entry is off
  // then.
  table->setAllowsMultipleSelectionDuringEditing(true);
  table->setAllowsSelectionDuringEditing(false);
  auto refresh = platform::make<platform::RefreshControl>();
  refresh->addAction(platform::ControlEvent::ValueChanged, weakAction(&KLFilesViewController::reloadFiles));
  setRefreshControl(std::move(refresh));
  updateFooter();
  // Calls shared_from_this(), so the controller must already be owned by a shared_ptr.
  setUpSearchBar();

  table->setContentInsetAdjustmentBehavior(platform::ScrollViewContentInsetAdjustmentBehavior::Never);
  // Room for the shared banner at the bottom.
  const double banner =
      platform::Device::currentDevice().userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad ? 90 : 50;
  // The top inset grows by the banner height plus 10 and the bottom inset becomes the banner
  // height: 90 on a pad, 50 otherwise.
  platform::EdgeInsets inset = table->contentInset();
  inset.top += banner + 10;
  inset.bottom = banner;
  table->setContentInset(inset);
}

void KLFilesViewController::viewWillAppear(bool animated) {
  TableViewController::viewWillAppear(animated);
  // Keeps the table header (the search field) scrolled out of view, however often the
  // screen appears.
  const auto table = tableView();
  const double header = table->tableHeaderView() ? table->tableHeaderView()->frame().height() : 0;
  // With a 56-point header and a 110-point top inset this is -54: an offset of -110 (header
  // showing) is moved to -54, where the header sits just above the visible rows.
  const double headerScrolledAway = header - table->adjustedContentInset().top;
  const platform::Point offset = table->contentOffset();
  if (offset.y < headerScrolledAway) table->setContentOffset({offset.x, headerScrolledAway});
}

void KLFilesViewController::viewDidAppear(bool animated) {
  TableViewController::viewDidAppear(animated);
  // Ads are placed on the navigation controller's view each time the screen appears;
  // viewWillDisappear stops their refreshing.
  if (const auto navigation = navigationController()) KLHelper::configureAds(navigation->view());
}

void KLFilesViewController::viewWillDisappear(bool animated) {
  TableViewController::viewWillDisappear(animated);
  KLHelper::sharedInstance().adView()->stopAutomaticallyRefreshingContents();
}

void KLFilesViewController::reloadFiles() {
  // The listing changes before reloadData so the row counts the table asks for match the new
  // contents.
  dirContents_ = listing(dirPath_, rootPath_);
  updateFooter();
  tableView()->reloadData();
  // Ends a pull-to-refresh spinner when this was started by one.
  if (const auto refresh = refreshControl()) refresh->endRefreshing();
}

void KLFilesViewController::updateFooter() {
  footerLabel()->setText("Loading...");
  // Sizes may come back in any order: only the latest update's may show, or the footer could
  // end with the size of a folder left meanwhile.
  const std::uint64_t update = ++footerUpdates_;
  platform::DispatchQueue::global().async([weakSelf = weak_from_this(), folder = dirPath_, update] {
    // The size is computed on a global queue and its text is handed back on the main queue.
    std::string size = KLFileManager::sharedInstance().folderSize(folder);
    platform::DispatchQueue::main().async([weakSelf, size = std::move(size), update] {
      const auto self = std::static_pointer_cast<KLFilesViewController>(weakSelf.lock());
      // Nothing happens when the controller is gone or a newer update is under way.
      if (!self || update != self->footerUpdates_) return;
      // Counted now: the folder may have been listed again while the size was computed.
      const std::size_t count = self->dirContents_.size();
      // Zero and one both read "File": 0 entries give "0 File, " and 3 give "3 Files, ", followed
      // by the size text.
      self->footerLabel()->setText(std::to_string(count) + (count <= 1 ? " File, " : " Files, ") + size);
    });
  });
}

void KLFilesViewController::switchToNextDirectory(const std::string& folder) {
  // Refused and logged, leaving the screen where it was.
  if (!isBrowsableFolder(folder, rootPath_)) {
    platform::log("files: not entering %s, which is not inside the downloads folder", folder.c_str());
    return;
  }
  // The folder being left is stacked so Back returns to it, and it titles the back button.
  directories_.push_back(dirPath_);
  backButton()->setHidden(false);
  backButton()->setTitle(titleForFolder(dirPath_), platform::ControlState::Normal);
  reloadWithDirectory(folder);
  animateTable(platform::TransitionSubtype::FromRight);
}

void KLFilesViewController::backButtonTapped() {
  // Nothing to go back to with an empty stack.
  if (directories_.empty()) return;
  const std::string folder = directories_.back();
  directories_.pop_back();
  // The button hides only when the folder returned to is the root.
  if (isRoot(folder)) backButton()->setHidden(true);
  // The title names the folder Back would now reach; an emptied stack gives "Files".
  backButton()->setTitle(directories_.empty() ? rootTitle : titleForFolder(directories_.back()),
                         platform::ControlState::Normal);
  reloadWithDirectory(folder);
  animateTable(platform::TransitionSubtype::FromLeft);
}

void KLFilesViewController::goToDirectory(const std::string& folder) {
  // Precondition: `folder` starts with the root and a "/"; for the root itself the substr() below
  // throws.
  directories_ = {rootPath_};
  const auto below = path::pathComponents(folder.substr(rootPath_.size() + 1));
  // Every component but the last is stacked: root "/d" and folder "/d/a/b/c" with components a, b,
  // c stack "/d", "/d/a" and "/d/a/b", and the button reads "b".
  for (std::size_t index = 0; index + 1 < below.size(); ++index) {
    directories_.push_back(path::appendingPathComponent(directories_.back(), below[index]));
  }
  backButton()->setHidden(false);
  backButton()->setTitle(titleForFolder(directories_.back()), platform::ControlState::Normal);
  reloadWithDirectory(folder);
}

// No browsability check here; callers check first, and listing() still shows nothing for a folder
// outside the root.
void KLFilesViewController::reloadWithDirectory(const std::string& folder) {
  dirPath_ = folder;
  dirName_ = path::lastPathComponent(folder);
  setTitle(titleForFolder(folder));
  reloadFiles();
}

void KLFilesViewController::animateTable(platform::TransitionSubtype direction) {
  // Entering a folder slides in from the right, going back from the left.
  tableView()->layer()->addAnimation(
      platform::Transition{
          .type = platform::TransitionType::Push,
          .subtype = direction,
          .duration = 0.4,
          .timingFunction = platform::MediaTimingFunction::EaseInEaseOut,
          .fillMode = platform::FillMode::Both,
      },
      reloadAnimationKey);
}

void KLFilesViewController::didTapSelectDirectory() {
  // Without a block the picker just closes.
  if (directorySelectionBlock_) directorySelectionBlock_(dirPath_);
  dismissViewControllerAnimated(true);
}

std::any KLFilesViewController::modelForIndexPath(const IndexPath& indexPath) {
  // An empty value for a row past the listing.
  if (indexPath.row >= dirContents_.size()) return {};
  return path::appendingPathComponent(dirPath_, dirContents_[indexPath.row]);
}

std::size_t KLFilesViewController::numberOfRowsInSection(platform::TableView& /*tableView*/,
                                                         std::size_t /*section*/) {
  return dirContents_.size();
}

std::shared_ptr<platform::TableViewCell> KLFilesViewController::cellForRowAtIndexPath(platform::TableView& tableView,
                                                                                     const IndexPath& indexPath) {
  auto cell = KLTableViewCell::cellForTableView<KLFileCell>(tableView, indexPath, this);
  // The cell's delegate is this controller, so accessory taps on it reach
  // accessoryButtonTappedForCell.
  if (cell) cell->setDelegate(std::static_pointer_cast<KLFilesViewController>(shared_from_this()));
  return cell;
}

bool KLFilesViewController::canEditRowAtIndexPath(platform::TableView& /*tableView*/,
                                                  const IndexPath& /*indexPath*/) {
  return true;
}

void KLFilesViewController::commitEditingStyle(platform::TableView& tableView,
                                               platform::TableViewCellEditingStyle editingStyle,
                                               const IndexPath& indexPath) {
  // Only deletes, and only for a row that still exists.
  if (editingStyle != platform::TableViewCellEditingStyle::Delete || indexPath.row >= dirContents_.size()) return;
  const bool removed =
      KLFileManager::sharedInstance().removeFile(path::appendingPathComponent(dirPath_, dirContents_[indexPath.row]));
  // The rows expected after a successful removal, compared against a fresh listing.
  auto withoutRow = dirContents_;
  withoutRow.erase(withoutRow.begin() + static_cast<std::ptrdiff_t>(indexPath.row));
  dirContents_ = listing(dirPath_, rootPath_);
  // Anything else (a failed removal, an entry come or gone meanwhile) could not match the
  // table's rows less one.
  if (removed && dirContents_ == withoutRow) {
    tableView.deleteRowsAtIndexPaths({indexPath}, platform::TableViewRowAnimation::Automatic);
  } else {
    tableView.reloadData();
  }
  // Count and size change with the removal, or with whatever else the fresh listing found.
  updateFooter();
}

std::optional<double> KLFilesViewController::heightForRowAtIndexPath(platform::TableView& /*tableView*/,
                                                                     const IndexPath& /*indexPath*/) {
  return rowHeight;
}

std::optional<double> KLFilesViewController::heightForHeaderInSection(platform::TableView& /*tableView*/,
                                                                      std::size_t /*section*/) {
  return headerHeight;
}

std::shared_ptr<platform::View> KLFilesViewController::viewForHeaderInSection(platform::TableView& tableView,
                                                                              std::size_t /*section*/) {
  // The current folder's path from the root, as headerTitle() gives it.
  return makeHeaderView(tableView.bounds().width(), headerTitle());
}

std::shared_ptr<platform::View> KLFilesViewController::makeHeaderView(double width, const std::string& title) {
  auto header = platform::make<platform::View>(platform::Rect::make(0, 0, width, headerHeight));
  header->setBackgroundColor(headerGrey);
  auto label = platform::make<platform::Label>(platform::Rect::make(5, 0, width, headerHeight));
  label->setFont(platform::Font::systemFontOfSize(14));
  label->setBackgroundColor(headerGrey);
  label->setTextColor(platform::Color{0.3, 0.3, 0.3, 1});
  // Cut at the start, so the deepest folder names of a long path stay visible.
  label->setLineBreakMode(platform::LineBreakMode::TruncatingHead);
  label->setText(title);
  header->addSubview(label);
  return header;
}

void KLFilesViewController::didSelectRowAtIndexPath(platform::TableView& tableView, const IndexPath& indexPath) {
  // While editing, a tap only selects for the toolbar; nothing opens.
  if (tableView.isEditing()) {
    updateEditingToolbar();
    return;
  }
  tableView.deselectRowAtIndexPath(indexPath, true);
  if (indexPath.row >= dirContents_.size()) return;
  const std::string entry = path::appendingPathComponent(dirPath_, dirContents_[indexPath.row]);
  // A folder is entered in place; any other entry offers its viewers, anchored to its cell.
  if (KLFileManager::sharedInstance().isDirectory(entry)) {
    switchToNextDirectory(entry);
    return;
  }
  if (const auto cell = tableView.cellForRowAtIndexPath(indexPath)) {
    KLFileViewer::sharedInstance().showAvailableViewersForFile(entry, *cell, *this);
  }
}

void KLFilesViewController::didDeselectRowAtIndexPath(platform::TableView& tableView,
                                                      const IndexPath& /*indexPath*/) {
  if (tableView.isEditing()) updateEditingToolbar();
}

void KLFilesViewController::accessoryButtonTappedForRowWithIndexPath(platform::TableView& tableView,
                                                                     const IndexPath& indexPath) {
  // Cells of any other class are ignored.
  if (const auto cell = std::dynamic_pointer_cast<KLFileCell>(tableView.cellForRowAtIndexPath(indexPath))) {
    accessoryButtonTappedForCell(*cell);
  }
}

void KLFilesViewController::accessoryButtonTappedForCell(KLFileCell& cell) {
  const auto indexPath = tableView()->indexPathForCell(cell);
  // A cell no longer in the table, or a row past the listing, does nothing.
  if (!indexPath || indexPath->row >= dirContents_.size()) return;
  auto details = platform::make<KLFileDetailViewController>(
      path::appendingPathComponent(dirPath_, dirContents_[indexPath->row]), dirName_);
  // After a rename in the details screen the folder is listed again, if this controller still
  // exists.
  details->setRenameBlock(weakAction(&KLFilesViewController::reloadFiles));
  presentViewController(platform::NavigationController::makeWithRootViewController(details), true);
}

// The editing toolbar and the clipboard.

const std::shared_ptr<platform::BarButtonItem>& KLFilesViewController::systemButton(
    std::shared_ptr<platform::BarButtonItem>& button, platform::BarButtonSystemItem item,
    void (KLFilesViewController::*action)()) {
  // Made once and kept in the member passed in, so each button keeps its identity for setEnabled.
  if (!button) button = platform::BarButtonItem::withSystemItem(item, weakAction(action));
  return button;
}

const std::shared_ptr<platform::BarButtonItem>& KLFilesViewController::createDirButton() {
  return systemButton(createDirButton_, platform::BarButtonSystemItem::Add, &KLFilesViewController::newDirectoryTapped);
}

const std::shared_ptr<platform::BarButtonItem>& KLFilesViewController::trashButton() {
  return systemButton(trashButton_, platform::BarButtonSystemItem::Trash, &KLFilesViewController::trashButtonTapped);
}

const std::shared_ptr<platform::BarButtonItem>& KLFilesViewController::shareButton() {
  return systemButton(shareButton_, platform::BarButtonSystemItem::Action, &KLFilesViewController::shareButtonTapped);
}

const std::shared_ptr<platform::BarButtonItem>& KLFilesViewController::clipboardButton() {
  if (!clipboardButton_) {
    const auto image = platform::Image::imageNamed("Clipboard");
    clipboardButton_ = platform::BarButtonItem::withImage(image, image, platform::BarButtonItemStyle::Plain,
                                                          weakAction(&KLFilesViewController::copyAndCutButtonTapped));
  }
  return clipboardButton_;
}

std::vector<std::shared_ptr<platform::BarButtonItem>> KLFilesViewController::barItems() {
  const auto space = [] { return platform::BarButtonItem::withSystemItem(platform::BarButtonSystemItem::FlexibleSpace); };
  // Flexible spaces spread the four buttons across the toolbar.
  return {createDirButton(), space(), trashButton(), space(), shareButton(), space(), clipboardButton()};
}

void KLFilesViewController::setEditing(bool editing, bool animated) {
  TableViewController::setEditing(editing, animated);
  // The toolbar shows only while editing.
  if (const auto navigation = navigationController()) navigation->setToolbarHidden(!editing, animated);
  updateEditingToolbar();
}

void KLFilesViewController::updateEditingToolbar() {
  const bool selection = !tableView()->indexPathsForSelectedRows().empty();
  trashButton()->setEnabled(selection);
  shareButton()->setEnabled(selection);
  // Enabled with a selection to copy or cut, or with a pasteboard task that passes every check to
  // paste; the pasteboard is read again on each update.
  clipboardButton()->setEnabled(selection || findTaskDictionaryFromPasteboard());
  createDirButton()->setEnabled(true);
}

std::vector<std::string> KLFilesViewController::selectedFiles() {
  std::vector<std::string> names;
  // Rows past the current listing are skipped.
  for (const auto& indexPath : tableView()->indexPathsForSelectedRows()) {
    if (indexPath.row < dirContents_.size()) names.push_back(dirContents_[indexPath.row]);
  }
  return names;
}

std::vector<std::string> KLFilesViewController::selectedFilesFullPath() {
  std::vector<std::string> paths;
  for (const auto& name : selectedFiles()) paths.push_back(path::appendingPathComponent(dirPath_, name));
  return paths;
}

void KLFilesViewController::trashButtonTapped() {
  // The names are taken when the alert opens; the deletion uses the folder current when Delete is
  // tapped.
  const auto names = selectedFiles();
  if (names.empty()) return;
  const std::size_t count = names.size();
  blockalerts::showAlert(
      *this,
      {.title = "Delete",
       .message = "Delete " + std::to_string(count) + " file" + (count == 1 ? "" : "s") + "?",
       .cancelButtonTitle = "Cancel",
       .destructiveButtonTitle = "Delete"},
      [weakSelf = weak_from_this(), names](platform::AlertController& /*alert*/, std::size_t index) {
        const auto self = std::static_pointer_cast<KLFilesViewController>(weakSelf.lock());
        // Only the destructive button deletes; failed removals are passed over and the listing
        // shows what is left.
        if (!self || index != blockalerts::destructiveButtonIndex) return;
        for (const auto& name : names) {
          (void)KLFileManager::sharedInstance().removeFile(path::appendingPathComponent(self->dirPath_, name));
        }
        self->reloadFiles();
        self->updateEditingToolbar();
      });
}

void KLFilesViewController::newDirectoryTapped() {
  blockalerts::showTextInputAlert(
      *this,
      {.title = "New Directory",
       .message = "Enter Directory Name",
       .cancelButtonTitle = "Cancel",
       .otherButtonTitles = {"OK"}},
      [](platform::TextField& field) { field.setClearButtonMode(platform::TextFieldViewMode::Always); },
      // Only a name the file system can take.
      [](platform::AlertController& alert) {
        return KLFileManager::isSinglePathComponent(alert.textFields().front()->text());
      },
      [weakSelf = weak_from_this()](platform::AlertController& alert, std::size_t index) {
        const auto self = std::static_pointer_cast<KLFilesViewController>(weakSelf.lock());
        // Only OK creates the folder.
        if (!self || index != blockalerts::firstOtherButtonIndex) return;
        KLFileManager::sharedInstance().createDirectory(alert.textFields().front()->text(), self->dirPath_);
        self->reloadFiles();
        self->updateEditingToolbar();
      });
}

void KLFilesViewController::shareButtonTapped() {
  const auto paths = selectedFilesFullPath();
  if (paths.empty()) return;
  KLFileViewer::sharedInstance().showAvailableViewersForGroupOfFiles(paths, *this);
}

void KLFilesViewController::copyAndCutButtonTapped() {
  const auto task = findTaskDictionaryFromPasteboard();
  const std::size_t selected = tableView()->indexPathsForSelectedRows().size();
  std::vector<std::string> titles;
  // With a selection the sheet offers Copy and Cut, then Paste when the pasteboard holds a task;
  // without one, only Paste or nothing.
  if (selected > 0) titles = {"Copy", "Cut"};
  if (task) titles.push_back("Paste");
  const auto view = this->view();
  blockalerts::showActionSheet(
      *this, {.cancelButtonTitle = "Cancel", .otherButtonTitles = titles},
      [view](platform::PopoverPresentationController& popover) {
        // Anchored to the whole view, for where the sheet shows as a popover.
        popover.setSourceView(view);
        popover.setSourceRect(view->frame());
      },
      [weakSelf = weak_from_this(), task, selected](platform::AlertController& /*alert*/, std::size_t index) {
        const auto self = std::static_pointer_cast<KLFilesViewController>(weakSelf.lock());
        if (!self || index < blockalerts::firstOtherButtonIndex) return;
        // Only Paste is offered without a selection.
        const std::size_t action = selected > 0 ? index - blockalerts::firstOtherButtonIndex : 2;
        if (action == 0) self->saveFilesIntoPasteboard(self->selectedFiles(), self->dirPath_, ClipboardAction::Copy);
        if (action == 1) self->saveFilesIntoPasteboard(self->selectedFiles(), self->dirPath_, ClipboardAction::Cut);
        // Pastes the task read when the sheet opened, not the pasteboard as it is now.
        if (action == 2 && task) self->pasteTask(*task);
      });
}

void KLFilesViewController::pasteTask(const PasteboardTask& task) {
  auto& fileManager = KLFileManager::sharedInstance();
  // Cut moves and Copy copies, from the task's folder into the current one.
  if (task.action == ClipboardAction::Cut) {
    fileManager.moveFiles(task.files, task.directory, dirPath_);
  } else {
    fileManager.copyFiles(task.files, task.directory, dirPath_);
  }
  reloadFiles();
  updateEditingToolbar();
}

void KLFilesViewController::saveFilesIntoPasteboard(const std::vector<std::string>& names,
                                                    const std::string& directory, ClipboardAction action) {
  if (names.empty() || directory.empty()) return;
  // The action is stored as the enum's number in text; findTaskDictionaryFromPasteboard reads "1"
  // as Copy and "2" as Cut, so a task reads back only when Copy and Cut convert to those.
  const platform::Dictionary task{
      {"Files", platform::Array(names.begin(), names.end())},
      {"Directory", directory},
      {"Action", std::to_string(static_cast<int>(action))},
  };
  // When archiving fails the pasteboard keeps what it had.
  if (const auto data = platform::KeyedArchiver::archivedDataWithRootObject(platform::Value(task))) {
    KLHelper::pasteboard()->setData(*data, filesPasteboardType);
  }
}

std::optional<KLFilesViewController::PasteboardTask> KLFilesViewController::findTaskDictionaryFromPasteboard() const {
  const auto data = KLHelper::pasteboard()->dataForPasteboardType(filesPasteboardType);
  if (!data) return std::nullopt;
  const auto value = platform::KeyedUnarchiver::unarchivedValueFromData(*data);
  const auto* task = value ? value->asDictionary() : nullptr;
  // Exactly these three keys; anything more or less is not a task.
  if (!task || task->size() != 3 || !task->contains("Files") || !task->contains("Directory") ||
      !task->contains("Action")) {
    return std::nullopt;
  }
  const auto* files = task->at("Files").asArray();
  const auto* directory = task->at("Directory").asString();
  const auto* action = task->at("Action").asString();
  // An empty file list, or an action other than "1" or "2", rejects the task.
  if (!files || files->empty() || !directory || !action || (*action != "1" && *action != "2")) return std::nullopt;
  PasteboardTask decoded{{}, *directory, *action == "1" ? ClipboardAction::Copy : ClipboardAction::Cut};
  for (const auto& file : *files) {
    const auto* name = file.asString();
    // Each name must be a single path component, so a paste stays inside the task's folder; one
    // bad name rejects the whole task.
    if (!name || !KLFileManager::isSinglePathComponent(*name)) return std::nullopt;
    decoded.files.push_back(*name);
  }
  // The source folder must still exist and lie inside the downloads folder.
  if (!KLHelper::isDirectory(decoded.directory) || !isBrowsableFolder(decoded.directory, rootPath_)) {
    return std::nullopt;
  }
  return decoded;
}

// The file-name search.

void KLFilesViewController::setUpSearchBar() {
  searchResultsTableViewController_ = platform::make<KLSearchResultsTableViewController>(
      std::static_pointer_cast<KLFilesViewController>(shared_from_this()));
  searchController_ = platform::make<platform::SearchController>(searchResultsTableViewController_);
  searchController_->setSearchResultsUpdater(std::static_pointer_cast<KLFilesViewController>(shared_from_this()));
  const auto& bar = searchController_->searchBar();
  const platform::Rect frame = bar->frame();
  bar->setFrame(platform::Rect::make(frame.origin.x, frame.origin.y, frame.width(), platform::SearchBar::rowHeight));
  bar->setPlaceholder("Search filenames");
  bar->setBarTintColor(platform::Color::white());
  bar->layer()->setBorderColor(platform::Color::white());
  bar->layer()->setBorderWidth(1);
  bar->setDelegate(std::static_pointer_cast<KLFilesViewController>(shared_from_this()));
  // The bar becomes the table header, which viewWillAppear scrolls out of view.
  tableView()->setTableHeaderView(bar);
  // Scope 0 searches the current folder only; scope 1 also searches every folder below it.
  scopeItems_ = {"Directory", "Recursive"};
  bar->setScopeButtonTitles(scopeItems_);
  bar->searchField()->setBackgroundColor(platform::Color{0.95, 0.95, 0.95, 1});
}

void KLFilesViewController::updateSearchResultsForSearchController(platform::SearchController& searchController) {
  // The search runs on the calling thread for each change of the text, and the results screen is
  // refreshed after it.
  updateFilteredContentForFilename(searchController.searchBar()->text());
  if (const auto results =
          std::dynamic_pointer_cast<KLSearchResultsTableViewController>(searchController.searchResultsController())) {
    results->setSearchResults(searchResults_);
    results->tableView()->reloadData();
  }
}

void KLFilesViewController::updateFilteredContentForFilename(const std::optional<std::string>& filename) {
  if (!filename) {
    // No text clears the results; an empty text runs the search, which finds nothing.
    searchResults_.clear();
    return;
  }
  // Recursive only once a scope other than the first has been picked; before any pick the search
  // covers only the current folder.
  const bool recursive = currentScope_ && *currentScope_ != scopeItems_.front();
  // A folder that cannot be listed shows as no results.
  searchResults_ =
      KLFileSearch::findFilesWithFilenameContains(*filename, dirPath_, recursive).value_or(std::vector<std::string>{});
}

void KLFilesViewController::selectedScopeButtonIndexDidChange(platform::SearchBar& /*searchBar*/,
                                                              std::size_t selectedScope) {
  // An index without a scope title is ignored.
  if (selectedScope >= scopeItems_.size()) return;
  currentScope_ = scopeItems_[selectedScope];
  // The search runs again at once under the new scope.
  if (searchController_) updateSearchResultsForSearchController(*searchController_);
}
