/*
 * A grouped table of one category's file types, each row checked when KLFileType::enabled() says
 * the browser may offer it. The constructor copies the category's list from the registry once, and
 * every row reads that copy. A tap toggles the type's name in the settings' disabled list and
 * redraws just that row. In the custom category a delete takes the type out of the settings'
 * custom types, out of types_ and the table, then rebuilds the registry's custom types; the screen
 * pops once none remain.
 */
#include "files/KLFileTypesController.h"

#include <algorithm>

#include "core/KLSettings.h"
#include "files/KLFileType.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableViewCell.h"

namespace {

constexpr const char* cellIdentifier = "TypeCellIdentifier";

platform::TableViewCellAccessoryType accessoryFor(const KLFileType& type) {
  return type.enabled() ? platform::TableViewCellAccessoryType::Checkmark : platform::TableViewCellAccessoryType::None;
}

}  // namespace

KLFileTypesController::KLFileTypesController(platform::MakeKey key, std::string category)
    : TableViewController(key, platform::TableViewStyle::Grouped), category_(std::move(category)) {
  // A copy taken now: later registry changes do not reach types_. No loaded categories, or an
  // unknown category, leaves the screen empty.
  if (const auto* categories = KLFileType::allCategories()) {
    if (const auto found = categories->find(category_); found != categories->end()) types_ = found->second;
  }
}

void KLFileTypesController::viewDidLoad() {
  setTitle(category_);
  if (isCustom()) navigationItem()->setRightBarButtonItem(editButtonItem());
}

std::size_t KLFileTypesController::numberOfRowsInSection(platform::TableView& /*tableView*/, std::size_t /*section*/) {
  return types_.size();
}

std::shared_ptr<platform::TableViewCell> KLFileTypesController::cellForRowAtIndexPath(
    platform::TableView& tableView, const platform::IndexPath& indexPath) {
  auto cell = tableView.dequeueReusableCellWithIdentifier(cellIdentifier);
  if (!cell) cell = platform::make<platform::TableViewCell>(platform::TableViewCellStyle::Default, cellIdentifier);
  // at() throws for a row past types_, unlike the bounds checks of the other row handlers.
  const auto& type = types_.at(indexPath.row);
  cell->textLabel()->setText(type->name());
  cell->setAccessoryType(accessoryFor(*type));
  return cell;
}

void KLFileTypesController::didSelectRowAtIndexPath(platform::TableView& tableView,
                                                    const platform::IndexPath& indexPath) {
  tableView.deselectRowAtIndexPath(indexPath, true);
  if (indexPath.row >= types_.size()) return;
  const auto& type = types_[indexPath.row];
  auto& settings = KLSettings::sharedInstance();
  // A missing list starts empty. A name already there is erased, which enables the type; otherwise
  // it is appended, which disables it.
  auto disabled = settings.disabledTypes().value_or(std::vector<std::string>{});
  // Every copy goes: a name stored twice would otherwise keep the type disabled.
  if (std::erase(disabled, type->name()) == 0) disabled.push_back(type->name());
  settings.setDisabledTypes(std::move(disabled));
  // Only a visible cell is redrawn; any other cell takes its checkmark from enabled() when it is
  // next drawn.
  if (const auto cell = tableView.cellForRowAtIndexPath(indexPath)) cell->setAccessoryType(accessoryFor(*type));
}

bool KLFileTypesController::canEditRowAtIndexPath(platform::TableView& /*tableView*/,
                                                  const platform::IndexPath& /*indexPath*/) {
  return isCustom();
}

void KLFileTypesController::commitEditingStyle(platform::TableView& tableView,
                                               platform::TableViewCellEditingStyle editingStyle,
                                               const platform::IndexPath& indexPath) {
  // Only deletes, only in the custom category and only for a row that still exists.
  if (editingStyle != platform::TableViewCellEditingStyle::Delete || !isCustom() || indexPath.row >= types_.size()) {
    return;
  }
  auto& settings = KLSettings::sharedInstance();
  auto customTypes = settings.customFileTypes().value_or(platform::Dictionary{});
  customTypes.erase(types_[indexPath.row]->name());
  settings.setCustomFileTypes(std::move(customTypes));
  // types_ shrinks before deleteRowsAtIndexPaths, so the row count the table asks for afterwards
  // is already one less.
  types_.erase(types_.begin() + static_cast<std::ptrdiff_t>(indexPath.row));
  tableView.deleteRowsAtIndexPaths({indexPath}, platform::TableViewRowAnimation::Automatic);
  // Runs after the settings are written, so the rebuilt custom tables and category lists leave the
  // deleted type out.
  KLFileType::reloadCustomFileTypes();
  if (types_.empty()) {
    if (const auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
  }
}
