#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "platform/ui/InterfaceLayout.h"

class KLTableViewCell;

// Loads the interface layout of a cell and holds what it made: its `cell` outlet is weak, so
// the owner keeps the layout's objects for as long as it lives. Made by ownerWithNibName();
// main thread only.
class KLTableViewCellOwner final : public platform::InterfaceLayoutOwner {
 public:
  // A new owner of the layout `nibName`; its cell is null when the layout has no
  // KLTableViewCell connected to "cell" (or there is no such layout).
  [[nodiscard]] static std::shared_ptr<KLTableViewCellOwner> ownerWithNibName(std::string_view nibName);

  [[nodiscard]] std::shared_ptr<KLTableViewCell> cell() const { return cell_.lock(); }

  void connectOutlet(std::string_view name, const std::shared_ptr<platform::View>& object) override;

 private:
  struct PassKey {};

 public:
  explicit KLTableViewCellOwner(PassKey /*key*/) {}

 private:
  std::weak_ptr<KLTableViewCell> cell_;
  std::vector<std::shared_ptr<platform::View>> topLevelObjects_;
};
