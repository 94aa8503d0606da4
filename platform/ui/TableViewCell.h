#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/View.h"

namespace platform {

class Button;
class ImageView;
class Label;
class TableView;

// Default: a picture and a title. Value1: the detail text at the right of the title.
// Subtitle: the detail text below the title, in grey.
enum class TableViewCellStyle { Default, Value1, Subtitle };
enum class TableViewCellAccessoryType { None, DisclosureIndicator, DetailDisclosureButton, Checkmark, DetailButton };
// Whether a selected row is highlighted.
enum class TableViewCellSelectionStyle { None, Default };

// One row of a table as a person sees it. Its own views (content view, labels, picture) are
// made on first use, inside the content view, which leaves room at the right for the
// accessory; a picture taller than the row is shown at the row's height; while the table is editing with multiple selection, the content moves right
// for the selection mark, and while the row's delete button shows (a swipe), left for it. A table gives a cell out of view to its reuse queue under the cell's reuse
// identifier, and hands it out again for another row. Made with make<TableViewCell>(style,
// reuseIdentifier); the table that shows it is a weak back-pointer. Main thread only.
class TableViewCell : public View {
 public:
  static constexpr double accessoryWidth = 40;

  TableViewCell(MakeKey key, TableViewCellStyle style, std::optional<std::string> reuseIdentifier);

  [[nodiscard]] TableViewCellStyle style() const { return style_; }
  // The name it is queued under for reuse; none: never reused.
  [[nodiscard]] virtual std::optional<std::string> reuseIdentifier() const { return reuseIdentifier_; }
  // The table that shows, or last showed, the cell; null before any did.
  [[nodiscard]] std::shared_ptr<TableView> tableView() const { return tableView_.lock(); }

  [[nodiscard]] const std::shared_ptr<View>& contentView();
  [[nodiscard]] const std::shared_ptr<Label>& textLabel();
  // Null in the default style, which has no detail text.
  [[nodiscard]] std::shared_ptr<Label> detailTextLabel();
  [[nodiscard]] const std::shared_ptr<ImageView>& imageView();

  [[nodiscard]] TableViewCellAccessoryType accessoryType() const { return accessoryType_; }
  void setAccessoryType(TableViewCellAccessoryType type);
  // Shown in place of the accessory type's.
  [[nodiscard]] const std::shared_ptr<View>& accessoryView() const { return accessoryView_; }
  void setAccessoryView(std::shared_ptr<View> view);
  // Whether the accessory is a button that tells the table's delegate of a tap.
  [[nodiscard]] bool hasAccessoryButton() const;
  // How far in from the left and right the line under the row runs: the table's separator
  // inset until one is set here.
  [[nodiscard]] EdgeInsets separatorInset() const;
  void setSeparatorInset(EdgeInsets inset);
  [[nodiscard]] TableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
  void setSelectionStyle(TableViewCellSelectionStyle style);

  [[nodiscard]] bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected, bool animated);
  [[nodiscard]] bool isEditing() const { return editing_; }
  virtual void setEditing(bool editing, bool animated);
  // Whether the row's delete button shows, after a swipe.
  [[nodiscard]] bool isShowingDeleteConfirmation() const { return showingDeleteConfirmation_; }

  // Called as the table hands the cell out again; overrides clear what the last row left.
  virtual void prepareForReuse() {}

  void layoutSubviews() override;
  // The background (white unless set), the selection, the separator under the row, and the
  // accessory's or the selection mark's glyph.
  void draw(Canvas& canvas) const override;

 protected:
  // [ selected][ editing][ delete-confirmation]
  [[nodiscard]] std::string stateDescription() const override;

 private:
  friend class TableView;  // shows the cell in its rows

  void setShowingDeleteConfirmation(bool showing);
  // Whether the table shows the selection marks of multiple selection now.
  [[nodiscard]] bool showsSelectionMark() const;

  TableViewCellStyle style_;
  std::optional<std::string> reuseIdentifier_;
  std::weak_ptr<TableView> tableView_;
  std::shared_ptr<View> contentView_;
  std::shared_ptr<Label> textLabel_;
  std::shared_ptr<Label> detailTextLabel_;
  std::shared_ptr<ImageView> imageView_;
  std::shared_ptr<View> accessoryView_;
  std::shared_ptr<Button> deleteButton_;  // while the delete confirmation shows
  TableViewCellAccessoryType accessoryType_ = TableViewCellAccessoryType::None;
  TableViewCellSelectionStyle selectionStyle_ = TableViewCellSelectionStyle::Default;
  std::optional<EdgeInsets> separatorInset_;
  bool selected_ = false;
  bool editing_ = false;
  bool showingDeleteConfirmation_ = false;
};

}  // namespace platform
