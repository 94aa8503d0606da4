/*
 * Builds the controller's table when the view loads. The table is the screen's size, uses the
 * style given at construction, and has the controller as both its data source and its delegate.
 * The accessors reach that table through view(). setEditing() updates the controller first and
 * then passes the same switch on to the table.
 */
#include "platform/ui/TableViewController.h"

#include "platform/ui/RefreshControl.h"
#include "platform/ui/Screen.h"

namespace platform {

TableViewController::TableViewController(MakeKey key, TableViewStyle style) : ViewController(key), style_(style) {}

std::shared_ptr<TableView> TableViewController::tableView() { return std::static_pointer_cast<TableView>(view()); }

std::shared_ptr<RefreshControl> TableViewController::refreshControl() { return tableView()->refreshControl(); }

void TableViewController::setRefreshControl(std::shared_ptr<RefreshControl> control) {
  tableView()->setRefreshControl(std::move(control));
}

void TableViewController::loadView() {
  auto table = make<TableView>(Screen::mainScreen().bounds(), style_);
  table->setBackgroundColor(Color::white());
  // shared_from_this() needs a shared_ptr to own the controller already, so this must not run
  // during construction.
  const auto self = std::static_pointer_cast<TableViewController>(shared_from_this());
  table->setDataSource(std::static_pointer_cast<TableViewDataSource>(self));
  table->setDelegate(std::static_pointer_cast<TableViewDelegate>(self));
  setView(std::move(table));
}

void TableViewController::setEditing(bool editing, bool animated) {
  ViewController::setEditing(editing, animated);
  tableView()->setEditing(editing, animated);
}

}  // namespace platform
