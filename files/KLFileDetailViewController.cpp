/*
 * Shows one entry's name, folder, type, size, MIME type and dates in a grouped table, and lets the
 * user rename the entry or open it in another app. Each index path is mapped by rowAt onto one Row
 * value. valueOf turns that Row into text, and cellForRowAtIndexPath puts the text into a reused
 * cell. The size is formatted on the global queue and written back on the main queue.
 * fileAttributes_ is read once at construction and read again only after a rename really moved the
 * entry. Renaming starts whenever the name field ends editing; the table then reloads and
 * renameBlock_ runs.
 */
#include "files/KLFileDetailViewController.h"

#include <array>

#include "core/KLHelper.h"
#include "files/KLFileManager.h"
#include "files/KLFileType.h"
#include "platform/base/Path.h"
#include "platform/base/URL.h"
#include "platform/runtime/DispatchQueue.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/storage/ByteCountFormatter.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/TableViewCell.h"

using platform::IndexPath;

namespace {

// Section sizes. Row values run through both sections in order, so section 0 holds values 0 to 2
// and section 1 holds values 3 to 7. rowAt and the static_asserts depend on this split.
constexpr std::array<std::size_t, 2> rowCounts{3, 5};
constexpr const char* attributesHeader = "Attributes";
constexpr double valueFontSize = 15;

// True whenever attributes can be read at the path.
bool itemExists(const std::string& path) { return platform::files::attributesOfItemAtPath(path).has_value(); }

}  // namespace

// The attributes are cached here. Rows built later show this snapshot, not the live file.
KLFileDetailViewController::KLFileDetailViewController(platform::MakeKey key, std::string filePath,
                                                       std::string directory)
    : TableViewController(key, platform::TableViewStyle::Grouped),
      filePath_(std::move(filePath)),
      directory_(std::move(directory)),
      fileAttributes_(platform::files::attributesOfItemAtPath(filePath_)) {}

void KLFileDetailViewController::setRenameBlock(std::function<void()> block) { renameBlock_ = std::move(block); }

void KLFileDetailViewController::viewDidLoad() {
  // Turns a member function into a button action that holds only a weak reference. The bar items
  // therefore do not keep the controller alive, and a press after it is gone does nothing.
  const auto closing = [weakSelf = weak_from_this()](void (KLFileDetailViewController::*pressed)()) {
    return [weakSelf, pressed] {
      if (const auto self = std::static_pointer_cast<KLFileDetailViewController>(weakSelf.lock())) ((*self).*pressed)();
    };
  };
  navigationItem()->setLeftBarButtonItem(platform::BarButtonItem::withSystemItem(
      platform::BarButtonSystemItem::Cancel, closing(&KLFileDetailViewController::cancelPressed)));
  navigationItem()->setRightBarButtonItem(platform::BarButtonItem::withSystemItem(
      platform::BarButtonSystemItem::Done, closing(&KLFileDetailViewController::donePressed)));
  setTitle("File Attributes");

  // One field lives for the controller's whole life. Each Name cell gets it as its accessory view,
  // so its text survives reloads.
  nameField_ = platform::make<platform::TextField>();
  nameField_->setFrame(platform::Rect::make(0, 0, 250, 43));
  nameField_->setText(platform::path::lastPathComponent(filePath_));
  nameField_->setTextAlignment(platform::TextAlignment::Right);
  nameField_->setFont(platform::Font::systemFontOfSize(valueFontSize));
  nameField_->setReturnKeyType(platform::ReturnKeyType::Done);
  nameField_->setDelegate(std::dynamic_pointer_cast<platform::TextFieldDelegate>(shared_from_this()));
  // Editing ends by Return or by leaving the field; either renames.
  nameFieldObservation_ = platform::NotificationCenter::defaultCenter().addObserver(
      platform::TextField::textDidEndEditingNotification, nameField_.get(),
      [weakSelf = weak_from_this()](const platform::Notification&) {
        // Ending an edit by Return or by leaving the field both lead here, so every edit is
        // renamed once.
        if (const auto self = std::static_pointer_cast<KLFileDetailViewController>(weakSelf.lock())) self->rename();
      });
}

void KLFileDetailViewController::cancelPressed() { dismissViewControllerAnimated(true); }

void KLFileDetailViewController::donePressed() { dismissViewControllerAnimated(true); }

// Resigning ends editing, which posts the notification that triggers rename. Returning false keeps
// the field from doing its own Return handling.
bool KLFileDetailViewController::textFieldShouldReturn(platform::TextField& textField) {
  (void)textField.resignFirstResponder();
  return false;
}

// renameFile reports nothing back, so the outcome is read from the file system afterwards.
void KLFileDetailViewController::rename() {
  const std::string newName = nameField_->text();
  const std::string newPath =
      platform::path::appendingPathComponent(platform::path::deletingLastPathComponent(filePath_), newName);
  KLFileManager::sharedInstance().renameFile(filePath_, newName);
  // The entry moved when its old name is gone and the new one is there; a refused name
  // (taken, unchanged, not one path component) leaves the old one in place.
  if (!itemExists(filePath_) && itemExists(newPath)) {
    filePath_ = newPath;
    fileAttributes_ = platform::files::attributesOfItemAtPath(filePath_);
  }
  // The rows show where the entry is now, the name field included.
  nameField_->setText(platform::path::lastPathComponent(filePath_));
  tableView()->reloadData();
  // Runs after refused renames too, so callers can refresh either way.
  if (renameBlock_) renameBlock_();
}

// The interaction controller is kept in a member so it stays alive while its menu is shown. If it
// cannot be made, no menu appears.
void KLFileDetailViewController::onOpenWith(const std::shared_ptr<platform::View>& view, const std::string& path) {
  const auto controller =
      platform::DocumentInteractionController::interactionControllerWithURL(platform::URL::fileURLWithPath(path));
  if (!controller) return;
  documentInteractionController_ = controller;
  controller->setDelegate(std::dynamic_pointer_cast<platform::DocumentInteractionControllerDelegate>(shared_from_this()));
  (void)controller->presentOptionsMenuFromRect(platform::Rect{}, view, true);
}

// Previews are presented from this controller.
std::shared_ptr<platform::ViewController> KLFileDetailViewController::viewControllerForPreview(
    platform::DocumentInteractionController& /*controller*/) {
  return shared_from_this();
}

// The rows.

std::optional<KLFileDetailViewController::Row> KLFileDetailViewController::rowAt(const IndexPath& indexPath) {
  // An unknown section or a row past its section's count gives none. Callers treat none as "no
  // row".
  if (indexPath.section >= rowCounts.size() || indexPath.row >= rowCounts.at(indexPath.section)) return std::nullopt;
  // Section 1 rows are offset by section 0's count. For example, IndexPath{1, 2} gives 3 + 2 = 5,
  // which is MIMEType.
  const std::size_t first = indexPath.section == 0 ? 0 : rowCounts[0];
  return static_cast<Row>(first + indexPath.row);
}

std::string KLFileDetailViewController::valueOf(Row row) const {
  const auto dateText = [](const std::optional<platform::Date>& date) {
    return date ? KLHelper::stringForDate(*date) : std::string();
  };
  switch (row) {
    // Shows "/" when the entry sits directly in the downloads folder; otherwise shows directory_
    // as given.
    case Row::Directory:
      // By place, not by name: a folder of the user's that is also called Downloads keeps it.
      return platform::path::standardized(platform::path::deletingLastPathComponent(filePath_)) ==
                     platform::path::standardized(KLHelper::downloadsDirectory())
                 ? "/"
                 : directory_;
    case Row::Type:
      // A known type gives its name; otherwise the row falls back to Directory or File.
      if (const auto type = KLFileType::fileTypeForFilePath(filePath_)) return type->name();
      return KLFileManager::sharedInstance().isDirectory(filePath_) ? "Directory" : "File";
    case Row::MIMEType:
      return KLFileType::mimeTypeForFileAtPath(filePath_).value_or("");
    case Row::CreationDate:
      // The creation date is optional. The modification date is wrapped, so both reach dateText
      // the same way, and missing attributes give empty text.
      return dateText(fileAttributes_ ? fileAttributes_->creationDate : std::nullopt);
    case Row::ModificationDate:
      return dateText(fileAttributes_ ? std::optional(fileAttributes_->modificationDate) : std::nullopt);
    // These rows get no text here: the name lives in its field, the size is loaded asynchronously,
    // and Open with is only an action.
    case Row::Name:
    case Row::OpenWith:
    case Row::Size:
      return {};
  }
  // Reached only for a value outside the enum's cases.
  return {};
}

std::size_t KLFileDetailViewController::numberOfSectionsInTableView(platform::TableView& /*tableView*/) {
  return rowCounts.size();
}

std::size_t KLFileDetailViewController::numberOfRowsInSection(platform::TableView& /*tableView*/,
                                                              std::size_t section) {
  return section < rowCounts.size() ? rowCounts.at(section) : 0;
}

std::optional<std::string> KLFileDetailViewController::titleForHeaderInSection(platform::TableView& /*tableView*/,
                                                                               std::size_t section) {
  // Only the second section has a header.
  if (section == 1) return attributesHeader;
  return std::nullopt;
}

std::shared_ptr<platform::TableViewCell> KLFileDetailViewController::cellForRowAtIndexPath(
    platform::TableView& tableView, const IndexPath& indexPath) {
  static constexpr std::array<const char*, 8> titles{
      "Name", "Directory", "Open with...", "Type", "Size", "MIME-Type", "Creation Date", "Modification Date"};
  static_assert(titles.size() == static_cast<std::size_t>(Row::ModificationDate) + 1);
  static_assert(titles.size() == rowCounts[0] + rowCounts[1]);
  // Cells are reused across rows, so the lines before the switch reset everything any row changes.
  // This stops, for example, a Name cell's text field from showing on a Type row.
  auto cell = tableView.dequeueReusableCellWithIdentifier(cellIdentifier);
  if (!cell) cell = platform::make<platform::TableViewCell>(platform::TableViewCellStyle::Value1, cellIdentifier);
  cell->setAccessoryView(nullptr);
  cell->setAccessoryType(platform::TableViewCellAccessoryType::None);
  cell->setSelectionStyle(platform::TableViewCellSelectionStyle::Default);
  const auto detail = cell->detailTextLabel();
  detail->setFont(platform::Font{});
  detail->setLineBreakMode(platform::LineBreakMode::TruncatingTail);
  detail->setText("");

  const auto row = rowAt(indexPath);
  // An index path outside the table gets a blank cell.
  if (!row) return cell;
  cell->textLabel()->setText(titles.at(static_cast<std::size_t>(*row)));
  switch (*row) {
    case Row::Name:
      cell->setAccessoryView(nameField_);
      return cell;
    // Directory keeps the default font and tail truncation but cannot be selected.
    case Row::Directory:
      cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
      detail->setText(valueOf(*row));
      return cell;
    case Row::OpenWith:
      cell->setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
      return cell;
    default:
      break;
  }
  // The rows of section 1 use the fixed value font and middle truncation. This keeps both ends of
  // long values visible.
  cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
  detail->setFont(platform::Font::systemFontOfSize(valueFontSize));
  detail->setLineBreakMode(platform::LineBreakMode::TruncatingMiddle);
  if (*row == Row::Size) {
    loadSize(cell);
  } else {
    detail->setText(valueOf(*row));
  }
  return cell;
}

void KLFileDetailViewController::loadSize(const std::shared_ptr<platform::TableViewCell>& cell) const {
  cell->detailTextLabel()->setText("Loading...");
  // Uses the cached size, or 0 when the attributes could not be read.
  const std::uint64_t byteCount = fileAttributes_ ? fileAttributes_->size : 0;
  // Formatting runs on the global queue. The text is set on the main queue because it changes a
  // view.
  platform::DispatchQueue::global().async([weakCell = std::weak_ptr(cell), byteCount] {
    std::string text = platform::ByteCountFormatter::stringFromByteCount(byteCount);
    platform::DispatchQueue::main().async([weakCell, text = std::move(text)] {
      const auto asked = weakCell.lock();
      const auto table = asked ? asked->tableView() : nullptr;
      // The result is dropped when the cell is released or no longer shows in a table.
      const auto indexPath = table ? table->indexPathForCell(*asked) : std::nullopt;
      // A cell handed to another row since keeps that row's value.
      if (indexPath && rowAt(*indexPath) == Row::Size) asked->detailTextLabel()->setText(text);
    });
  });
}

void KLFileDetailViewController::didSelectRowAtIndexPath(platform::TableView& tableView, const IndexPath& indexPath) {
  // Every tap is deselected at once; only the Open with row goes on to act.
  tableView.deselectRowAtIndexPath(indexPath, true);
  if (rowAt(indexPath) != Row::OpenWith) return;
  // The menu is anchored on the tapped cell's content view. Nothing happens if the cell is not on
  // screen.
  if (const auto cell = tableView.cellForRowAtIndexPath(indexPath)) onOpenWith(cell->contentView(), filePath_);
}

// The edit menu: Copy on every row with a value to copy.

bool KLFileDetailViewController::shouldShowMenuForRowAtIndexPath(platform::TableView& /*tableView*/,
                                                                 const IndexPath& indexPath) {
  const auto row = rowAt(indexPath);
  // Name, Directory, Type, MIME-Type and both dates offer the menu; Open with and Size never do.
  return row && row != Row::OpenWith && row != Row::Size;
}

bool KLFileDetailViewController::canPerformAction(platform::TableView& tableView, platform::MenuAction action,
                                                  const IndexPath& indexPath) {
  // Copy is the only action offered.
  return action == platform::MenuAction::Copy && shouldShowMenuForRowAtIndexPath(tableView, indexPath);
}

void KLFileDetailViewController::performAction(platform::TableView& tableView, platform::MenuAction action,
                                               const IndexPath& indexPath) {
  const auto row = rowAt(indexPath);
  // The name is in its field, which has its own edit menu.
  if (!canPerformAction(tableView, action, indexPath) || row == Row::Name) return;
  // Copies the same text the row displays, taken fresh from valueOf.
  platform::Pasteboard::generalPasteboard()->setString(valueOf(*row));
}
