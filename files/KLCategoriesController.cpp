/*
 * Builds the list of file-type categories and opens a category's types when one is tapped. Each
 * time the screen is about to appear it reads the registry again and sorts its category names
 * without regard to case. A second section, holding only the custom category, shows when the
 * settings hold at least one readable custom type. Row counts, cells and taps all read
 * `categories_`, so section 0 matches what `viewWillAppear` last built. The Add button presents
 * the new-type form modally, and a tap pushes the chosen category's types.
 */
#include "files/KLCategoriesController.h"

#include <algorithm>
#include <cctype>

#include "core/KLSettings.h"
#include "files/KLFileType.h"
#include "files/KLFileTypesController.h"
#include "files/KLNewFileTypeController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableViewCell.h"

namespace {

constexpr const char* cellIdentifier = "CategoryCellIdentifier";

// Lowercases byte by byte, casting through unsigned char because `tolower` on a negative char is
// undefined. Bytes outside ASCII compare unchanged. For example, "Audio" becomes "audio", which
// sorts after "archive".
std::string lowercased(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char character) { return static_cast<char>(std::tolower(character)); });
  return text;
}

// Only entries the registry can read are types: anything else stored there is skipped.
bool hasCustomTypes() {
  // With no custom-types table at all, this answers false and the list has one section.
  const auto customTypes = KLSettings::sharedInstance().customFileTypes();
  return customTypes && std::any_of(customTypes->begin(), customTypes->end(),
                                    [](const auto& entry) { return entry.second.asDictionary() != nullptr; });
}

}  // namespace

KLCategoriesController::KLCategoriesController(platform::MakeKey key)
    : TableViewController(key, platform::TableViewStyle::Grouped) {}

void KLCategoriesController::viewDidLoad() {
  setTitle("File Types");
  navigationItem()->setRightBarButtonItem(
      platform::BarButtonItem::withSystemItem(platform::BarButtonSystemItem::Add, [weakSelf = weak_from_this()] {
        if (const auto self = std::static_pointer_cast<KLCategoriesController>(weakSelf.lock())) self->didTapAdd();
      }));
}

void KLCategoriesController::viewWillAppear(bool /*animated*/) {
  // Cleared first so that appearing again rebuilds the list instead of appending duplicates.
  categories_.clear();
  if (const auto* table = KLFileType::allCategories()) {
    for (const auto& [name, types] : *table) {
      // The custom category is left out here because section 1 shows it on its own row.
      if (name != KLFileTypesController::customCategory) categories_.push_back(name);
    }
  }
  // Ties (names that differ only in case) keep the registry's order, so the list is stable.
  std::stable_sort(categories_.begin(), categories_.end(),
                   [](const std::string& a, const std::string& b) { return lowercased(a) < lowercased(b); });
  tableView()->reloadData();
}

void KLCategoriesController::didTapAdd() {
  presentViewController(
      platform::NavigationController::makeWithRootViewController(platform::make<KLNewFileTypeController>()), true);
}

std::size_t KLCategoriesController::numberOfSectionsInTableView(platform::TableView& /*tableView*/) {
  // Asks the settings on every call instead of caching, so the section count follows the settings
  // at each reload.
  return hasCustomTypes() ? 2 : 1;
}

std::size_t KLCategoriesController::numberOfRowsInSection(platform::TableView& /*tableView*/, std::size_t section) {
  // Any section other than 0 is the custom section, which always has one row.
  return section == 0 ? categories_.size() : 1;
}

std::shared_ptr<platform::TableViewCell> KLCategoriesController::cellForRowAtIndexPath(
    platform::TableView& tableView, const platform::IndexPath& indexPath) {
  auto cell = tableView.dequeueReusableCellWithIdentifier(cellIdentifier);
  if (!cell) cell = platform::make<platform::TableViewCell>(platform::TableViewCellStyle::Default, cellIdentifier);
  // `at` throws if section 0's row is beyond the list last built.
  cell->textLabel()->setText(indexPath.section == 0 ? categories_.at(indexPath.row)
                                                    : KLFileTypesController::customCategory);
  cell->setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
  return cell;
}

void KLCategoriesController::didSelectRowAtIndexPath(platform::TableView& tableView,
                                                     const platform::IndexPath& indexPath) {
  tableView.deselectRowAtIndexPath(indexPath, true);
  // A row index past the current list is ignored. Any row in section 1 opens the custom category.
  if (indexPath.section == 0 && indexPath.row >= categories_.size()) return;
  const std::string category =
      indexPath.section == 0 ? categories_[indexPath.row] : KLFileTypesController::customCategory;
  // Without a navigation controller, a tap only deselects the row.
  if (const auto navigation = navigationController()) {
    navigation->pushViewController(platform::make<KLFileTypesController>(category), true);
  }
}
