/*
 * Loads a cell layout with a fresh owner as its outlet target and keeps the layout's top-level
 * objects on it.
 */
#include "ui/KLTableViewCellOwner.h"

#include "ui/KLTableViewCell.h"

std::shared_ptr<KLTableViewCellOwner> KLTableViewCellOwner::ownerWithNibName(std::string_view nibName) {
  auto owner = std::make_shared<KLTableViewCellOwner>(PassKey{});
  // The owner exists before loading, so the layout can connect outlets to it while loading.
  owner->topLevelObjects_ = platform::InterfaceLayout::loadNamed(nibName, owner.get());
  return owner;
}

void KLTableViewCellOwner::connectOutlet(std::string_view name, const std::shared_ptr<platform::View>& object) {
  // Other outlet names are ignored; an object of another class leaves the cell empty.
  if (name == "cell") cell_ = std::dynamic_pointer_cast<KLTableViewCell>(object);
}
