/*
 * Builds the "Add File Type" form as a grouped table of three one-row sections, each holding a
 * text field made in viewDidLoad. Every edit goes through a notification observer to
 * textDidChange, which keeps the field's text and enables Save only while isComplete holds.
 * savePressed turns the kept texts into lists with listPieces and extensionPieces and writes them
 * into the settings' custom types. It then reloads the file-type registry and dismisses the form.
 * viewDidLoad must run before any cell is asked for, because cells take their field from fields_
 * by section index.
 */
#include "files/KLNewFileTypeController.h"

#include <array>

#include "core/KLSettings.h"
#include "files/KLFileType.h"
#include "files/KLFileTypesController.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"

namespace {

// One form section; the order of `sections` is both the section order and the order of fields_.
struct Section {
  const char* header;
  const char* placeholder;
  int tag;
};
// Texts as the form has always shown them.
constexpr std::array<Section, 3> sections{{
    {"Name", "JPEG image", KLNewFileTypeController::nameFieldTag},
    {"Extenions", "jpeg, jpg, jpe", KLNewFileTypeController::extensionsFieldTag},
    {"MIME Types", "image/jpeg, image/jpg", KLNewFileTypeController::mimeTypesFieldTag},
}};

// Trims only spaces and tabs, so " ab\t" gives "ab"; all-blank text gives an empty string, and
// callers drop it as an empty piece.
std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Copies each string into a platform array, keeping their order.
platform::Array stringArray(const std::vector<std::string>& strings) {
  return platform::Array(strings.begin(), strings.end());
}

}  // namespace

KLNewFileTypeController::KLNewFileTypeController(platform::MakeKey key)
    : TableViewController(key, platform::TableViewStyle::Grouped) {}

std::vector<std::string> KLNewFileTypeController::listPieces(const std::string& text) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  // The `<=` lets the text after the last comma be read, even when it is empty; an empty text runs
  // the loop once and yields no pieces.
  while (start <= text.size()) {
    // Without a further comma the piece runs to the end of the text.
    const auto comma = std::min(text.find(',', start), text.size());
    // "jpeg, ,jpg," gives "jpeg" and "jpg": the blank middle piece and the empty tail are both
    // dropped.
    if (auto piece = trimmed(text.substr(start, comma - start)); !piece.empty()) pieces.push_back(std::move(piece));
    start = comma + 1;
  }
  return pieces;
}

std::vector<std::string> KLNewFileTypeController::extensionPieces(const std::string& text) {
  std::vector<std::string> extensions;
  for (auto& piece : listPieces(text)) {
    // Strips every leading dot, so "..jpg" gives "jpg"; a piece of dots only erases to empty and
    // is dropped below.
    piece.erase(0, piece.find_first_not_of('.'));
    if (!piece.empty()) extensions.push_back(std::move(piece));
  }
  return extensions;
}

void KLNewFileTypeController::viewDidLoad() {
  setTitle("Add File Type");
  // Every closure captures a weak pointer, because this controller owns the buttons and
  // subscriptions that hold those closures.
  const auto weakSelf = std::weak_ptr(std::static_pointer_cast<KLNewFileTypeController>(shared_from_this()));
  navigationItem()->setLeftBarButtonItem(
      platform::BarButtonItem::withSystemItem(platform::BarButtonSystemItem::Cancel, [weakSelf] {
        if (const auto self = weakSelf.lock()) self->cancelPressed();
      }));
  saveButton_ = platform::BarButtonItem::withSystemItem(platform::BarButtonSystemItem::Save, [weakSelf] {
    if (const auto self = weakSelf.lock()) self->savePressed();
  });
  // Stays disabled until a field edit makes isComplete true.
  saveButton_->setEnabled(false);
  navigationItem()->setRightBarButtonItem(saveButton_);

  // Fields start at x 15 and are 30 narrower than the view, which leaves a 15-point margin on each
  // side.
  const double width = view()->frame().width() - 30;
  for (const auto& section : sections) {
    auto field = platform::make<platform::TextField>(platform::Rect::make(15, 0, width, 44));
    field->setTag(section.tag);
    field->setPlaceholder(section.placeholder);
    // The observer is limited to this one field. Its token is kept for as long as the controller
    // keeps fieldObservations_.
    fieldObservations_.push_back(platform::NotificationCenter::defaultCenter().addObserver(
        platform::TextField::textDidChangeNotification, field.get(),
        [weakSelf, weakField = std::weak_ptr(field)](const platform::Notification&) {
          const auto self = weakSelf.lock();
          const auto changed = weakField.lock();
          // Skipped when either the controller or the field is already gone.
          if (self && changed) self->textDidChange(*changed);
        }));
    fields_.push_back(std::move(field));
  }
}

void KLNewFileTypeController::textDidChange(const platform::TextField& field) {
  switch (field.tag()) {
    case nameFieldTag:
      nameText_ = field.text();
      break;
    case extensionsFieldTag:
      extensionsText_ = field.text();
      break;
    case mimeTypesFieldTag:
      mimeTypesText_ = field.text();
      break;
    // An unknown tag returns at once, leaving the Save button's state as it was.
    default:
      return;
  }
  saveButton_->setEnabled(isComplete());
}

std::string KLNewFileTypeController::trimmedName() const { return trimmed(nameText_); }

// For example, name "X" with extensions " . ," and empty MIME types is incomplete, because the
// dot-only piece is dropped and no list has a piece.
bool KLNewFileTypeController::isComplete() const {
  return !trimmedName().empty() && (!extensionPieces(extensionsText_).empty() || !listPieces(mimeTypesText_).empty());
}

void KLNewFileTypeController::cancelPressed() { dismissViewControllerAnimated(true); }

void KLNewFileTypeController::savePressed() {
  // Checked again because the text may have changed since the button was last enabled.
  if (!isComplete()) return;
  auto& settings = KLSettings::sharedInstance();
  // With no custom types stored yet, it starts from an empty dictionary.
  auto customTypes = settings.customFileTypes().value_or(platform::Dictionary{});
  // The key is the trimmed name, so saving a name that exists already replaces that entry.
  customTypes.insert_or_assign(trimmedName(), platform::Dictionary{
                                                  {"Extensions", stringArray(extensionPieces(extensionsText_))},
                                                  {"Mimetypes", stringArray(listPieces(mimeTypesText_))},
                                                  {"Category", KLFileTypesController::customCategory},
                                                  {"GenericType", ""},
                                                  {"DefaultAction", 0},
                                              });
  // The settings are written before the registry reloads, so the reload reads the new entry.
  settings.setCustomFileTypes(std::move(customTypes));
  KLFileType::reloadCustomFileTypes();
  dismissViewControllerAnimated(true);
}

std::size_t KLNewFileTypeController::numberOfSectionsInTableView(platform::TableView& /*tableView*/) {
  return sections.size();
}

std::size_t KLNewFileTypeController::numberOfRowsInSection(platform::TableView& /*tableView*/,
                                                           std::size_t /*section*/) {
  return 1;
}

std::shared_ptr<platform::TableViewCell> KLNewFileTypeController::cellForRowAtIndexPath(
    platform::TableView& /*tableView*/, const platform::IndexPath& indexPath) {
  // One row a section, each with its own field: nothing to reuse.
  auto cell = platform::make<platform::TableViewCell>(platform::TableViewCellStyle::Default, std::nullopt);
  // at() throws when the section has no field, which is the case before viewDidLoad has filled
  // fields_.
  cell->contentView()->addSubview(fields_.at(indexPath.section));
  return cell;
}

std::optional<std::string> KLNewFileTypeController::titleForHeaderInSection(platform::TableView& /*tableView*/,
                                                                            std::size_t section) {
  if (section >= sections.size()) return std::nullopt;
  return sections[section].header;
}

std::optional<std::string> KLNewFileTypeController::titleForFooterInSection(platform::TableView& /*tableView*/,
                                                                            std::size_t section) {
  // Only the last section, index 2, has a footer.
  if (section != sections.size() - 1) return std::nullopt;
  return "\n\nExtensions and mime types must be seperated by a coma";
}

void KLNewFileTypeController::didSelectRowAtIndexPath(platform::TableView& tableView,
                                                      const platform::IndexPath& indexPath) {
  // Rows only deselect; the field inside the cell takes the taps.
  tableView.deselectRowAtIndexPath(indexPath, true);
}
