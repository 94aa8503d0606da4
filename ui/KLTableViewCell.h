#pragma once

#include <any>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TypeName.h"
#include "ui/KLTableViewCellModelSource.h"
#include "ui/KLTableViewCellOwner.h"

// A table cell whose layout is the interface layout named after its class, made and filled
// by one factory. Whatever the layout says, its cells are queued for reuse under their
// class's name. Subclasses fill their views from a row's model in configureWithModel().
// Main thread only.
class KLTableViewCell : public platform::TableViewCell {
 public:
  explicit KLTableViewCell(platform::MakeKey key);

  // The name cells of class `Cell` are queued under.
  template <class Cell>
  [[nodiscard]] static std::string reuseIdentifierOfClass() {
    return platform::classNameOf<Cell>();
  }
  // The name of this cell's class.
  [[nodiscard]] std::optional<std::string> reuseIdentifier() const override { return typeName(); }

  // A cell of class `Cell` for a row: one waiting for reuse in `tableView`, else a new one
  // from the layout named after the class; then, when there is a model source, filled from
  // the row's model. Null when the layout holds no such cell.
  template <class Cell>
  [[nodiscard]] static std::shared_ptr<Cell> cellForTableView(platform::TableView& tableView,
                                                              const platform::IndexPath& indexPath,
                                                              KLTableViewCellModelSource* modelSource) {
    static_assert(std::is_base_of_v<KLTableViewCell, Cell>, "makes KLTableViewCells");
    const std::string name = reuseIdentifierOfClass<Cell>();
    auto cell = std::dynamic_pointer_cast<Cell>(tableView.dequeueReusableCellWithIdentifier(name));
    if (!cell) cell = std::dynamic_pointer_cast<Cell>(KLTableViewCellOwner::ownerWithNibName(name)->cell());
    if (cell && modelSource) cell->configureWithModel(modelSource->modelForIndexPath(indexPath));
    return cell;
  }

  // Does nothing here.
  virtual void configureWithModel(const std::any& model);
};
