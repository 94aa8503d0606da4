/*
 * Tests KLTableViewCell::cellForTableView. The cell it returns comes from the interface layout
 * registered under the class's name and is woken as a layout's cell is. It is then configured with
 * its model from the model source. On reloadData, the table dequeues the same cells and configures
 * them again. ProbeCell counts configurations and shows a string model in its label. Texts is both
 * the table's data source and the factory's model source.
 */
#include "ui/KLTableViewCell.h"

#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/InterfaceLayout.h"
#include "platform/ui/Label.h"

namespace {

using platform::IndexPath;

// A cell that shows its model, a text, in its outlet label.
class ProbeCell : public KLTableViewCell {
 public:
  using KLTableViewCell::KLTableViewCell;

  // The count rises before the type check, so a model that is not a string still counts as a
  // configuration but leaves the label as it was.
  void configureWithModel(const std::any& model) override {
    ++configurations;
    if (const auto* text = std::any_cast<std::string>(&model)) label->setText(*text);
  }
  void awakeFromNib() override { awake = true; }

  std::shared_ptr<platform::Label> label;
  int configurations = 0;
  bool awake = false;
};

// As a namespace-scope object, this registers the layout before any test runs. The builder makes
// the cell with its label inside the content view and connects the cell as the "cell" outlet,
// under the same name reuseIdentifierOfClass gives.
const platform::InterfaceLayout::Registration probeLayout("ProbeCell", [](platform::InterfaceLayout::Outlets& outlets) {
  auto cell = platform::make<ProbeCell>();
  cell->label = platform::make<platform::Label>();
  cell->contentView()->addSubview(cell->label);
  outlets.connect("cell", cell);
  return std::vector<std::shared_ptr<platform::View>>{cell};
});

// One section of texts, each row's cell from the factory.
class Texts : public platform::TableViewDataSource, public KLTableViewCellModelSource {
 public:
  std::size_t numberOfRowsInSection(platform::TableView& /*tableView*/, std::size_t /*section*/) override {
    return texts.size();
  }
  std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& tableView,
                                                                 const IndexPath& indexPath) override {
    // Passing this as the model source makes the factory fill each cell from modelForIndexPath.
    return KLTableViewCell::cellForTableView<ProbeCell>(tableView, indexPath, this);
  }
  std::any modelForIndexPath(const IndexPath& indexPath) override { return texts[indexPath.row]; }

  std::vector<std::string> texts{"first", "second"};
};

TEST(KLTableViewCellTest, FactoryMakesCellsFromTheLayoutThenReusesThemFilledAgain) {
  auto texts = std::make_shared<Texts>();
  auto table = platform::make<platform::TableView>(platform::Rect::make(0, 0, 320, 400), platform::TableViewStyle::Plain);
  table->setDataSource(texts);
  const auto first = std::dynamic_pointer_cast<ProbeCell>(table->cellForRowAtIndexPath({0, 0}));
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->awake) << "woken by its layout";
  EXPECT_EQ(first->label->text(), "first");
  EXPECT_EQ(first->reuseIdentifier(), "ProbeCell");
  auto before = table->visibleCells();

  texts->texts = {"renamed", "second"};
  table->reloadData();

  auto after = table->visibleCells();
  // The set comparison checks that the same cell objects are visible before and after reloadData.
  EXPECT_EQ(std::set(before.begin(), before.end()), std::set(after.begin(), after.end())) << "dequeued, not new";
  EXPECT_EQ(std::dynamic_pointer_cast<ProbeCell>(table->cellForRowAtIndexPath({0, 0}))->label->text(), "renamed");
  // One configuration when the cell was made, and one more when reloadData refilled it.
  EXPECT_EQ(first->configurations, 2);
}

TEST(KLTableViewCellTest, FactoryWithoutModelSourceLeavesTheCellAsItsLayoutMadeIt) {
  auto table = platform::make<platform::TableView>(platform::Rect::make(0, 0, 320, 400), platform::TableViewStyle::Plain);

  // Without a data source or a model source, the factory still builds the cell from the layout but
  // never calls configureWithModel.
  const auto cell = KLTableViewCell::cellForTableView<ProbeCell>(*table, {0, 0}, nullptr);

  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->configurations, 0);
  EXPECT_EQ(cell->label->text(), "");
  EXPECT_EQ(KLTableViewCell::reuseIdentifierOfClass<ProbeCell>(), "ProbeCell");
}

}  // namespace
