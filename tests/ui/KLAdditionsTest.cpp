/*
 * Tests that kl_realoadCellInTableView asks the cell's table to reload that cell's row, recorded
 * as one Reload row update with automatic animation. It also tests that the call does nothing for
 * a cell out of view or in no table. Rows serves five titles in a single section.
 */
#include "ui/KLAdditions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

namespace {

using platform::IndexPath;

class Rows : public platform::TableViewDataSource {
 public:
  std::size_t numberOfRowsInSection(platform::TableView& /*tableView*/, std::size_t /*section*/) override {
    return titles.size();
  }
  std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& /*tableView*/,
                                                                 const IndexPath& indexPath) override {
    auto cell = platform::make<platform::TableViewCell>(platform::TableViewCellStyle::Default, std::nullopt);
    // The text is read from titles on each call, so changing titles and then reloading shows the
    // new text.
    cell->textLabel()->setText(titles[indexPath.row]);
    return cell;
  }

  std::vector<std::string> titles{"a", "b", "c", "d", "e"};
};

TEST(KLAdditionsTest, CellReloadsItsOwnRowOnlyWhileInView) {
  auto rows = std::make_shared<Rows>();
  auto table = platform::make<platform::TableView>(platform::Rect::make(0, 0, 320, 100), platform::TableViewStyle::Plain);
  table->setDataSource(rows);
  const auto second = table->cellForRowAtIndexPath({0, 1});
  ASSERT_TRUE(second);
  // Only the data changes here; the shown cell keeps "b" until its row is reloaded.
  rows->titles[1] = "B";

  kl_realoadCellInTableView(*second);

  EXPECT_EQ(table->cellForRowAtIndexPath({0, 1})->textLabel()->text(), "B");
  using Update = platform::TableView::RowUpdate;
  EXPECT_EQ(table->rowUpdates(),
            (std::vector<Update>{{Update::Kind::Reload, {{0, 1}}, platform::TableViewRowAnimation::Automatic}}));

  // Scrolling by the table's full 100-point height is expected to take the second row's cell out
  // of view while row 2's cell stays in view.
  table->setContentOffset({0, 100});
  kl_realoadCellInTableView(*table->cellForRowAtIndexPath({0, 2}));
  kl_realoadCellInTableView(*second);
  auto loose = platform::make<platform::TableViewCell>(platform::TableViewCellStyle::Default, std::nullopt);
  kl_realoadCellInTableView(*loose);
  // The two updates are the first reload and the one from row 2's cell; the scrolled-away cell and
  // the loose cell add none.
  EXPECT_EQ(table->rowUpdates().size(), 2u) << "only the cell in view reloaded its row";
}

}  // namespace
