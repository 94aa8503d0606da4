// Rows dragged to another place while a table edits, and a table scrolled to a row.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

namespace {

using platform::IndexPath;
using platform::TableView;

// One section of named rows, which moves its own names as the table tells it.
class Names : public platform::TableViewDataSource {
 public:
  explicit Names(int count) {
    for (int index = 0; index < count; ++index) rows.push_back("row " + std::to_string(index));
  }
  std::size_t numberOfRowsInSection(TableView& /*tableView*/, std::size_t /*section*/) override { return rows.size(); }
  std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(TableView& tableView,
                                                                 const IndexPath& indexPath) override {
    auto cell = tableView.dequeueReusableCellWithIdentifier("Row");
    if (!cell) cell = platform::make<platform::TableViewCell>(platform::TableViewCellStyle::Default, "Row");
    cell->textLabel()->setText(rows[indexPath.row]);
    return cell;
  }
  bool canMoveRowAtIndexPath(TableView& /*tableView*/, const IndexPath& indexPath) override {
    return indexPath.row != fixedRow;
  }
  void moveRowAtIndexPath(TableView& /*tableView*/, const IndexPath& from, const IndexPath& to) override {
    const std::string moved = rows[from.row];
    rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(from.row));
    rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(to.row), moved);
  }

  std::vector<std::string> rows;
  std::size_t fixedRow = 99;
};

// 200 points high, rows 44 high: rows 0 to 4 in view at the top.
struct Table {
  explicit Table(int rows) : names(std::make_shared<Names>(rows)) { table->setDataSource(names); }

  [[nodiscard]] std::vector<std::string> shown() const {
    std::vector<std::string> titles;
    for (const auto& cell : table->visibleCells()) titles.push_back(cell->textLabel()->text());
    return titles;
  }

  std::shared_ptr<Names> names;
  std::shared_ptr<TableView> table =
      platform::make<TableView>(platform::Rect::make(0, 0, 320, 200), platform::TableViewStyle::Plain);
};

TEST(TableViewReorderTest, ADragMovesTheRowOnlyWhileEditingAndWhereTheDataSourceLetsIt) {
  Table rows(4);
  EXPECT_FALSE(rows.table->dragRowAtIndexPath({0, 0}, {0, 2})) << "not editing";
  rows.table->setEditing(true, false);
  rows.names->fixedRow = 3;
  EXPECT_FALSE(rows.table->dragRowAtIndexPath({0, 3}, {0, 0})) << "a row that may not move";
  EXPECT_FALSE(rows.table->dragRowAtIndexPath({0, 0}, {0, 4})) << "past the last row";
  EXPECT_EQ(rows.shown(), (std::vector<std::string>{"row 0", "row 1", "row 2", "row 3"}));

  ASSERT_TRUE(rows.table->dragRowAtIndexPath({0, 0}, {0, 2}));

  EXPECT_EQ(rows.shown(), (std::vector<std::string>{"row 1", "row 2", "row 0", "row 3"}));
}

TEST(TableViewReorderTest, ScrollingToARowMovesAsLittleAsBringsItWholeIntoView) {
  Table rows(20);
  struct Case {
    std::size_t row;
    double offset;
  };
  // Row 10 ends at 484: its bottom comes to the table's bottom (484 - 200). Row 8 lies inside
  // the view then; row 2 starts above it.
  for (const Case step : {Case{10, 284}, Case{8, 284}, Case{2, 88}}) {
    rows.table->scrollToRowAtIndexPath({0, step.row}, false);
    EXPECT_EQ(rows.table->contentOffset().y, step.offset) << "row " << step.row;
  }
  rows.table->scrollToRowAtIndexPath({0, 20}, false);
  EXPECT_EQ(rows.table->contentOffset().y, 88) << "a row past the count";
}

}  // namespace
