#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/IndexPath.h"
#include "platform/ui/ScrollView.h"

namespace platform {

class TableView;
class TableViewCell;
class Timer;

enum class TableViewStyle { Plain, Grouped };
enum class TableViewCellEditingStyle { None, Delete, Insert };
enum class TableViewRowAnimation { Fade, Right, Left, Top, Bottom, None, Middle, Automatic };
// The actions of a row's edit menu.
enum class MenuAction { Cut, Copy, Paste };

// What a table shows: its sections, rows and cells, and the edits a person makes to them.
// The counts and cells are required; the rest may be left as they are.
class TableViewDataSource {
 public:
  virtual ~TableViewDataSource() = default;
  virtual std::size_t numberOfSectionsInTableView(TableView& /*tableView*/) { return 1; }
  virtual std::size_t numberOfRowsInSection(TableView& tableView, std::size_t section) = 0;
  // A cell for a row coming into view, new or from dequeueReusableCellWithIdentifier().
  virtual std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) = 0;
  virtual std::optional<std::string> titleForHeaderInSection(TableView& /*tableView*/, std::size_t /*section*/) {
    return std::nullopt;
  }
  virtual std::optional<std::string> titleForFooterInSection(TableView& /*tableView*/, std::size_t /*section*/) {
    return std::nullopt;
  }
  // Whether the row may be edited (deleted by a swipe, say); no row may unless answered.
  virtual bool canEditRowAtIndexPath(TableView& /*tableView*/, const IndexPath& /*indexPath*/) { return false; }
  // The person confirmed an edit of the row: a tap on its delete button, say.
  virtual void commitEditingStyle(TableView& /*tableView*/, TableViewCellEditingStyle /*editingStyle*/,
                                  const IndexPath& /*indexPath*/) {}
  // Whether the row may be dragged to another place while the table is editing; no row may
  // unless answered.
  virtual bool canMoveRowAtIndexPath(TableView& /*tableView*/, const IndexPath& /*indexPath*/) { return false; }
  // The person dragged a row from `from` to `to`; the table shows it there already.
  virtual void moveRowAtIndexPath(TableView& /*tableView*/, const IndexPath& /*from*/, const IndexPath& /*to*/) {}
};

// Told of what the person does with a table, and asked how it looks; every method may be
// left as it is. An unanswered height (none) is the table's own.
class TableViewDelegate {
 public:
  virtual ~TableViewDelegate() = default;
  virtual std::optional<double> heightForRowAtIndexPath(TableView& /*tableView*/, const IndexPath& /*indexPath*/) {
    return std::nullopt;
  }
  virtual std::optional<double> heightForHeaderInSection(TableView& /*tableView*/, std::size_t /*section*/) {
    return std::nullopt;
  }
  virtual std::optional<double> heightForFooterInSection(TableView& /*tableView*/, std::size_t /*section*/) {
    return std::nullopt;
  }
  // Null: the section's title, if any, in the table's own header view.
  virtual std::shared_ptr<View> viewForHeaderInSection(TableView& /*tableView*/, std::size_t /*section*/) {
    return nullptr;
  }
  virtual std::shared_ptr<View> viewForFooterInSection(TableView& /*tableView*/, std::size_t /*section*/) {
    return nullptr;
  }
  // A cell is about to show the row, newly in view: the last chance to change how it looks.
  virtual void willDisplayCell(TableView& /*tableView*/, TableViewCell& /*cell*/, const IndexPath& /*indexPath*/) {}
  virtual void didSelectRowAtIndexPath(TableView& /*tableView*/, const IndexPath& /*indexPath*/) {}
  virtual void didDeselectRowAtIndexPath(TableView& /*tableView*/, const IndexPath& /*indexPath*/) {}
  virtual void accessoryButtonTappedForRowWithIndexPath(TableView& /*tableView*/, const IndexPath& /*indexPath*/) {}
  // None: Delete.
  virtual std::optional<TableViewCellEditingStyle> editingStyleForRowAtIndexPath(TableView& /*tableView*/,
                                                                                 const IndexPath& /*indexPath*/) {
    return std::nullopt;
  }
  // The edit menu of a row: whether a long press shows one, which actions it offers, and
  // the one the person chose.
  virtual bool shouldShowMenuForRowAtIndexPath(TableView& /*tableView*/, const IndexPath& /*indexPath*/) {
    return false;
  }
  virtual bool canPerformAction(TableView& /*tableView*/, MenuAction /*action*/, const IndexPath& /*indexPath*/) {
    return false;
  }
  virtual void performAction(TableView& /*tableView*/, MenuAction /*action*/, const IndexPath& /*indexPath*/) {}
};

// Rows in sections, with a header and a footer view around them all and header and footer
// views or titles per section. Only what is in view has its views: a cell exists for a row
// while the row is inside the bounds at the content offset, and goes to the reuse queue when
// it leaves, so the cell of a row out of view is absent. The table asks its data source for
// the counts when it first needs them and on reloadData(), and keeps them: an insertion or
// deletion checks that the data source's new counts are the kept ones changed by it, and a
// mismatch is a fault of the data source that stops debug builds (elsewhere it is logged and
// the table reloads). Selected rows are kept in ascending order. Data source and delegate are
// weak: without a data source there are no sections, without a delegate nobody is told.
// Made with make<TableView>(frame, style). Main thread only.
class TableView : public ScrollView {
 public:
  static constexpr double defaultRowHeight = 44;
  static constexpr double defaultSectionHeaderHeight = 28;
  static constexpr double defaultSectionFooterHeight = 28;
  static constexpr EdgeInsets defaultSeparatorInset{0, 15, 0, 0};

  // An insertion, deletion or reload of rows, as the table was asked for it.
  struct RowUpdate {
    enum class Kind { Insert, Delete, Reload };
    Kind kind;
    std::vector<IndexPath> indexPaths;
    TableViewRowAnimation animation;
    bool operator==(const RowUpdate&) const = default;
  };

  TableView(MakeKey key, Rect frame, TableViewStyle style);

  [[nodiscard]] TableViewStyle style() const { return style_; }
  [[nodiscard]] std::weak_ptr<TableViewDataSource> dataSource() const { return dataSource_; }
  // The counts are asked for again.
  void setDataSource(std::weak_ptr<TableViewDataSource> dataSource);
  [[nodiscard]] std::weak_ptr<TableViewDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<TableViewDelegate> delegate);

  [[nodiscard]] double rowHeight() const { return rowHeight_; }
  void setRowHeight(double height);
  // For sections with a title and no height from the delegate.
  [[nodiscard]] double sectionHeaderHeight() const { return sectionHeaderHeight_; }
  void setSectionHeaderHeight(double height);
  [[nodiscard]] double sectionFooterHeight() const { return sectionFooterHeight_; }
  void setSectionFooterHeight(double height);
  // How far in from the left and right the line under each row runs, for cells that set no
  // inset of their own; the top and bottom are not used.
  [[nodiscard]] EdgeInsets separatorInset() const { return separatorInset_; }
  void setSeparatorInset(EdgeInsets inset);
  // Above the first section and below the last, with their own heights and the table's width.
  [[nodiscard]] const std::shared_ptr<View>& tableHeaderView() const { return tableHeaderView_; }
  void setTableHeaderView(std::shared_ptr<View> view);
  [[nodiscard]] const std::shared_ptr<View>& tableFooterView() const { return tableFooterView_; }
  void setTableFooterView(std::shared_ptr<View> view);
  // Behind everything, filling the bounds; it does not scroll.
  [[nodiscard]] const std::shared_ptr<View>& backgroundView() const { return backgroundView_; }
  void setBackgroundView(std::shared_ptr<View> view);

  // The counts as the table keeps them.
  [[nodiscard]] std::size_t numberOfSections();
  [[nodiscard]] std::size_t numberOfRowsInSection(std::size_t section);

  // Asks the data source for everything again; the selection is cleared and the cells in
  // view go to the reuse queue first, so the data source gets them back.
  void reloadData();
  void reloadRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation);
  // `indexPaths` name rows after the insertion, for deletion rows before it. Selected rows
  // and rows in view follow the rows around them.
  void insertRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation);
  void deleteRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation);
  // Every insertion, deletion and row reload so far, oldest first.
  [[nodiscard]] const std::vector<RowUpdate>& rowUpdates() const { return rowUpdates_; }

  // A cell that left the view for one with `identifier`, prepared for reuse; null when none
  // waits.
  [[nodiscard]] std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);
  // The cell of a row in view; null for a row out of view.
  [[nodiscard]] std::shared_ptr<TableViewCell> cellForRowAtIndexPath(const IndexPath& indexPath);
  [[nodiscard]] std::optional<IndexPath> indexPathForCell(const TableViewCell& cell);
  // In row order.
  [[nodiscard]] std::vector<std::shared_ptr<TableViewCell>> visibleCells();
  [[nodiscard]] std::vector<IndexPath> indexPathsForVisibleRows();
  // In content coordinates; empty for a row that does not exist.
  [[nodiscard]] Rect rectForRowAtIndexPath(const IndexPath& indexPath);
  // The row at a point in content coordinates; none between rows or past them.
  [[nodiscard]] std::optional<IndexPath> indexPathForRowAtPoint(Point point);
  // The header or footer of a section in view; null when it has none or is out of view.
  [[nodiscard]] std::shared_ptr<View> headerViewForSection(std::size_t section);
  [[nodiscard]] std::shared_ptr<View> footerViewForSection(std::size_t section);

  [[nodiscard]] bool allowsSelection() const { return allowsSelection_; }
  void setAllowsSelection(bool allows);
  [[nodiscard]] bool allowsSelectionDuringEditing() const { return allowsSelectionDuringEditing_; }
  void setAllowsSelectionDuringEditing(bool allows);
  // A tap while editing adds the row to the selection or takes it out.
  [[nodiscard]] bool allowsMultipleSelectionDuringEditing() const { return allowsMultipleSelectionDuringEditing_; }
  void setAllowsMultipleSelectionDuringEditing(bool allows);
  [[nodiscard]] std::optional<IndexPath> indexPathForSelectedRow() const;
  // Ascending.
  [[nodiscard]] std::vector<IndexPath> indexPathsForSelectedRows() const;
  // What a program does: the delegate is not told. Selecting adds to the selection while
  // multiple selection is on, else replaces it.
  void selectRowAtIndexPath(const IndexPath& indexPath, bool animated);
  void deselectRowAtIndexPath(const IndexPath& indexPath, bool animated);

  [[nodiscard]] bool isEditing() const { return editing_; }
  // Clears the selection and any delete button.
  void setEditing(bool editing, bool animated);

  // What a person does with a row; each needs the row in view and answers whether it
  // reached it. A tap selects the row (adding or removing it while multiple selection
  // during editing is on) and tells the delegate; while a row shows its delete button, a
  // tap anywhere only hides it.
  [[nodiscard]] bool tapRowAtIndexPath(const IndexPath& indexPath);
  // Only for a cell whose accessory is a detail button.
  [[nodiscard]] bool tapAccessoryButtonForRowAtIndexPath(const IndexPath& indexPath);
  // Shows the row's delete button, out of editing, for a row the data source lets be
  // edited with the delete style.
  [[nodiscard]] bool swipeToDeleteRowAtIndexPath(const IndexPath& indexPath);
  [[nodiscard]] std::optional<IndexPath> rowShowingDeleteConfirmation() const { return deleteConfirmationRow_; }
  // Commits the deletion of the row that shows its delete button.
  [[nodiscard]] bool tapDeleteConfirmationButton();
  // A drag of a row by its reorder control while editing, to another row of its section,
  // for a row the data source lets move; the data source is told once the row is there.
  [[nodiscard]] bool dragRowAtIndexPath(const IndexPath& from, const IndexPath& to);
  // Scrolls as little as brings the whole row into view. A row that does not exist is
  // refused (logged), and nothing moves.
  void scrollToRowAtIndexPath(const IndexPath& indexPath, bool animated);
  // Shows the row's edit menu when the delegate wants one with at least one action.
  [[nodiscard]] bool longPressRowAtIndexPath(const IndexPath& indexPath);
  // The actions of the edit menu that shows; empty when none shows.
  [[nodiscard]] const std::vector<MenuAction>& menuActions() const { return menuActions_; }
  // Performs one of the menu's actions and hides the menu.
  [[nodiscard]] bool chooseMenuAction(MenuAction action);

  void layoutSubviews() override;
  // Grouped tables show grey between their sections; plain ones are white.
  void draw(Canvas& canvas) const override;

  // A person's touches on the rows: a touch that ends where it began taps its row, or the
  // row's detail button when it ends on it, or only hides a delete button or menu that
  // shows; one held in place for half a second presses the row long; a drag to the left
  // across a row swipes it, and one up or down scrolls.
  void touchesBegan(const Touch& touch) override;
  void touchesEnded(const Touch& touch) override;
  void touchesCancelled(const Touch& touch) override;
  [[nodiscard]] bool shouldBeginDrag(Point start, Point translation) override;
  void dragMoved(Point translation) override;
  void dragEnded(Point translation) override;

 private:
  // A press under way on the table.
  struct Press {
    Point location;                  // in content coordinates
    std::optional<IndexPath> row;    // the row it began on
    std::shared_ptr<Timer> longPress;
    bool pressedLong = false;
  };
  enum class Drag { None, Scroll, Swipe };

  struct SectionGeometry {
    double headerY = 0;
    double headerHeight = 0;
    std::vector<double> rowY;
    std::vector<double> rowHeight;
    double footerY = 0;
    double footerHeight = 0;
  };
  struct Geometry {
    std::vector<SectionGeometry> sections;
    double footerViewY = 0;
    double contentHeight = 0;
  };
  enum class Supplement { Header, Footer };

  [[nodiscard]] std::shared_ptr<TableViewDataSource> lockedDataSource() const { return dataSource_.lock(); }
  [[nodiscard]] std::shared_ptr<TableViewDelegate> lockedDelegate() const { return delegate_.lock(); }
  // The counts, asked for on first use after a reload.
  const std::vector<std::size_t>& rowCounts();
  [[nodiscard]] std::vector<std::size_t> askRowCounts();
  [[nodiscard]] bool isValidIndexPath(const IndexPath& indexPath);
  const Geometry& geometry();
  void invalidateGeometry();
  // The title of a section's header or footer, and its height.
  [[nodiscard]] std::optional<std::string> supplementTitle(Supplement kind, std::size_t section);
  [[nodiscard]] double supplementHeight(Supplement kind, std::size_t section);
  [[nodiscard]] std::shared_ptr<View> makeSupplementView(Supplement kind, std::size_t section);
  // Brings the views in line with the rows in view.
  void updateVisibleViews();
  void updateSupplementViews(Supplement kind, const std::vector<SectionGeometry>& sections, double top,
                             double bottom);
  void enqueueCell(const std::shared_ptr<TableViewCell>& cell);
  void recycleVisibleCells();
  // The row and cell in view, or none when the row is out of view (logged).
  [[nodiscard]] std::shared_ptr<TableViewCell> touchedCell(const IndexPath& indexPath, const char* gesture);
  // Applies an insertion or deletion after the data source's counts were checked.
  void applyRowUpdate(RowUpdate update);
  // The data source's counts when they are the kept ones changed by `update`; none, after
  // reporting the fault, when they are not.
  [[nodiscard]] std::optional<std::vector<std::size_t>> checkedRowCounts(const RowUpdate& update);
  void setRowSelected(const IndexPath& indexPath, bool selected);
  void hideEditControls();

  TableViewStyle style_;
  std::weak_ptr<TableViewDataSource> dataSource_;
  std::weak_ptr<TableViewDelegate> delegate_;
  double rowHeight_ = defaultRowHeight;
  double sectionHeaderHeight_ = defaultSectionHeaderHeight;
  double sectionFooterHeight_ = defaultSectionFooterHeight;
  EdgeInsets separatorInset_ = defaultSeparatorInset;
  std::shared_ptr<View> tableHeaderView_;
  std::shared_ptr<View> tableFooterView_;
  std::shared_ptr<View> backgroundView_;

  std::optional<std::vector<std::size_t>> rowCounts_;
  std::optional<Geometry> geometry_;
  std::map<IndexPath, std::shared_ptr<TableViewCell>> visibleCells_;
  std::set<IndexPath> rowsToReload_;
  std::map<std::size_t, std::shared_ptr<View>> visibleHeaders_;
  std::map<std::size_t, std::shared_ptr<View>> visibleFooters_;
  std::map<std::string, std::vector<std::shared_ptr<TableViewCell>>> reuseQueues_;
  std::vector<RowUpdate> rowUpdates_;

  std::set<IndexPath> selectedRows_;
  bool allowsSelection_ = true;
  bool allowsSelectionDuringEditing_ = false;
  bool allowsMultipleSelectionDuringEditing_ = false;
  bool editing_ = false;
  std::optional<IndexPath> deleteConfirmationRow_;
  std::optional<IndexPath> menuRow_;
  std::vector<MenuAction> menuActions_;

  std::optional<Press> press_;
  Drag drag_ = Drag::None;
  std::optional<IndexPath> swipedRow_;  // until the swipe shows its delete button
};

}  // namespace platform
