/*
 * Reloads a cell's row by asking the cell for its table and that table for the cell's index path;
 * either lookup coming back empty ends the call.
 */
#include "ui/KLAdditions.h"

#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

void kl_realoadCellInTableView(platform::TableViewCell& cell) {
  const auto tableView = cell.tableView();
  if (!tableView) return;
  const auto indexPath = tableView->indexPathForCell(cell);
  if (!indexPath) return;
  tableView->reloadRowsAtIndexPaths({*indexPath}, platform::TableViewRowAnimation::Automatic);
}
