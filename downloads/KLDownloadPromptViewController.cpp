/*
 * Runs the "Download File" form as a grouped table with one row in each of three sections: an
 * address field, a name field and a destination row that opens the folder picker. The two text
 * fields are made the first time their rows show and are kept in members, so the same field object
 * is moved into whichever cell shows its row. textFieldDidEndEditing copies the fields' text into
 * remoteURL_ and filename_, and Save reads those members rather than the fields. The bar buttons
 * and the picker's callback hold the form only weakly, so once the form is gone they do nothing.
 */
#include "downloads/KLDownloadPromptViewController.h"

#include "core/KLHelper.h"
#include "downloads/KLDownloadsViewController.h"
#include "files/KLFilesViewController.h"
#include "platform/base/Path.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableViewCell.h"

namespace {

// These values index both tables below and SectionCount sizes them, so a new section needs an
// entry in each table.
enum Section : std::size_t { AddressSection = 0, NameSection = 1, DestinationSection = 2, SectionCount = 3 };

// One identifier a row, so that a cell holding a field never comes back for another row.
constexpr const char* kCellIdentifiers[SectionCount] = {"RemoteURLCell", "FileNameCell", "DestinationCell"};
constexpr const char* kHeaderTitles[SectionCount] = {"Remote URL", "File name", "Destination"};

}  // namespace

// The destination starts as the downloads folder itself. Without an address the address field
// starts blank.
KLDownloadPromptViewController::KLDownloadPromptViewController(platform::MakeKey key,
                                                               std::optional<platform::URL> remoteFileURL)
    : TableViewController(key, platform::TableViewStyle::Grouped),
      remoteURL_(std::move(remoteFileURL)),
      downloadLocation_(KLHelper::downloadsDirectory()) {}

void KLDownloadPromptViewController::viewDidLoad() {
  TableViewController::viewDidLoad();
  setTitle("Download File");
  // Wraps a member function in a closure that keeps only a weak reference to the form, so the bar
  // buttons do not keep a dismissed form alive. A tap after the form is gone does nothing.
  const auto action = [weakSelf = weak_from_this()](void (KLDownloadPromptViewController::*method)()) {
    return [weakSelf, method] {
      if (const auto self = std::static_pointer_cast<KLDownloadPromptViewController>(weakSelf.lock())) {
        ((*self).*method)();
      }
    };
  };
  navigationItem()->setRightBarButtonItem(platform::BarButtonItem::withTitle(
      "Save", platform::BarButtonItemStyle::Plain, action(&KLDownloadPromptViewController::didTapAddDownload)));
  navigationItem()->setLeftBarButtonItem(platform::BarButtonItem::withSystemItem(
      platform::BarButtonSystemItem::Cancel, action(&KLDownloadPromptViewController::didTapCancel)));
}

platform::Rect KLDownloadPromptViewController::textFieldFrame() {
  // The width follows the table's current bounds. A 375-point table gives a field at x 20 that is
  // 335 points wide. It is worked out again each time a field's row is configured.
  return platform::Rect::make(20, 0, tableView()->bounds().width() - 40, 44);
}

std::optional<std::string> KLDownloadPromptViewController::nameFromAddress() const {
  if (!remoteURL_) return std::nullopt;
  std::string name = remoteURL_->lastPathComponent();
  // An address of a site's root names no file.
  if (name.empty() || name == "/") return std::nullopt;
  return name;
}

std::string KLDownloadPromptViewController::destinationTitle() const {
  // Only the folder's last component shows, so ".../Downloads/Music" reads "Music". "Files" shows
  // only while no location is held.
  return downloadLocation_ ? platform::path::lastPathComponent(*downloadLocation_) : "Files";
}

std::shared_ptr<platform::TextField> KLDownloadPromptViewController::makeField(const std::string& placeholder,
                                                                               int tag) {
  auto field = platform::make<platform::TextField>();
  field->setPlaceholder(placeholder);
  // The form is the delegate of both fields, so textFieldDidEndEditing tells them apart by tag.
  // shared_from_this needs the form to be owned by a shared_ptr already, as make gives.
  field->setDelegate(std::static_pointer_cast<KLDownloadPromptViewController>(shared_from_this()));
  field->setReturnKeyType(platform::ReturnKeyType::Done);
  field->setTag(tag);
  return field;
}

std::size_t KLDownloadPromptViewController::numberOfSectionsInTableView(platform::TableView& /*tableView*/) {
  return SectionCount;
}

std::size_t KLDownloadPromptViewController::numberOfRowsInSection(platform::TableView& /*tableView*/,
                                                                  std::size_t /*section*/) {
  // Each section has exactly one row.
  return 1;
}

std::optional<std::string> KLDownloadPromptViewController::titleForHeaderInSection(platform::TableView& /*tableView*/,
                                                                                  std::size_t section) {
  // A section past the table gets no header instead of a read past the array's end.
  if (section >= SectionCount) return std::nullopt;
  return kHeaderTitles[section];
}

std::shared_ptr<platform::TableViewCell> KLDownloadPromptViewController::cellForRowAtIndexPath(
    platform::TableView& tableView, const platform::IndexPath& indexPath) {
  if (indexPath.section >= SectionCount) return nullptr;
  const char* identifier = kCellIdentifiers[indexPath.section];
  auto cell = tableView.dequeueReusableCellWithIdentifier(identifier);
  // Because each section has its own identifier, a dequeued cell always comes from the same
  // section. New cells use the Value1 style, whose text label the destination row writes.
  if (!cell) cell = platform::make<platform::TableViewCell>(platform::TableViewCellStyle::Value1, identifier);

  switch (indexPath.section) {
    case AddressSection:
      cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
      if (!urlField_) urlField_ = makeField("Enter file URL", urlFieldTag);
      // Adding the field moves it into the current cell. Its text is written again from remoteURL_
      // each time the row is configured.
      cell->contentView()->addSubview(urlField_);
      urlField_->setFrame(textFieldFrame());
      urlField_->setText(remoteURL_ ? remoteURL_->absoluteString() : "");
      break;
    case NameSection:
      cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
      if (!nameField_) nameField_ = makeField("Enter file name", nameFieldTag);
      cell->contentView()->addSubview(nameField_);
      nameField_->setFrame(textFieldFrame());
      // A typed name wins. Otherwise the name comes from the address, or the field stays empty.
      nameField_->setText(filename_ ? *filename_ : nameFromAddress().value_or(""));
      break;
    // Only DestinationSection reaches here, because sections past SectionCount returned earlier.
    default:
      cell->textLabel()->setText(destinationTitle());
      cell->setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
      break;
  }
  return cell;
}

void KLDownloadPromptViewController::didSelectRowAtIndexPath(platform::TableView& tableView,
                                                             const platform::IndexPath& indexPath) {
  tableView.deselectRowAtIndexPath(indexPath, false);
  if (indexPath.section != DestinationSection) return;
  // The picker opens at the current destination, or at the downloads folder if none is held.
  auto picker = platform::make<KLFilesViewController>(downloadLocation_.value_or(KLHelper::downloadsDirectory()),
                                                      KLFilesViewController::Type::FolderPicker);
  presentViewController(platform::NavigationController::makeWithRootViewController(picker), true);
  // Only the destination cell is updated, and only if it is on screen. If it is off screen,
  // cellForRowAtIndexPath later shows the new folder from downloadLocation_.
  picker->setDirectorySelectionBlock([weakSelf = weak_from_this()](const std::string& folder) {
    const auto self = std::static_pointer_cast<KLDownloadPromptViewController>(weakSelf.lock());
    if (!self) return;
    self->downloadLocation_ = folder;
    if (const auto cell = self->tableView()->cellForRowAtIndexPath({DestinationSection, 0})) {
      cell->textLabel()->setText(platform::path::lastPathComponent(folder));
    }
  });
}

void KLDownloadPromptViewController::didTapAddDownload() {
  // A field still being edited hands its text over first.
  (void)view()->endEditing();
  // The name may still be none here. In that case addDownloadWithURL takes the address's last
  // component itself.
  if (!filename_) filename_ = nameFromAddress();
  // Without an address nothing is added, but the form still closes.
  if (remoteURL_ && downloadLocation_) {
    KLDownloadsViewController::sharedInstance()->addDownloadWithURL(*remoteURL_, filename_, downloadLocation_);
  }
  dismissViewControllerAnimated(true);
}

void KLDownloadPromptViewController::didTapCancel() { dismissViewControllerAnimated(true); }

bool KLDownloadPromptViewController::textFieldShouldReturn(platform::TextField& textField) {
  (void)textField.resignFirstResponder();
  // Giving up the first responder ends editing, and false keeps Return from doing anything more.
  return false;
}

void KLDownloadPromptViewController::textFieldDidEndEditing(platform::TextField& textField) {
  switch (textField.tag()) {
    case urlFieldTag:
      // An empty field clears the address. Any other text becomes fromString's result.
      remoteURL_ = textField.text().empty() ? std::nullopt : platform::URL::fromString(textField.text());
      // The address names the file only while no name is set, and the name field is updated to
      // match. Once filename_ holds a value, a later address leaves it alone.
      if (!filename_) {
        filename_ = nameFromAddress();
        if (nameField_) nameField_->setText(filename_.value_or(""));
      }
      break;
    case nameFieldTag:
      // An emptied name goes back to none, so Save falls back to the address's name.
      if (textField.text().empty()) {
        filename_.reset();
      } else {
        filename_ = textField.text();
      }
      break;
    default:
      break;
  }
}
