/*
 * Lays out a scrolling table of sections and rows. Row counts are asked of a weak data source and
 * cached, and a geometry cache places the table header, then each section's header, rows and
 * footer, then the table footer, down one column. Layout keeps cells only for rows in view, asks
 * the data source for new ones, and hands cells that leave view to per-identifier reuse queues.
 * Insert and delete updates check the data source's new counts against the change, then move
 * visible cells, selections and pending reloads to their new index paths; a failed check falls
 * back to a full reload. Touches and drags become taps, long-press menus, accessory taps and
 * swipes to delete, which report to the delegate or data source.
 */
#include "platform/ui/TableView.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>

#include "platform/base/Log.h"
#include "platform/runtime/ThreadRules.h"
#include "platform/runtime/Timer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Label.h"
#include "platform/ui/Palette.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Touch.h"

namespace platform {

namespace {

// Left and right inset of the text in the title views the table makes for itself.
constexpr double headerTextInset = 15;
// How long a press is held before it is a long one.
constexpr TimeInterval longPressDuration = 0.5;
// How far left a swipe goes before the row shows its delete button.
constexpr double swipeDistance = 30;
// Background of the title views made when a section has a title but the delegate gives no view of
// its own.
constexpr Color headerBackground{0.97, 0.97, 0.97, 1};

// Writes section counts for log messages: {3, 0} gives "(3, 0)", and an empty list gives "()".
std::string describe(const std::vector<std::size_t>& counts) {
  std::string text = "(";
  for (std::size_t section = 0; section < counts.size(); ++section) {
    text += (section == 0 ? "" : ", ") + std::to_string(counts[section]);
  }
  return text + ")";
}

// Where the row at `indexPath` goes through `update`; none for a deleted row.
std::optional<IndexPath> rowAfter(const IndexPath& indexPath, const TableView::RowUpdate& update) {
  // Only changed rows in the same section matter. They are sorted so that the delete case can
  // search and count them.
  std::vector<std::size_t> rows;
  for (const auto& changed : update.indexPaths) {
    if (changed.section == indexPath.section) rows.push_back(changed.row);
  }
  std::sort(rows.begin(), rows.end());
  IndexPath moved = indexPath;
  // Deleted rows name their places before the update. A deleted row itself has no place, and any
  // other row moves up by the number of deleted rows above it. Example: deleting rows 1 and 3
  // moves row 4 to 2 and row 2 to 1.
  if (update.kind == TableView::RowUpdate::Kind::Delete) {
    if (std::binary_search(rows.begin(), rows.end(), indexPath.row)) return std::nullopt;
    moved.row -= static_cast<std::size_t>(std::lower_bound(rows.begin(), rows.end(), indexPath.row) - rows.begin());
    return moved;
  }
  // Inserted rows name their places after the update: each at or above the row pushes it down.
  for (const std::size_t inserted : rows) {
    // Ascending order matters. Inserting rows 0 and 2 takes row 1 first to 2, then to 3.
    if (inserted <= moved.row) ++moved.row;
  }
  return moved;
}

// The table's own header or footer for a section's title.
std::shared_ptr<View> makeTitleView(const std::string& title, double width, double height) {
  // The label spans the width less the inset on each side, clamped at zero for a narrow table. A
  // width of 320 gives a label 290 wide at x 15.
  auto view = make<View>(Rect::make(0, 0, width, height));
  view->setBackgroundColor(headerBackground);
  auto label = make<Label>(Rect::make(headerTextInset, 0, std::max(0.0, width - 2 * headerTextInset), height));
  label->setText(title);
  label->setTextColor(Color{0.3, 0.3, 0.3, 1});
  view->addSubview(label);
  return view;
}

}  // namespace

// Only the style is kept here. Counts, geometry and views are made on demand during layout.
TableView::TableView(MakeKey key, Rect frame, TableViewStyle style) : ScrollView(key, frame), style_(style) {}

void TableView::setDataSource(std::weak_ptr<TableViewDataSource> dataSource) {
  requireMainThread();
  dataSource_ = std::move(dataSource);
  // A new data source makes everything shown stale, so counts, selection, edit controls and
  // visible views are dropped at once.
  reloadData();
}

void TableView::setDelegate(std::weak_ptr<TableViewDelegate> delegate) {
  requireMainThread();
  delegate_ = std::move(delegate);
  // The delegate's answers set row, header and footer heights, so the placement is recomputed.
  invalidateGeometry();
}

void TableView::setRowHeight(double height) {
  requireMainThread();
  rowHeight_ = height;
  invalidateGeometry();
}

void TableView::setSeparatorInset(EdgeInsets inset) {
  requireMainThread();
  separatorInset_ = inset;
}

void TableView::setSectionHeaderHeight(double height) {
  requireMainThread();
  sectionHeaderHeight_ = height;
  invalidateGeometry();
}

void TableView::setSectionFooterHeight(double height) {
  requireMainThread();
  sectionFooterHeight_ = height;
  invalidateGeometry();
}

void TableView::setTableHeaderView(std::shared_ptr<View> view) {
  requireMainThread();
  // The old view is removed only while it is still this table's subview. A header lent elsewhere
  // stays where it is.
  if (tableHeaderView_ && tableHeaderView_->superview().get() == this) tableHeaderView_->removeFromSuperview();
  tableHeaderView_ = std::move(view);
  if (tableHeaderView_) addSubview(tableHeaderView_);
  invalidateGeometry();
}

void TableView::setTableFooterView(std::shared_ptr<View> view) {
  requireMainThread();
  if (tableFooterView_ && tableFooterView_->superview().get() == this) tableFooterView_->removeFromSuperview();
  tableFooterView_ = std::move(view);
  if (tableFooterView_) addSubview(tableFooterView_);
  invalidateGeometry();
}

void TableView::setBackgroundView(std::shared_ptr<View> view) {
  requireMainThread();
  if (backgroundView_ && backgroundView_->superview().get() == this) backgroundView_->removeFromSuperview();
  backgroundView_ = std::move(view);
  // Index 0 keeps the background behind every cell and supplement view.
  if (backgroundView_) insertSubviewAtIndex(backgroundView_, 0);
  // The background does not affect row placement, so only a layout is requested and the geometry
  // is kept.
  setNeedsLayout();
}

const std::vector<std::size_t>& TableView::rowCounts() {
  // The counts are asked for once and cached until reloadData clears them or a row update replaces
  // them.
  if (!rowCounts_) rowCounts_ = askRowCounts();
  return *rowCounts_;
}

std::vector<std::size_t> TableView::askRowCounts() {
  const auto dataSource = lockedDataSource();
  // With no data source, or one that is gone, the table has no sections.
  if (!dataSource) return {};
  // Sections are counted first, then each section's rows, with one call per section.
  std::vector<std::size_t> counts(dataSource->numberOfSectionsInTableView(*this));
  for (std::size_t section = 0; section < counts.size(); ++section) {
    counts[section] = dataSource->numberOfRowsInSection(*this, section);
  }
  return counts;
}

std::size_t TableView::numberOfSections() {
  requireMainThread();
  return rowCounts().size();
}

std::size_t TableView::numberOfRowsInSection(std::size_t section) {
  requireMainThread();
  const auto& counts = rowCounts();
  // A section past the end counts as empty, which also makes isValidIndexPath false for every row
  // in it.
  return section < counts.size() ? counts[section] : 0;
}

bool TableView::isValidIndexPath(const IndexPath& indexPath) {
  return indexPath.row < numberOfRowsInSection(indexPath.section);
}

void TableView::invalidateGeometry() {
  geometry_.reset();
  setNeedsLayout();
}

std::optional<std::string> TableView::supplementTitle(Supplement kind, std::size_t section) {
  const auto dataSource = lockedDataSource();
  if (!dataSource) return std::nullopt;
  return kind == Supplement::Header ? dataSource->titleForHeaderInSection(*this, section)
                                    : dataSource->titleForFooterInSection(*this, section);
}

// The delegate's height wins whenever it gives one, even zero. Otherwise a section with a title
// uses the table's header or footer height, and one without a title gets 0.
double TableView::supplementHeight(Supplement kind, std::size_t section) {
  if (const auto delegate = lockedDelegate()) {
    const auto height = kind == Supplement::Header ? delegate->heightForHeaderInSection(*this, section)
                                                   : delegate->heightForFooterInSection(*this, section);
    if (height) return *height;
  }
  if (!supplementTitle(kind, section)) return 0;
  return kind == Supplement::Header ? sectionHeaderHeight_ : sectionFooterHeight_;
}

// The delegate's view wins. Otherwise a title becomes the table's own label view, and no title
// gives null, which updateSupplementViews skips.
std::shared_ptr<View> TableView::makeSupplementView(Supplement kind, std::size_t section) {
  if (const auto delegate = lockedDelegate()) {
    auto view = kind == Supplement::Header ? delegate->viewForHeaderInSection(*this, section)
                                           : delegate->viewForFooterInSection(*this, section);
    if (view) return view;
  }
  const auto title = supplementTitle(kind, section);
  if (!title) return nullptr;
  return makeTitleView(*title, bounds().width(), supplementHeight(kind, section));
}

// Stacks everything from y 0: the table header's own height, then each section's header, rows and
// footer, then the table footer. Example: a header view 44 tall and one section with a 28 header,
// two rows of 44 and no footer gives rows at 72 and 116 and a contentHeight of 160.
const TableView::Geometry& TableView::geometry() {
  if (geometry_) return *geometry_;
  Geometry geometry;
  double y = tableHeaderView_ ? tableHeaderView_->frame().height() : 0;
  const auto delegate = lockedDelegate();
  const auto& counts = rowCounts();
  for (std::size_t section = 0; section < counts.size(); ++section) {
    SectionGeometry placed;
    placed.headerY = y;
    placed.headerHeight = supplementHeight(Supplement::Header, section);
    y += placed.headerHeight;
    for (std::size_t row = 0; row < counts[section]; ++row) {
      // A row the delegate gives no height for takes rowHeight_.
      const auto height = delegate ? delegate->heightForRowAtIndexPath(*this, {section, row}) : std::nullopt;
      placed.rowY.push_back(y);
      placed.rowHeight.push_back(height.value_or(rowHeight_));
      y += placed.rowHeight.back();
    }
    placed.footerY = y;
    placed.footerHeight = supplementHeight(Supplement::Footer, section);
    y += placed.footerHeight;
    geometry.sections.push_back(std::move(placed));
  }
  // The table footer view is placed here, after the last section's footer.
  geometry.footerViewY = y;
  geometry.contentHeight = y + (tableFooterView_ ? tableFooterView_->frame().height() : 0);
  geometry_ = std::move(geometry);
  return *geometry_;
}

void TableView::reloadData() {
  requireMainThread();
  // The cached counts go first, so the next layout asks again. Cells are recycled into the reuse
  // queues, while header and footer views are removed and made afresh.
  rowCounts_.reset();
  selectedRows_.clear();
  hideEditControls();
  recycleVisibleCells();
  for (auto* supplements : {&visibleHeaders_, &visibleFooters_}) {
    for (const auto& [section, view] : *supplements) view->removeFromSuperview();
    supplements->clear();
  }
  invalidateGeometry();
}

// Counts are not asked again. Only rows that exist are marked, so the next layout drops their
// cells and asks the data source for new ones.
void TableView::reloadRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation) {
  requireMainThread();
  rowUpdates_.push_back({RowUpdate::Kind::Reload, indexPaths, animation});
  for (const auto& indexPath : indexPaths) {
    if (isValidIndexPath(indexPath)) rowsToReload_.insert(indexPath);
  }
  invalidateGeometry();
  // The table is laid out at once, so the reloaded cells are in place when this returns.
  layoutIfNeeded();
}

void TableView::insertRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation) {
  requireMainThread();
  applyRowUpdate({RowUpdate::Kind::Insert, indexPaths, animation});
}

void TableView::deleteRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation) {
  requireMainThread();
  applyRowUpdate({RowUpdate::Kind::Delete, indexPaths, animation});
}

// Needs cached counts, which applyRowUpdate checks first. Predicts the counts after the update,
// checks every index path against them, then compares the prediction with what the data source now
// says. It returns the new counts, or on any mismatch it logs, asserts and returns none. Example:
// with counts (3, 2), inserting {1, 2} expects (3, 3) and fails if the source says (3, 2).
std::optional<std::vector<std::size_t>> TableView::checkedRowCounts(const RowUpdate& update) {
  const bool inserting = update.kind == RowUpdate::Kind::Insert;
  std::vector<std::size_t> expected = *rowCounts_;
  std::string fault;
  for (const auto& indexPath : update.indexPaths) {
    // Deleting from an empty section is a fault here, so the decrement below cannot wrap.
    if (indexPath.section >= expected.size() || (!inserting && expected[indexPath.section] == 0)) {
      fault = "row " + platform::describe(indexPath) + " is in no section";
      break;
    }
    if (inserting) {
      ++expected[indexPath.section];
    } else {
      --expected[indexPath.section];
    }
  }
  for (const auto& indexPath : update.indexPaths) {
    if (!fault.empty()) break;
    // Inserted rows name places after the update, so they are checked against the grown count.
    // Deleted rows name places before it, so they are checked against the old count. Inserting row
    // 3 into a section of 3 passes (limit 4), while deleting row 3 fails (limit 3).
    const std::size_t limit = inserting ? expected[indexPath.section] : (*rowCounts_)[indexPath.section];
    if (indexPath.row >= limit) fault = "row " + platform::describe(indexPath) + " is past the section's end";
  }
  const auto counted = askRowCounts();
  if (fault.empty() && counted != expected) {
    fault = "the data source counts " + describe(counted) + " rows after " + (inserting ? "inserting " : "deleting ") +
            std::to_string(update.indexPaths.size()) + " of " + describe(*rowCounts_) + ", not " + describe(expected);
  }
  if (fault.empty()) return counted;
  log("table view: invalid update: %s", fault.c_str());
  // Where assertions are compiled out, this falls through and the caller reloads everything
  // instead.
  assert(false && "a table's data source counts its rows as the table's updates say");
  return std::nullopt;
}

void TableView::applyRowUpdate(RowUpdate update) {
  rowUpdates_.push_back(update);
  // A table that never asked for its counts has nothing to bring in line yet.
  if (!rowCounts_) {
    reloadData();
    return;
  }
  // On any mismatch, visible views are not moved; a full reload is done instead, which also asks
  // for the counts again.
  auto counts = checkedRowCounts(update);
  if (!counts) {
    reloadData();
    return;
  }
  // The checked counts become the cache, so layout does not ask the data source again.
  rowCounts_ = std::move(counts);
  // Edit controls hide because their row may have moved or gone.
  hideEditControls();

  // Visible cells are kept under their new index paths, and cells of deleted rows go back to the
  // reuse queues. Example: deleting row 0 moves the cell at row 1 to row 0.
  std::map<IndexPath, std::shared_ptr<TableViewCell>> movedCells;
  for (const auto& [indexPath, cell] : visibleCells_) {
    if (const auto moved = rowAfter(indexPath, update)) {
      movedCells.emplace(*moved, cell);
    } else {
      enqueueCell(cell);
    }
  }
  visibleCells_ = std::move(movedCells);
  // Selections and pending reloads move the same way, and entries for deleted rows are dropped.
  const auto remap = [&update](const std::set<IndexPath>& rows) {
    std::set<IndexPath> moved;
    for (const auto& indexPath : rows) {
      if (const auto after = rowAfter(indexPath, update)) moved.insert(*after);
    }
    return moved;
  };
  selectedRows_ = remap(selectedRows_);
  rowsToReload_ = remap(rowsToReload_);
  invalidateGeometry();
  // The table is laid out at once, so cells for inserted rows are asked for before this returns.
  layoutIfNeeded();
}

// Null when no cell of this identifier is queued. Otherwise the most recently queued cell is taken
// and reset with prepareForReuse.
std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(const std::string& identifier) {
  requireMainThread();
  const auto queue = reuseQueues_.find(identifier);
  if (queue == reuseQueues_.end() || queue->second.empty()) return nullptr;
  auto cell = std::move(queue->second.back());
  queue->second.pop_back();
  cell->prepareForReuse();
  return cell;
}

// Clears selection and delete confirmation so that a reused cell starts plain. A cell with no
// reuse identifier is only removed and is not queued.
void TableView::enqueueCell(const std::shared_ptr<TableViewCell>& cell) {
  if (cell->superview().get() == this) cell->removeFromSuperview();
  cell->setSelected(false, false);
  cell->setShowingDeleteConfirmation(false);
  if (const auto identifier = cell->reuseIdentifier()) reuseQueues_[*identifier].push_back(cell);
}

void TableView::recycleVisibleCells() {
  for (const auto& [indexPath, cell] : visibleCells_) enqueueCell(cell);
  visibleCells_.clear();
  // Pending reloads are cleared too, since no visible cell is left to replace.
  rowsToReload_.clear();
}

std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(const IndexPath& indexPath) {
  requireMainThread();
  // Layout runs first so that any pending change reaches visibleCells_. A row out of view gives
  // null.
  layoutIfNeeded();
  const auto found = visibleCells_.find(indexPath);
  return found == visibleCells_.end() ? nullptr : found->second;
}

// The cell is found by identity among the visible cells. A cell out of view, or one waiting in a
// queue, gives none.
std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) {
  requireMainThread();
  layoutIfNeeded();
  for (const auto& [indexPath, visible] : visibleCells_) {
    if (visible.get() == &cell) return indexPath;
  }
  return std::nullopt;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() {
  requireMainThread();
  layoutIfNeeded();
  std::vector<std::shared_ptr<TableViewCell>> cells;
  // The cells come in index path order, since visibleCells_ is a map keyed by IndexPath.
  for (const auto& [indexPath, cell] : visibleCells_) cells.push_back(cell);
  return cells;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() {
  requireMainThread();
  layoutIfNeeded();
  std::vector<IndexPath> rows;
  for (const auto& [indexPath, cell] : visibleCells_) rows.push_back(indexPath);
  return rows;
}

// Gives content coordinates from the geometry, without laying out. An invalid index path gives an
// empty rect.
Rect TableView::rectForRowAtIndexPath(const IndexPath& indexPath) {
  requireMainThread();
  if (!isValidIndexPath(indexPath)) return {};
  const auto& section = geometry().sections[indexPath.section];
  return Rect::make(0, section.rowY[indexPath.row], bounds().width(), section.rowHeight[indexPath.row]);
}

// Searches rows in order, in content coordinates. Each row's range includes its top edge and
// excludes its bottom. A point on a header, footer or gap gives none.
std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point point) {
  requireMainThread();
  const auto& sections = geometry().sections;
  for (std::size_t section = 0; section < sections.size(); ++section) {
    const auto& rows = sections[section];
    for (std::size_t row = 0; row < rows.rowY.size(); ++row) {
      if (point.y >= rows.rowY[row] && point.y < rows.rowY[row] + rows.rowHeight[row]) return IndexPath{section, row};
    }
  }
  return std::nullopt;
}

std::shared_ptr<View> TableView::headerViewForSection(std::size_t section) {
  requireMainThread();
  // Only a header currently in view is returned; any other section gives null.
  layoutIfNeeded();
  const auto found = visibleHeaders_.find(section);
  return found == visibleHeaders_.end() ? nullptr : found->second;
}

std::shared_ptr<View> TableView::footerViewForSection(std::size_t section) {
  requireMainThread();
  layoutIfNeeded();
  const auto found = visibleFooters_.find(section);
  return found == visibleFooters_.end() ? nullptr : found->second;
}

void TableView::layoutSubviews() {
  ScrollView::layoutSubviews();
  // Heights may have changed with the header view's or the delegate's answers.
  geometry_.reset();
  updateVisibleViews();
}

void TableView::updateVisibleViews() {
  // A copy: the data source's answers below may change the table.
  const Geometry placed = geometry();
  // Everything here is in content coordinates. The visible band runs from the content offset down
  // by the view's height.
  const double width = bounds().width();
  setContentSize(Size{width, placed.contentHeight});
  const double top = contentOffset().y;
  const double bottom = top + bounds().height();
  // A zero-height row is never in view.
  const auto inView = [top, bottom](double y, double height) { return height > 0 && y < bottom && y + height > top; };

  // The background covers the visible area and moves with the offset, so it does not scroll with
  // the rows.
  if (backgroundView_) backgroundView_->setFrame(Rect{contentOffset(), bounds().size});
  // A header lent to another view (a search bar while its search is active) is not placed.
  if (tableHeaderView_ && tableHeaderView_->superview().get() == this) {
    tableHeaderView_->setFrame(Rect::make(0, 0, width, tableHeaderView_->frame().height()));
  }
  if (tableFooterView_) {
    tableFooterView_->setFrame(Rect::make(0, placed.footerViewY, width, tableFooterView_->frame().height()));
  }

  std::set<IndexPath> rowsInView;
  for (std::size_t section = 0; section < placed.sections.size(); ++section) {
    const auto& rows = placed.sections[section];
    for (std::size_t row = 0; row < rows.rowY.size(); ++row) {
      if (inView(rows.rowY[row], rows.rowHeight[row])) rowsInView.insert({section, row});
    }
  }
  // Cells of rows out of view or marked for reload go back to the reuse queues. The rest stay and
  // are only re-framed below.
  for (auto cell = visibleCells_.begin(); cell != visibleCells_.end();) {
    if (rowsInView.contains(cell->first) && !rowsToReload_.contains(cell->first)) {
      ++cell;
      continue;
    }
    enqueueCell(cell->second);
    cell = visibleCells_.erase(cell);
  }
  // Cleared here because each marked row's cell has now been dropped.
  rowsToReload_.clear();

  const auto dataSource = lockedDataSource();
  for (const auto& indexPath : rowsInView) {
    std::shared_ptr<TableViewCell> cell;
    if (const auto shown = visibleCells_.find(indexPath); shown != visibleCells_.end()) {
      cell = shown->second;
    } else {
      cell = dataSource ? dataSource->cellForRowAtIndexPath(*this, indexPath) : nullptr;
      // A missing cell is logged and asserted. Where assertions are compiled out, a plain cell
      // fills the row so that layout goes on.
      if (!cell) {
        log("table view: the data source gave no cell for row %s", platform::describe(indexPath).c_str());
        assert(false && "a table's data source gives a cell for every row in view");
        cell = make<TableViewCell>(TableViewCellStyle::Default, std::nullopt);
      }
      // The cell keeps a pointer back to this table. shared_from_this needs the table to be held
      // by a shared_ptr.
      cell->tableView_ = std::static_pointer_cast<TableView>(shared_from_this());
      visibleCells_[indexPath] = cell;
      addSubview(cell);
      // willDisplayCell goes only to newly added cells, after they join the view.
      if (const auto delegate = lockedDelegate()) delegate->willDisplayCell(*this, *cell, indexPath);
    }
    // Every cell in view, kept or new, gets its frame, selection, editing mode and delete
    // confirmation again, so all follow the table's current state.
    const auto& rows = placed.sections[indexPath.section];
    cell->setFrame(Rect::make(0, rows.rowY[indexPath.row], width, rows.rowHeight[indexPath.row]));
    cell->setSelected(selectedRows_.contains(indexPath), false);
    cell->setEditing(editing_, false);
    cell->setShowingDeleteConfirmation(deleteConfirmationRow_ == indexPath);
    cell->layoutIfNeeded();
  }
  // Headers and footers follow the same visible band after the rows.
  updateSupplementViews(Supplement::Header, placed.sections, top, bottom);
  updateSupplementViews(Supplement::Footer, placed.sections, top, bottom);
}

// A section's view is removed once its height is zero or it leaves the band. It is made when first
// needed, kept while in view, and re-framed on each pass.
void TableView::updateSupplementViews(Supplement kind, const std::vector<SectionGeometry>& sections, double top,
                                      double bottom) {
  auto& visible = kind == Supplement::Header ? visibleHeaders_ : visibleFooters_;
  for (std::size_t section = 0; section < sections.size(); ++section) {
    const auto& placed = sections[section];
    const double y = kind == Supplement::Header ? placed.headerY : placed.footerY;
    const double height = kind == Supplement::Header ? placed.headerHeight : placed.footerHeight;
    const auto shown = visible.find(section);
    if (height <= 0 || y >= bottom || y + height <= top) {
      if (shown != visible.end()) {
        shown->second->removeFromSuperview();
        visible.erase(shown);
      }
      continue;
    }
    auto view = shown != visible.end() ? shown->second : makeSupplementView(kind, section);
    // Null means the section shows nothing. Since it is not stored, it is asked for again on the
    // next layout.
    if (!view) continue;
    if (shown == visible.end()) {
      addSubview(view);
      visible.emplace(section, view);
    }
    view->setFrame(Rect::make(0, y, bounds().width(), height));
  }
  // Views of sections that no longer exist are removed; lower_bound finds the first key at or past
  // the section count.
  for (auto extra = visible.lower_bound(sections.size()); extra != visible.end();) {
    extra->second->removeFromSuperview();
    extra = visible.erase(extra);
  }
}

// These flags are read only when a tap arrives. A row already selected stays selected.
void TableView::setAllowsSelection(bool allows) {
  requireMainThread();
  allowsSelection_ = allows;
}

void TableView::setAllowsSelectionDuringEditing(bool allows) {
  requireMainThread();
  allowsSelectionDuringEditing_ = allows;
}

void TableView::setAllowsMultipleSelectionDuringEditing(bool allows) {
  requireMainThread();
  allowsMultipleSelectionDuringEditing_ = allows;
}

// Gives the first row in IndexPath order when several are selected, and none when nothing is.
std::optional<IndexPath> TableView::indexPathForSelectedRow() const {
  if (selectedRows_.empty()) return std::nullopt;
  return *selectedRows_.begin();
}

std::vector<IndexPath> TableView::indexPathsForSelectedRows() const {
  return std::vector<IndexPath>(selectedRows_.begin(), selectedRows_.end());
}

// Updates the set and any visible cell without telling the delegate. A row out of view gets its
// state on the next layout.
void TableView::setRowSelected(const IndexPath& indexPath, bool selected) {
  if (selected) {
    selectedRows_.insert(indexPath);
  } else {
    selectedRows_.erase(indexPath);
  }
  if (const auto cell = visibleCells_.find(indexPath); cell != visibleCells_.end()) {
    cell->second->setSelected(selected, false);
  }
}

// The delegate is not told of this selection. Unless multiple selection during editing applies,
// the other rows are deselected first; a copy of the set is walked because setRowSelected changes
// it.
void TableView::selectRowAtIndexPath(const IndexPath& indexPath, bool /*animated*/) {
  requireMainThread();
  if (!isValidIndexPath(indexPath)) return;
  if (!(editing_ && allowsMultipleSelectionDuringEditing_)) {
    for (const auto& selected : std::set(selectedRows_)) setRowSelected(selected, false);
  }
  setRowSelected(indexPath, true);
}

// The row is not checked: erasing a row that is not selected does nothing.
void TableView::deselectRowAtIndexPath(const IndexPath& indexPath, bool /*animated*/) {
  requireMainThread();
  setRowSelected(indexPath, false);
}

// Entering or leaving editing hides edit controls and clears every selection without telling the
// delegate. The mode and animation then pass to visible cells, and cells laid out later get the
// mode without animation.
void TableView::setEditing(bool editing, bool animated) {
  requireMainThread();
  if (editing == editing_) return;
  editing_ = editing;
  hideEditControls();
  for (const auto& selected : std::set(selectedRows_)) setRowSelected(selected, false);
  for (const auto& [indexPath, cell] : visibleCells_) cell->setEditing(editing, animated);
}

// Clears the delete confirmation on its cell if that cell is in view, and forgets any long-press
// menu.
void TableView::hideEditControls() {
  if (deleteConfirmationRow_) {
    if (const auto cell = visibleCells_.find(*deleteConfirmationRow_); cell != visibleCells_.end()) {
      cell->second->setShowingDeleteConfirmation(false);
    }
    deleteConfirmationRow_.reset();
  }
  menuRow_.reset();
  menuActions_.clear();
}

// Gestures act only on rows with a cell in view; any other row is logged and refused.
std::shared_ptr<TableViewCell> TableView::touchedCell(const IndexPath& indexPath, const char* gesture) {
  layoutIfNeeded();
  const auto found = visibleCells_.find(indexPath);
  if (found != visibleCells_.end()) return found->second;
  log("table view: no %s on row %s, which is not in view", gesture, platform::describe(indexPath).c_str());
  return nullptr;
}

// Returns whether the tap landed on a row in view. A tap while a delete button or menu shows only
// hides it. When the selection rules forbid selecting, the tap is taken without change.
bool TableView::tapRowAtIndexPath(const IndexPath& indexPath) {
  requireMainThread();
  // Held: the delegate may release the table.
  const auto self = shared_from_this();
  if (!touchedCell(indexPath, "tap")) return false;
  if (deleteConfirmationRow_ || menuRow_) {
    hideEditControls();
    return true;
  }
  const bool multiple = editing_ && allowsMultipleSelectionDuringEditing_;
  // While editing, selecting needs allowsSelectionDuringEditing_ or multiple selection; outside
  // editing it needs allowsSelection_.
  if (editing_ ? !(allowsSelectionDuringEditing_ || multiple) : !allowsSelection_) return true;
  const auto delegate = lockedDelegate();
  // With multiple selection, a second tap toggles the row off.
  if (multiple && selectedRows_.contains(indexPath)) {
    setRowSelected(indexPath, false);
    if (delegate) delegate->didDeselectRowAtIndexPath(*this, indexPath);
    return true;
  }
  // Single selection deselects the other rows and reports each to the delegate before selecting
  // and reporting this one. A tap on the row already selected selects and reports it again.
  if (!multiple) {
    for (const auto& selected : std::set(selectedRows_)) {
      if (selected == indexPath) continue;
      setRowSelected(selected, false);
      if (delegate) delegate->didDeselectRowAtIndexPath(*this, selected);
    }
  }
  setRowSelected(indexPath, true);
  if (delegate) delegate->didSelectRowAtIndexPath(*this, indexPath);
  return true;
}

bool TableView::tapAccessoryButtonForRowAtIndexPath(const IndexPath& indexPath) {
  requireMainThread();
  const auto self = shared_from_this();
  const auto cell = touchedCell(indexPath, "accessory tap");
  // False when the row is out of view or its cell has no accessory button.
  if (!cell || !cell->hasAccessoryButton()) return false;
  if (const auto delegate = lockedDelegate()) delegate->accessoryButtonTappedForRowWithIndexPath(*this, indexPath);
  return true;
}

// Shows a delete button only outside editing, for a row the data source lets be edited and whose
// editing style is Delete or not given. Any earlier delete button or menu hides first.
bool TableView::swipeToDeleteRowAtIndexPath(const IndexPath& indexPath) {
  requireMainThread();
  const auto cell = touchedCell(indexPath, "swipe");
  const auto dataSource = lockedDataSource();
  if (!cell || editing_ || !dataSource || !dataSource->canEditRowAtIndexPath(*this, indexPath)) return false;
  const auto delegate = lockedDelegate();
  const auto style = delegate ? delegate->editingStyleForRowAtIndexPath(*this, indexPath) : std::nullopt;
  if (style.value_or(TableViewCellEditingStyle::Delete) != TableViewCellEditingStyle::Delete) return false;
  hideEditControls();
  deleteConfirmationRow_ = indexPath;
  cell->setShowingDeleteConfirmation(true);
  return true;
}

bool TableView::tapDeleteConfirmationButton() {
  requireMainThread();
  if (!deleteConfirmationRow_) return false;
  const auto self = shared_from_this();
  // The row is copied and the controls hidden before the commit. The table deletes nothing itself;
  // the data source's commitEditingStyle decides what changes.
  const IndexPath indexPath = *deleteConfirmationRow_;
  hideEditControls();
  if (const auto dataSource = lockedDataSource()) {
    dataSource->commitEditingStyle(*this, TableViewCellEditingStyle::Delete, indexPath);
  }
  return true;
}

// Moves only within one section while editing, to a row that exists, from a row in view that the
// data source lets move. The data source reorders its own data.
bool TableView::dragRowAtIndexPath(const IndexPath& from, const IndexPath& to) {
  requireMainThread();
  const auto self = shared_from_this();
  const auto dataSource = lockedDataSource();
  if (!editing_ || !dataSource || from.section != to.section || !isValidIndexPath(to) ||
      !touchedCell(from, "drag") || !dataSource->canMoveRowAtIndexPath(*this, from)) {
    return false;
  }
  dataSource->moveRowAtIndexPath(*this, from, to);
  // The rows between the two places have moved: their cells are asked for again.
  recycleVisibleCells();
  invalidateGeometry();
  return true;
}

// Scrolls the least distance that brings the row inside the adjusted insets, and leaves a row
// already inside alone. Example: with offset 0, height 500 and no insets, a 44-tall row at 600
// gives offset 144.
void TableView::scrollToRowAtIndexPath(const IndexPath& indexPath, bool animated) {
  requireMainThread();
  if (!isValidIndexPath(indexPath)) {
    log("table view: cannot scroll to row %s, which does not exist", platform::describe(indexPath).c_str());
    return;
  }
  const Rect row = rectForRowAtIndexPath(indexPath);
  const EdgeInsets inset = adjustedContentInset();
  const Point offset = contentOffset();
  const double top = offset.y + inset.top;
  const double bottom = offset.y + bounds().height() - inset.bottom;
  if (row.origin.y < top) {
    setContentOffset({offset.x, row.origin.y - inset.top}, animated);
  } else if (row.origin.y + row.height() > bottom) {
    setContentOffset({offset.x, row.origin.y + row.height() - bounds().height() + inset.bottom}, animated);
  }
}

// A menu needs a row in view, a delegate that wants one, and at least one of cut, copy and paste
// that it can perform. The offered actions are kept for chooseMenuAction.
bool TableView::longPressRowAtIndexPath(const IndexPath& indexPath) {
  requireMainThread();
  const auto self = shared_from_this();
  const auto delegate = lockedDelegate();
  if (!touchedCell(indexPath, "long press") || !delegate || !delegate->shouldShowMenuForRowAtIndexPath(*this, indexPath)) {
    return false;
  }
  std::vector<MenuAction> actions;
  for (const auto action : {MenuAction::Cut, MenuAction::Copy, MenuAction::Paste}) {
    if (delegate->canPerformAction(*this, action, indexPath)) actions.push_back(action);
  }
  if (actions.empty()) return false;
  hideEditControls();
  menuRow_ = indexPath;
  menuActions_ = std::move(actions);
  return true;
}

bool TableView::chooseMenuAction(MenuAction action) {
  requireMainThread();
  // Only an action offered in the current menu is performed. The menu hides before the delegate
  // acts.
  if (!menuRow_ || std::find(menuActions_.begin(), menuActions_.end(), action) == menuActions_.end()) return false;
  const auto self = shared_from_this();
  const IndexPath indexPath = *menuRow_;
  hideEditControls();
  if (const auto delegate = lockedDelegate()) delegate->performAction(*this, action, indexPath);
  return true;
}

// A set background colour draws as a plain view. Otherwise grouped tables fill with the palette's
// grouped background and plain ones with white.
void TableView::draw(Canvas& canvas) const {
  if (backgroundColor()) {
    View::draw(canvas);
    return;
  }
  canvas.fill(bounds(), style_ == TableViewStyle::Grouped ? palette::groupedBackground : Color::white());
}

void TableView::touchesBegan(const Touch& touch) {
  // The touch is converted from window to content coordinates, and the row under it is recorded.
  const Point location = convertPointFromView(touch.locationInWindow, nullptr);
  const Point content{location.x + contentOffset().x, location.y + contentOffset().y};
  press_ = Press{content, indexPathForRowAtPoint(content), nullptr};
  if (!press_->row) return;
  // The one-shot timer holds the table weakly, so a table released during the press is not kept
  // alive. When it fires, it checks that a press on a row is still under way.
  press_->longPress = Timer::scheduledTimer(longPressDuration, Timer::Repeats::No, [weakSelf = weak_from_this()](Timer&) {
    const auto self = std::static_pointer_cast<TableView>(weakSelf.lock());
    if (!self || !self->press_ || !self->press_->row) return;
    self->press_->pressedLong = self->longPressRowAtIndexPath(*self->press_->row);
  });
}

void TableView::touchesCancelled(const Touch& /*touch*/) {
  // Ends the press and its timer. touchesEnded reuses this after taking the press.
  if (press_ && press_->longPress) press_->longPress->invalidate();
  press_.reset();
}

void TableView::touchesEnded(const Touch& touch) {
  if (!press_) return;
  // The press is moved out first because touchesCancelled resets press_.
  Press press = std::move(*press_);
  touchesCancelled(touch);
  // A press that already showed a menu ends without a tap.
  if (press.pressedLong) return;
  if (!press.row) {
    // Off the rows, a tap only hides what an earlier gesture showed.
    hideEditControls();
    return;
  }
  const auto cell = cellForRowAtIndexPath(*press.row);
  // The accessory area is the last accessoryWidth points on the right. It is used only outside
  // editing and while no delete button shows.
  const bool onDetailButton = cell && cell->hasAccessoryButton() && !editing_ && !deleteConfirmationRow_ &&
                              press.location.x >= bounds().width() - TableViewCell::accessoryWidth;
  if (onDetailButton) {
    (void)tapAccessoryButtonForRowAtIndexPath(*press.row);
    return;
  }
  (void)tapRowAtIndexPath(*press.row);
}

bool TableView::shouldBeginDrag(Point start, Point translation) {
  drag_ = Drag::None;
  // A drag mostly leftward outside editing that starts on a row is a swipe, and any other drag
  // goes to the scroll view. A translation of (-12, 5) on a row swipes, while (-5, 12) scrolls.
  const bool across = std::abs(translation.x) > std::abs(translation.y);
  if (across && translation.x < 0 && !editing_) {
    const Point location = convertPointFromView(start, nullptr);
    swipedRow_ = indexPathForRowAtPoint(Point{location.x + contentOffset().x, location.y + contentOffset().y});
    // A leftward drag that starts off the rows is refused rather than scrolled.
    if (!swipedRow_) return false;
    drag_ = Drag::Swipe;
    return true;
  }
  if (!ScrollView::shouldBeginDrag(start, translation)) return false;
  drag_ = Drag::Scroll;
  return true;
}

void TableView::dragMoved(Point translation) {
  if (drag_ == Drag::Scroll) {
    ScrollView::dragMoved(translation);
    return;
  }
  // Once far enough, the row shows its delete button, once.
  if (drag_ != Drag::Swipe || !swipedRow_ || translation.x > -swipeDistance) return;
  (void)swipeToDeleteRowAtIndexPath(*std::exchange(swipedRow_, std::nullopt));
}

void TableView::dragEnded(Point translation) {
  if (drag_ == Drag::Scroll) {
    ScrollView::dragEnded(translation);
  } else {
    // A swipe gets a last check at its final translation, so a fast swipe that ends past the
    // distance still shows the button.
    dragMoved(translation);
  }
  // Both kinds of drag reset here, so the next drag starts with no swipe row.
  drag_ = Drag::None;
  swipedRow_.reset();
}

}  // namespace platform
