// The table toolkit: which rows have cells, reuse, geometry, selection, updates and their
// consistency check, and what a person's taps, swipes and long presses reach.
#include "platform/ui/TableView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Palette.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Touch.h"
#include "platform/ui/Window.h"
#include "tests/support/MainLoop.h"

namespace {

using platform::IndexPath;
using platform::MenuAction;
using platform::Point;
using platform::Rect;
using platform::TouchPhase;
using platform::TableView;
using platform::TableViewCell;
using Rows = std::vector<IndexPath>;
using Calls = std::vector<std::string>;

// Sections of named rows: cells reused under "Row", titled with the row's name; every call
// from the table that tells of a person's action is written down.
class Model : public platform::TableViewDataSource, public platform::TableViewDelegate {
 public:
  // Each inner vector is one section of row names. headerTitles, tallRow and the other fields are
  // set by tests after construction.
  explicit Model(std::vector<std::vector<std::string>> sections) : sections(std::move(sections)) {}

  std::size_t numberOfSectionsInTableView(TableView& /*tableView*/) override { return sections.size(); }
  std::size_t numberOfRowsInSection(TableView& /*tableView*/, std::size_t section) override {
    return sections[section].size();
  }
  // A cell is made only when none waits under "Row", and cellsMade counts those. With 20 rows and
  // 5 in view, the count stays at 5 after scrolling.
  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) override {
    auto cell = tableView.dequeueReusableCellWithIdentifier("Row");
    if (!cell) {
      cell = platform::make<TableViewCell>(platform::TableViewCellStyle::Default, "Row");
      ++cellsMade;
    }
    cell->textLabel()->setText(sections[indexPath.section][indexPath.row]);
    // The accessory is set on every returned cell, reused or new, so a reloadData after changing
    // `accessory` reaches every visible row.
    cell->setAccessoryType(accessory);
    return cell;
  }
  std::optional<std::string> titleForHeaderInSection(TableView& /*tableView*/, std::size_t section) override {
    // Sections past the end of headerTitles get no title. The layout test expects such a section
    // to have no header or footer view.
    return section < headerTitles.size() ? std::optional(headerTitles[section]) : std::nullopt;
  }
  // `editable` starts false. The swipe test expects a swipe to be refused until it is set.
  bool canEditRowAtIndexPath(TableView& /*tableView*/, const IndexPath& /*indexPath*/) override { return editable; }
  void commitEditingStyle(TableView& /*tableView*/, platform::TableViewCellEditingStyle style,
                          const IndexPath& indexPath) override {
    record(style == platform::TableViewCellEditingStyle::Delete ? "commit delete" : "commit other", indexPath);
  }

  std::optional<double> heightForRowAtIndexPath(TableView& /*tableView*/, const IndexPath& indexPath) override {
    // Only tallRow answers 100. Any other row answers nullopt and gets the table's default height
    // of 44.
    return indexPath == tallRow ? std::optional(100.0) : std::nullopt;
  }
  void willDisplayCell(TableView& /*tableView*/, TableViewCell& cell, const IndexPath& indexPath) override {
    // Runs the test's hook, if one is set, each time a cell is about to be shown. The separator
    // test uses it to count displays and to give one cell its own inset.
    if (onDisplay) onDisplay(cell, indexPath);
  }
  void didSelectRowAtIndexPath(TableView& /*tableView*/, const IndexPath& indexPath) override {
    record("select", indexPath);
  }
  void didDeselectRowAtIndexPath(TableView& /*tableView*/, const IndexPath& indexPath) override {
    record("deselect", indexPath);
  }
  void accessoryButtonTappedForRowWithIndexPath(TableView& /*tableView*/, const IndexPath& indexPath) override {
    record("accessory", indexPath);
  }
  // The menu is allowed for every row, but canPerformAction offers only Copy. A Paste choice is
  // therefore expected to be refused.
  bool shouldShowMenuForRowAtIndexPath(TableView& /*tableView*/, const IndexPath& /*indexPath*/) override {
    return true;
  }
  bool canPerformAction(TableView& /*tableView*/, MenuAction action, const IndexPath& /*indexPath*/) override {
    return action == MenuAction::Copy;
  }
  void performAction(TableView& /*tableView*/, MenuAction action, const IndexPath& indexPath) override {
    record(action == MenuAction::Copy ? "copy" : "other action", indexPath);
  }

  std::vector<std::vector<std::string>> sections;
  std::vector<std::string> headerTitles;
  std::optional<IndexPath> tallRow;
  platform::TableViewCellAccessoryType accessory = platform::TableViewCellAccessoryType::None;
  bool editable = false;
  std::function<void(TableViewCell&, const IndexPath&)> onDisplay;
  int cellsMade = 0;
  Calls calls;

 private:
  // Formats entries as the call name plus describe(indexPath), for example "select [0, 1]",
  // matching the strings in the expectations.
  void record(const std::string& call, const IndexPath& indexPath) {
    calls.push_back(call + " " + platform::describe(indexPath));
  }
};

// names(3) gives "row 0", "row 1", "row 2". The prefix lets a second section have different names.
std::vector<std::string> names(int count, const std::string& prefix = "row ") {
  std::vector<std::string> rows;
  for (int index = 0; index < count; ++index) rows.push_back(prefix + std::to_string(index));
  return rows;
}

// A 320×200 table (rows 44 high, so rows 0 to 4 are in view at the top) over `model`.
struct Table {
  explicit Table(std::vector<std::vector<std::string>> sections)
      : model(std::make_shared<Model>(std::move(sections))) {
    // The same Model serves as data source and delegate. The Table struct's shared_ptr is what
    // keeps it alive, which the no-data-source test relies on.
    table->setDataSource(model);
    table->setDelegate(model);
  }

  std::string titleOfRow(const IndexPath& indexPath) {
    const auto cell = table->cellForRowAtIndexPath(indexPath);
    // Rows out of view or past the count have no cell, so they read "(no cell)" instead of a null
    // dereference.
    return cell ? cell->textLabel()->text() : "(no cell)";
  }
  // Exchanging with an empty list hands back the log and clears it, so each check sees only the
  // calls since the last take.
  Calls takeCalls() { return std::exchange(model->calls, {}); }

  std::shared_ptr<Model> model;
  std::shared_ptr<TableView> table =
      platform::make<TableView>(Rect::make(0, 0, 320, 200), platform::TableViewStyle::Plain);
};

// With a 200 height and 44 per row, rows 0 to 4 touch the view (row 4 spans 176 to 220). An offset
// of 440 = 10 × 44 brings rows 10 to 14.
TEST(TableViewTest, OnlyRowsInViewHaveCellsAndScrolledOutCellsAreReused) {
  Table rows({names(20)});

  EXPECT_EQ(rows.table->indexPathsForVisibleRows(), (Rows{{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}}));
  EXPECT_EQ(rows.titleOfRow({0, 4}), "row 4");
  EXPECT_EQ(rows.table->cellForRowAtIndexPath({0, 5}), nullptr) << "out of view";
  EXPECT_EQ(rows.table->contentSize().height, 20 * 44);
  EXPECT_EQ(rows.model->cellsMade, 5);

  rows.table->setContentOffset({0, 440});

  EXPECT_EQ(rows.table->indexPathsForVisibleRows(), (Rows{{0, 10}, {0, 11}, {0, 12}, {0, 13}, {0, 14}}));
  EXPECT_EQ(rows.table->cellForRowAtIndexPath({0, 0}), nullptr);
  EXPECT_EQ(rows.titleOfRow({0, 10}), "row 10");
  EXPECT_EQ(rows.table->cellForRowAtIndexPath({0, 10})->frame(), Rect::make(0, 440, 320, 44))
      << "in content coordinates";
  EXPECT_EQ(rows.model->cellsMade, 5) << "the rows that left gave their cells to those that came";
}

// After reload, the two remaining rows reuse cells from the three already made, so no new cell is
// made. The selection is dropped and the old selected cell is cleared.
TEST(TableViewTest, ReloadGivesTheCellsInViewBackToTheDataSource) {
  Table rows({names(3)});
  const auto first = rows.table->cellForRowAtIndexPath({0, 0});
  rows.table->selectRowAtIndexPath({0, 1}, false);
  rows.model->sections[0] = {"a", "b"};

  rows.table->reloadData();

  EXPECT_EQ(rows.table->numberOfRowsInSection(0), 2u);
  EXPECT_EQ(rows.titleOfRow({0, 0}), "a");
  EXPECT_EQ(rows.titleOfRow({0, 2}), "(no cell)");
  EXPECT_EQ(rows.model->cellsMade, 3) << "no new cell";
  EXPECT_TRUE(rows.table->indexPathsForSelectedRows().empty());
  EXPECT_FALSE(first->isSelected());
}

TEST(TableViewTest, HeightsHeadersAndFootersPlaceTheRows) {
  Table rows({names(2), names(1, "other ")});
  rows.model->headerTitles = {"First", "Second"};
  rows.model->tallRow = IndexPath{0, 1};
  rows.table->setFrame(Rect::make(0, 0, 320, 600));
  rows.table->setTableHeaderView(platform::make<platform::View>(Rect::make(0, 0, 1, 30)));
  rows.table->setTableFooterView(platform::make<platform::View>(Rect::make(0, 0, 1, 20)));
  auto background = platform::make<platform::View>();
  rows.table->setBackgroundView(background);
  rows.table->layoutIfNeeded();

  // Header view 30, title 28, rows 44 and 100, title 28, row 44, footer view 20.
  EXPECT_EQ(rows.table->rectForRowAtIndexPath({0, 0}), Rect::make(0, 58, 320, 44));
  // Row 0 spans 58 to 102, so row 1 starts at 102. At the tall height of 100 it ends at 202, where
  // section 1's 28-high title begins.
  EXPECT_EQ(rows.table->rectForRowAtIndexPath({0, 1}), Rect::make(0, 102, 320, 100));
  EXPECT_EQ(rows.table->rectForRowAtIndexPath({1, 0}), Rect::make(0, 230, 320, 44));
  // A row past a section's count gets an empty Rect.
  EXPECT_EQ(rows.table->rectForRowAtIndexPath({1, 1}), Rect{}) << "no such row";
  // The header view keeps its 30 height but is widened from 1 to the table's 320.
  EXPECT_EQ(rows.table->tableHeaderView()->frame(), Rect::make(0, 0, 320, 30));
  EXPECT_EQ(rows.table->tableFooterView()->frame(), Rect::make(0, 274, 320, 20));
  EXPECT_EQ(rows.table->contentSize().height, 294);
  const auto header = rows.table->headerViewForSection(1);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->frame(), Rect::make(0, 202, 320, 28));
  EXPECT_NE(header->recursiveDescription().find("\"Second\""), std::string::npos) << header->recursiveDescription();
  EXPECT_EQ(rows.table->footerViewForSection(0), nullptr) << "no footer title";

  rows.table->setContentOffset({0, 50});
  rows.table->layoutIfNeeded();
  // The background's frame follows the content offset (y 50), so it stays over the visible area
  // and remains the first subview, behind the rows.
  EXPECT_EQ(background->frame(), Rect::make(0, 50, 320, 600)) << "the background does not scroll";
  EXPECT_EQ(rows.table->subviews().front(), background);
}

TEST(TableViewTest, CellStylesPlaceTheirLabels) {
  const struct {
    platform::TableViewCellStyle style;
    bool hasDetail;
    Rect text;
    Rect detail;
  } cases[] = {
      {platform::TableViewCellStyle::Default, false, Rect::make(15, 0, 290, 44), {}},
      {platform::TableViewCellStyle::Value1, true, Rect::make(15, 0, 145, 44), Rect::make(160, 0, 145, 44)},
      {platform::TableViewCellStyle::Subtitle, true, Rect::make(15, 0, 290, 22), Rect::make(15, 22, 290, 22)},
  };
  for (const auto& row : cases) {
    // Labels failures with the style's integer value, so a failing case can be told apart.
    SCOPED_TRACE(static_cast<int>(row.style));
    auto cell = platform::make<TableViewCell>(row.style, std::nullopt);
    cell->setFrame(Rect::make(0, 0, 320, 44));
    const auto text = cell->textLabel();
    const auto detail = cell->detailTextLabel();
    cell->layoutIfNeeded();

    ASSERT_EQ(detail != nullptr, row.hasDetail);
    EXPECT_EQ(text->frame(), row.text);
    if (detail) {
      EXPECT_EQ(detail->frame(), row.detail);
    }
  }
}

// Single selection: a second tap deselects the first row before selecting the new one, and the
// delegate hears both. Row 12 lies below the 200-high view, so the tap fails.
TEST(TableViewTest, TapSelectsOneRowAndTellsTheDelegateOfBothRows) {
  Table rows({names(20)});

  ASSERT_TRUE(rows.table->tapRowAtIndexPath({0, 1}));
  ASSERT_TRUE(rows.table->tapRowAtIndexPath({0, 3}));
  EXPECT_FALSE(rows.table->tapRowAtIndexPath({0, 12})) << "a person cannot touch a row out of view";

  EXPECT_EQ(rows.takeCalls(), (Calls{"select [0, 1]", "deselect [0, 1]", "select [0, 3]"}));
  EXPECT_EQ(rows.table->indexPathsForSelectedRows(), (Rows{{0, 3}}));
  EXPECT_TRUE(rows.table->cellForRowAtIndexPath({0, 3})->isSelected());
  EXPECT_FALSE(rows.table->cellForRowAtIndexPath({0, 1})->isSelected());

  // Deselecting in code updates the selection but sends no delegate call.
  rows.table->deselectRowAtIndexPath({0, 3}, true);
  EXPECT_TRUE(rows.takeCalls().empty()) << "a program's deselection is not told";
  EXPECT_EQ(rows.table->indexPathForSelectedRow(), std::nullopt);
}

// Multiple selection while editing: the selection made beforehand is dropped on entering editing.
// Each tap toggles a row, so row 4, tapped twice, ends unselected. The result is sorted (1, 2, 3)
// whatever the tap order.
TEST(TableViewTest, EditingWithMultipleSelectionTogglesRowsAndKeepsThemAscending) {
  Table rows({names(5)});
  rows.table->setAllowsMultipleSelectionDuringEditing(true);
  rows.table->selectRowAtIndexPath({0, 0}, false);

  rows.table->setEditing(true, true);
  EXPECT_TRUE(rows.table->indexPathsForSelectedRows().empty()) << "editing starts without a selection";
  EXPECT_TRUE(rows.table->cellForRowAtIndexPath({0, 2})->isEditing());
  for (const std::size_t row : {3, 1, 4, 2, 4}) ASSERT_TRUE(rows.table->tapRowAtIndexPath({0, row}));

  EXPECT_EQ(rows.table->indexPathsForSelectedRows(), (Rows{{0, 1}, {0, 2}, {0, 3}}));
  EXPECT_EQ(rows.takeCalls(),
            (Calls{"select [0, 3]", "select [0, 1]", "select [0, 4]", "select [0, 2]", "deselect [0, 4]"}));

  rows.table->setEditing(false, true);
  EXPECT_TRUE(rows.table->indexPathsForSelectedRows().empty());
  EXPECT_FALSE(rows.table->cellForRowAtIndexPath({0, 2})->isEditing());
}

TEST(TableViewTest, RowUpdatesMoveCellsAndSelectionAndAreRecorded) {
  Table rows({names(4)});
  const auto third = rows.table->cellForRowAtIndexPath({0, 2});
  rows.table->selectRowAtIndexPath({0, 3}, false);

  // The data source is changed before the table is told. The table checks the new count against
  // the update.
  rows.model->sections[0].erase(rows.model->sections[0].begin() + 1);
  rows.table->deleteRowsAtIndexPaths({{0, 1}}, platform::TableViewRowAnimation::Automatic);

  EXPECT_EQ(rows.table->numberOfRowsInSection(0), 3u);
  // After deleting row 1, the old row 2 keeps its cell and moves to row 1 at y 44. The selected
  // row 3 becomes 2, then 3 again after the insert at 0.
  EXPECT_EQ(rows.table->cellForRowAtIndexPath({0, 1}), third) << "the rows below moved up with their cells";
  EXPECT_EQ(third->frame().origin.y, 44);
  EXPECT_EQ(rows.table->indexPathsForSelectedRows(), (Rows{{0, 2}}));

  rows.model->sections[0].insert(rows.model->sections[0].begin(), "new");
  rows.table->insertRowsAtIndexPaths({{0, 0}}, platform::TableViewRowAnimation::Fade);

  EXPECT_EQ(rows.titleOfRow({0, 0}), "new");
  EXPECT_EQ(rows.table->cellForRowAtIndexPath({0, 2}), third);
  EXPECT_EQ(rows.table->indexPathsForSelectedRows(), (Rows{{0, 3}}));

  rows.model->sections[0][0] = "renamed";
  rows.table->reloadRowsAtIndexPaths({{0, 0}}, platform::TableViewRowAnimation::None);
  EXPECT_EQ(rows.titleOfRow({0, 0}), "renamed");

  using Update = TableView::RowUpdate;
  // Each update is recorded with its kind, paths and animation, in the order the calls were made.
  EXPECT_EQ(rows.table->rowUpdates(),
            (std::vector<Update>{{Update::Kind::Delete, {{0, 1}}, platform::TableViewRowAnimation::Automatic},
                                 {Update::Kind::Insert, {{0, 0}}, platform::TableViewRowAnimation::Fade},
                                 {Update::Kind::Reload, {{0, 0}}, platform::TableViewRowAnimation::None}}));
}

// Deleting one of 4 rows while the data source still counts 4 breaks the count rule. In debug
// builds this is expected to stop the program with the quoted message.
TEST(TableViewTest, UpdateThatTheDataSourceDoesNotFollowIsAFault) {
  Table rows({names(4)});
  ASSERT_EQ(rows.table->numberOfRowsInSection(0), 4u);
  // Clears the log first, so the check below sees only the message from this update.
  platform::clearLoggedMessages();

  // The data source still counts 4 rows.
  EXPECT_DEBUG_DEATH(rows.table->deleteRowsAtIndexPaths({{0, 1}}, platform::TableViewRowAnimation::Automatic),
                     "counts its rows as the table's updates say");

  // Where it does not stop the program, it is logged and the table shows what the data
  // source says.
  const auto logged = platform::loggedMessages();
  // The message is only logged where the failed update did not end the program, so it is checked
  // only if present. Either way the table then keeps the data source's 4 rows.
  if (!logged.empty()) {
    EXPECT_EQ(logged.back(), "table view: invalid update: the data source counts (4) rows after deleting 1 of (4), "
                             "not (3)");
  }
  EXPECT_EQ(rows.table->numberOfRowsInSection(0), 4u);
  EXPECT_EQ(rows.titleOfRow({0, 3}), "row 3");
}

// A swipe needs an editable row and a table out of editing mode. A tap on another row only hides
// the confirmation. The delete button commits once and then is gone.
TEST(TableViewTest, SwipeShowsTheDeleteButtonOnlyForEditableRowsOutOfEditing) {
  Table rows({names(3)});

  EXPECT_FALSE(rows.table->swipeToDeleteRowAtIndexPath({0, 1})) << "rows are not editable unless answered";
  rows.model->editable = true;
  ASSERT_TRUE(rows.table->swipeToDeleteRowAtIndexPath({0, 1}));
  EXPECT_EQ(rows.table->rowShowingDeleteConfirmation(), IndexPath({0, 1}));
  EXPECT_TRUE(rows.table->cellForRowAtIndexPath({0, 1})->isShowingDeleteConfirmation());

  ASSERT_TRUE(rows.table->tapRowAtIndexPath({0, 2}));
  EXPECT_EQ(rows.table->rowShowingDeleteConfirmation(), std::nullopt) << "a tap elsewhere hides it";
  EXPECT_TRUE(rows.takeCalls().empty()) << "and selects nothing";

  ASSERT_TRUE(rows.table->swipeToDeleteRowAtIndexPath({0, 1}));
  EXPECT_TRUE(rows.table->tapDeleteConfirmationButton());
  EXPECT_FALSE(rows.table->tapDeleteConfirmationButton()) << "the button is gone";
  EXPECT_EQ(rows.takeCalls(), (Calls{"commit delete [0, 1]"}));

  rows.table->setEditing(true, false);
  EXPECT_FALSE(rows.table->swipeToDeleteRowAtIndexPath({0, 1}));
}

// The first tap fails because the cells were built without an accessory button. The reloadData
// after setting DetailButton gives the visible cells one.
TEST(TableViewTest, AccessoryButtonAndEditMenuReachTheDelegate) {
  Table rows({names(3)});
  EXPECT_FALSE(rows.table->tapAccessoryButtonForRowAtIndexPath({0, 0})) << "no accessory button";
  rows.model->accessory = platform::TableViewCellAccessoryType::DetailButton;
  rows.table->reloadData();

  EXPECT_TRUE(rows.table->tapAccessoryButtonForRowAtIndexPath({0, 2}));

  // A long press shows the menu with the actions the delegate allows. Choosing an action not
  // offered is refused, and choosing Copy performs it and closes the menu.
  ASSERT_TRUE(rows.table->longPressRowAtIndexPath({0, 1}));
  EXPECT_EQ(rows.table->menuActions(), std::vector<MenuAction>{MenuAction::Copy});
  EXPECT_FALSE(rows.table->chooseMenuAction(MenuAction::Paste)) << "not offered";
  EXPECT_TRUE(rows.table->chooseMenuAction(MenuAction::Copy));
  EXPECT_TRUE(rows.table->menuActions().empty());

  EXPECT_EQ(rows.takeCalls(), (Calls{"accessory [0, 2]", "copy [0, 1]"}));
}

// A second pull while refreshing sends nothing. Only after endRefreshing can a pull send
// ValueChanged again. The 60-high control sits at y -60, just above row 0.
TEST(TableViewTest, PullToRefreshSendsOnceUntilEnded) {
  Table rows({names(1)});
  auto refresh = platform::make<platform::RefreshControl>();
  int pulls = 0;
  refresh->addAction(platform::ControlEvent::ValueChanged, [&] { ++pulls; });
  rows.table->setRefreshControl(refresh);

  refresh->pullToRefresh();
  refresh->pullToRefresh();
  EXPECT_EQ(pulls, 1);
  EXPECT_TRUE(refresh->isRefreshing());

  refresh->endRefreshing();
  refresh->pullToRefresh();
  EXPECT_EQ(pulls, 2);
  rows.table->layoutIfNeeded();
  EXPECT_EQ(refresh->frame(), Rect::make(0, -60, 320, 60)) << "just above the content";
}

// The table fills the window behind the bars. Adjusted top inset is 10 + 64 = 74 and bottom is 50
// + 49 = 99. With Never, only the table's own inset remains.
TEST(TableViewTest, AutomaticInsetAdjustmentAddsTheBarsThatCoverTheTable) {
  auto tabs = platform::make<platform::TabBarController>();
  tabs->setViewControllers(
      {platform::NavigationController::makeWithRootViewController(platform::make<platform::ViewController>())});
  auto window = platform::make<platform::Window>(platform::Screen::mainScreen().bounds());
  window->setRootViewController(tabs);
  window->makeKeyAndVisible();
  // Behind the status and navigation bars (64) and the tab bar (49).
  auto table = platform::make<TableView>(window->bounds(), platform::TableViewStyle::Plain);
  tabs->view()->insertSubviewAtIndex(table, 0);
  table->setContentInset({10, 0, 50, 0});

  EXPECT_EQ(table->adjustedContentInset(), (platform::EdgeInsets{74, 0, 99, 0}));
  table->setContentInsetAdjustmentBehavior(platform::ScrollViewContentInsetAdjustmentBehavior::Never);
  EXPECT_EQ(table->adjustedContentInset(), (platform::EdgeInsets{10, 0, 50, 0}));
}

// Where the lines under the rows are drawn across, from their left end to their right.
std::vector<std::pair<double, double>> rowLines(const TableView& table) {
  platform::Canvas canvas;
  // Draws the table and its subviews into a recording canvas. Only horizontal lines in the
  // separator colour are kept, as left and right x positions.
  table.drawHierarchy(canvas);
  std::vector<std::pair<double, double>> lines;
  for (const auto& command : canvas.commands()) {
    const auto* line = std::get_if<platform::Canvas::Line>(&command);
    if (line && line->from.y == line->to.y && line->color == platform::palette::separator) {
      lines.emplace_back(line->from.x, line->to.x);
    }
  }
  return lines;
}

// Rows use the table's default left inset of 15, giving lines from 15 to 320. Row 1's own inset
// (left 0, right 20) gives 0 to 300 and is not replaced when the table inset changes to 5.
TEST(TableViewTest, LinesUnderRowsRunFromTheTablesSeparatorInsetUnlessTheCellSetsItsOwn) {
  Table rows({names(3)});
  std::vector<IndexPath> displayed;
  rows.model->onDisplay = [&](TableViewCell& cell, const IndexPath& indexPath) {
    displayed.push_back(indexPath);
    if (indexPath.row == 1) cell.setSeparatorInset({.left = 0, .right = 20});
  };
  rows.table->layoutIfNeeded();
  EXPECT_EQ(displayed, (Rows{{0, 0}, {0, 1}, {0, 2}})) << "each cell as it comes into view";
  using Lines = std::vector<std::pair<double, double>>;
  EXPECT_EQ(rowLines(*rows.table), (Lines{{15, 320}, {0, 300}, {15, 320}}));

  rows.table->setSeparatorInset({.left = 5});
  // A changed table inset shows on the next drawing without another layout, and redrawing sends no
  // new willDisplayCell.
  EXPECT_EQ(rowLines(*rows.table), (Lines{{5, 320}, {0, 300}, {5, 320}}));
  rows.table->layoutIfNeeded();
  EXPECT_EQ(displayed.size(), 3u) << "cells already shown are not shown again";
}

// When the inner scope ends, the Table struct and its Model are destroyed while the table lives
// on. After reloadData the table is expected to have no sections and no cells.
TEST(TableViewTest, TableWithoutDataSourceHasNoRows) {
  std::shared_ptr<TableView> table;
  {
    Table rows({names(3)});
    table = rows.table;
    ASSERT_EQ(table->visibleCells().size(), 3u);
  }
  table->reloadData();
  EXPECT_EQ(table->numberOfSections(), 0u);
  EXPECT_TRUE(table->visibleCells().empty());
}

// What a person's touches reach through the window: the same path the display's mouse takes.
struct TouchedTable : Table {
  // The table is put into a window and the window shown, so sendTouch and sendScrollWheel reach
  // it.
  explicit TouchedTable(std::vector<std::vector<std::string>> sections) : Table(std::move(sections)) {
    window->addSubview(table);
    window->setHidden(false);
  }

  void tap(Point point) {
    window->sendTouch(TouchPhase::Began, point);
    window->sendTouch(TouchPhase::Ended, point);
  }
  // The middle Moved point makes the drag move in two steps before it ends.
  void drag(Point from, Point to) {
    window->sendTouch(TouchPhase::Began, from);
    window->sendTouch(TouchPhase::Moved, Point{(from.x + to.x) / 2, (from.y + to.y) / 2});
    window->sendTouch(TouchPhase::Moved, to);
    window->sendTouch(TouchPhase::Ended, to);
  }

  std::shared_ptr<platform::Window> window = platform::make<platform::Window>(Rect::make(0, 0, 320, 480));
};

TEST(TableViewTouches, TapsSelectRowsOrTheirDetailButtonsAndDragsAndTheWheelScroll) {
  TouchedTable rows({names(20)});
  rows.model->accessory = platform::TableViewCellAccessoryType::DetailButton;
  rows.table->reloadData();

  // y 66 lies in row 1 (44 to 88). x 300 lands on row 0's detail button at the right end, which
  // calls the accessory handler instead of selecting.
  rows.tap({100, 66});
  rows.tap({300, 22});
  EXPECT_EQ(rows.takeCalls(), (Calls{"select [0, 1]", "accessory [0, 0]"}));

  // Dragging up by 180 - 92 = 88 points sets the offset to 88. A tap at y 22 then hits content y
  // 110, which is row 2.
  rows.drag({100, 180}, {100, 92});
  EXPECT_EQ(rows.table->contentOffset(), (Point{0, 88})) << "the content follows the finger";
  EXPECT_TRUE(rows.takeCalls().empty()) << "a drag taps nothing";
  rows.tap({100, 22});
  EXPECT_EQ(rows.takeCalls(), (Calls{"deselect [0, 1]", "select [0, 2]"})) << "the row now under the finger";

  rows.drag({100, 20}, {100, 400});
  EXPECT_EQ(rows.table->contentOffset(), (Point{0, 0})) << "let go past the top, it springs back";
  rows.window->sendScrollWheel({100, 100}, {0, 10000});
  // The wheel clamps at the content height minus the view height: 880 - 200 = 680.
  EXPECT_EQ(rows.table->contentOffset(), (Point{0, 20 * 44 - 200})) << "no further than the last row";
}

TEST(TableViewTouches, SwipeLeftShowsTheDeleteButtonWhoseTapDeletesTheRow) {
  TouchedTable rows({names(3)});
  rows.model->editable = true;

  // A leftward drag of 100 over row 1 shows its delete button. layoutIfNeeded places the button
  // before the taps are sent.
  rows.drag({250, 66}, {150, 70});
  ASSERT_EQ(rows.table->rowShowingDeleteConfirmation(), IndexPath({0, 1}));
  rows.table->layoutIfNeeded();
  rows.tap({100, 110});
  EXPECT_EQ(rows.table->rowShowingDeleteConfirmation(), std::nullopt);
  EXPECT_TRUE(rows.takeCalls().empty()) << "a tap elsewhere only hid the button";

  rows.drag({250, 66}, {150, 70});
  rows.table->layoutIfNeeded();
  // x 300 on row 1 hits the delete button at the cell's right end and commits the delete. The tap
  // at y 110 before it fell on row 2 and only hid the button.
  rows.tap({300, 66});
  EXPECT_EQ(rows.takeCalls(), (Calls{"commit delete [0, 1]"}));
}

TEST(TableViewTouches, TouchHeldOnARowShowsItsMenuAndTapsNothing) {
  // Virtual time lets the test advance the hold by 0.6 seconds. Draining the main loop runs the
  // press timer before the touch ends, so the lift is not taken as a tap.
  platform::clock::useVirtualTime(platform::Date(0));
  TouchedTable rows({names(5)});

  rows.window->sendTouch(TouchPhase::Began, {100, 150});
  platform::clock::advance(0.6);
  testsupport::drainMainLoop();
  rows.window->sendTouch(TouchPhase::Ended, {100, 150});

  EXPECT_EQ(rows.table->menuActions(), std::vector<MenuAction>{MenuAction::Copy});
  EXPECT_TRUE(rows.takeCalls().empty());
}

TEST(TableViewTouches, PullPastTheTopStartsTheRefreshControlAndSpringsBack) {
  TouchedTable rows({names(3)});
  auto refresh = platform::make<platform::RefreshControl>();
  int pulls = 0;
  refresh->addAction(platform::ControlEvent::ValueChanged, [&] { ++pulls; });
  rows.table->setRefreshControl(refresh);

  // A pull of 70 points does not start a refresh, but one of 250 does. Both leave the offset back
  // at 0 after release.
  rows.drag({100, 50}, {100, 120});
  EXPECT_EQ(pulls, 0) << "not far enough";
  rows.drag({100, 50}, {100, 300});
  EXPECT_EQ(pulls, 1);
  EXPECT_EQ(rows.table->contentOffset(), (Point{0, 0}));
}

}  // namespace
