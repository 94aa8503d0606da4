#pragma once

#include <memory>

#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

namespace platform {

class RefreshControl;

// A screen that is one table, of which it is the data source and the delegate (with no rows
// until a subclass says otherwise). Its editing switch switches the table's. Made with
// make<TableViewController-kind>(style). Main thread only.
class TableViewController : public ViewController, public TableViewDataSource, public TableViewDelegate {
 public:
  explicit TableViewController(MakeKey key, TableViewStyle style = TableViewStyle::Plain);

  // The view, loaded on first use.
  [[nodiscard]] std::shared_ptr<TableView> tableView();
  // The table's.
  [[nodiscard]] std::shared_ptr<RefreshControl> refreshControl();
  void setRefreshControl(std::shared_ptr<RefreshControl> control);

  // A table of the screen's size.
  void loadView() override;
  void setEditing(bool editing, bool animated) override;

  std::size_t numberOfRowsInSection(TableView& /*tableView*/, std::size_t /*section*/) override { return 0; }
  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& /*tableView*/,
                                                       const IndexPath& /*indexPath*/) override {
    return nullptr;
  }

 private:
  TableViewStyle style_;
};

}  // namespace platform
