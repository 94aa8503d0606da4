#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/LayoutItem.h"
#include "platform/ui/Make.h"

namespace platform {

class View;

// Leading and trailing are left and right: text runs left to right here. NotAnAttribute is
// the second attribute of a constraint without a second item.
enum class LayoutAttribute {
  Left,
  Right,
  Top,
  Bottom,
  Leading,
  Trailing,
  Width,
  Height,
  CenterX,
  CenterY,
  NotAnAttribute
};

enum class LayoutRelation { Equal };

// One rule of constraint-based layout: firstItem.firstAttribute = multiplier ×
// secondItem.secondAttribute + constant, or = constant when there is no second item (for a
// width or a height). Active, it is kept by the nearest view that holds both items (their
// common ancestor; the item's own view when there is one item), and the layout passes of
// that hierarchy place the views that do not translate their frames into constraints.
// A view that moves to another superview takes with it only the constraints inside its own
// subtree: those that tied it, or a view inside it, to its former hierarchy are deactivated.
// Items are weak; a constraint whose view is gone does nothing. Main thread only.
class LayoutConstraint : public std::enable_shared_from_this<LayoutConstraint> {
 public:
  LayoutConstraint(MakeKey key, LayoutItem firstItem, LayoutAttribute firstAttribute, LayoutRelation relation,
                   std::optional<LayoutItem> secondItem, LayoutAttribute secondAttribute, double multiplier,
                   double constant);

  // Made inactive.
  [[nodiscard]] static std::shared_ptr<LayoutConstraint> constraintWithItem(
      LayoutItem item, LayoutAttribute attribute, LayoutRelation relatedBy, std::optional<LayoutItem> toItem,
      LayoutAttribute toAttribute, double multiplier, double constant);

  // Puts `view`'s top, left, right and bottom edges on `toItem`'s from now on: its frame no
  // longer places it, and the four constraints, returned, are active.
  static std::vector<std::shared_ptr<LayoutConstraint>> pinEdges(const std::shared_ptr<View>& view,
                                                                 const LayoutItem& toItem);

  // Refused, with a log line, when the items' views are gone or share no ancestor.
  static void activateConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints);
  static void deactivateConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints);

  [[nodiscard]] bool isActive() const { return !holder_.expired(); }
  void setActive(bool active);

  [[nodiscard]] const LayoutItem& firstItem() const { return firstItem_; }
  [[nodiscard]] LayoutAttribute firstAttribute() const { return firstAttribute_; }
  [[nodiscard]] LayoutRelation relation() const { return relation_; }
  [[nodiscard]] const std::optional<LayoutItem>& secondItem() const { return secondItem_; }
  [[nodiscard]] LayoutAttribute secondAttribute() const { return secondAttribute_; }
  [[nodiscard]] double multiplier() const { return multiplier_; }
  [[nodiscard]] double constant() const { return constant_; }
  // The views follow at their next layout pass.
  void setConstant(double constant);

  // "View.bottom = View(safe area).bottom × 1 - 50", for logs and failing tests.
  [[nodiscard]] std::string description() const;

 private:
  friend class View;  // deactivates the constraints a moving view leaves behind

  // The views whose frames this constraint may change are laid out again.
  void setItemsNeedLayout() const;

  LayoutItem firstItem_;
  LayoutAttribute firstAttribute_;
  LayoutRelation relation_;
  std::optional<LayoutItem> secondItem_;
  LayoutAttribute secondAttribute_;
  double multiplier_;
  double constant_;
  std::weak_ptr<View> holder_;  // the view that keeps it while it is active
};

}  // namespace platform
