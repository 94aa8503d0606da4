/*
 * Creates layout constraints, attaches each active one to the nearest view that holds both its
 * items, and detaches it again, marking the affected views for layout either way. Whether a
 * constraint is active depends only on the weak holder_ pointer. Activation pushes the constraint
 * into the holder's constraints_ and records the holder; deactivation erases it and resets the
 * pointer, so a constraint whose holder dies reads as inactive. pinEdges and the batch helpers
 * just call setActive in a loop, and description renders the stored equation for logs.
 */
#include "platform/ui/LayoutConstraint.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/base/Log.h"
#include "platform/runtime/ThreadRules.h"
#include "platform/ui/View.h"

namespace platform {

namespace {

// describeItem indexes this array by the enum's underlying value, so the names must follow
// LayoutAttribute's declaration order; the static_assert below checks only the count.
constexpr std::array attributeNames{"left",   "right",  "top",     "bottom",  "leading",       "trailing",
                                    "width",  "height", "centerX", "centerY", "notAnAttribute"};
static_assert(attributeNames.size() == static_cast<std::size_t>(LayoutAttribute::NotAnAttribute) + 1,
              "one name per layout attribute");

// Once the weak view has expired the item reads "(gone)"; a safe-area item on Bottom ends in
// "(safe area).bottom".
std::string describeItem(const LayoutItem& item, LayoutAttribute attribute) {
  const auto view = item.view();
  std::string text = view ? view->typeName() : "(gone)";
  if (item.isSafeAreaLayoutGuide()) text += "(safe area)";
  return text + "." + attributeNames[static_cast<std::size_t>(attribute)];
}

// The nearest view that holds both views (either may be the other).
std::shared_ptr<View> commonAncestor(const std::shared_ptr<View>& first, const std::shared_ptr<View>& second) {
  // Walks up from first through each superview and returns the first one that contains second; it
  // returns null when the two chains never meet, as for views in separate detached trees.
  for (auto ancestor = first; ancestor; ancestor = ancestor->superview()) {
    if (second->isDescendantOfView(*ancestor)) return ancestor;
  }
  return nullptr;
}

}  // namespace

LayoutConstraint::LayoutConstraint(MakeKey /*key*/, LayoutItem firstItem, LayoutAttribute firstAttribute,
                                   LayoutRelation relation, std::optional<LayoutItem> secondItem,
                                   LayoutAttribute secondAttribute, double multiplier, double constant)
    : firstItem_(std::move(firstItem)),
      firstAttribute_(firstAttribute),
      relation_(relation),
      secondItem_(std::move(secondItem)),
      secondAttribute_(secondAttribute),
      multiplier_(multiplier),
      constant_(constant) {}

std::shared_ptr<LayoutConstraint> LayoutConstraint::constraintWithItem(LayoutItem item, LayoutAttribute attribute,
                                                                       LayoutRelation relatedBy,
                                                                       std::optional<LayoutItem> toItem,
                                                                       LayoutAttribute toAttribute, double multiplier,
                                                                       double constant) {
  return make<LayoutConstraint>(std::move(item), attribute, relatedBy, std::move(toItem), toAttribute, multiplier,
                                constant);
}

// Autoresizing translation is switched off first so the view's frame no longer places it; each
// edge then equals the same edge of toItem, with multiplier 1 and constant 0.
std::vector<std::shared_ptr<LayoutConstraint>> LayoutConstraint::pinEdges(const std::shared_ptr<View>& view,
                                                                          const LayoutItem& toItem) {
  view->setTranslatesAutoresizingMaskIntoConstraints(false);
  std::vector<std::shared_ptr<LayoutConstraint>> edges;
  for (const auto attribute :
       {LayoutAttribute::Top, LayoutAttribute::Left, LayoutAttribute::Right, LayoutAttribute::Bottom}) {
    edges.push_back(constraintWithItem(view, attribute, LayoutRelation::Equal, toItem, attribute, 1, 0));
  }
  // Each constraint activates on its own: one whose views share no ancestor is logged and left
  // inactive while the rest still take effect.
  activateConstraints(edges);
  return edges;
}

void LayoutConstraint::activateConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints) {
  for (const auto& constraint : constraints) constraint->setActive(true);
}

void LayoutConstraint::deactivateConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints) {
  for (const auto& constraint : constraints) constraint->setActive(false);
}

void LayoutConstraint::setActive(bool active) {
  requireMainThread();
  // Activating an active constraint, or deactivating an inactive one, stops here, so a constraint
  // never appears twice in a holder's constraints_.
  if (active == isActive()) return;
  if (!active) {
    // isActive() was true, so lock() yields a live holder here; the pointer is reset before the
    // erase so the constraint already reads as inactive.
    const auto holder = holder_.lock();
    holder_.reset();
    // The holder may keep the last reference.
    const auto self = shared_from_this();
    std::erase(holder->constraints_, self);
    setItemsNeedLayout();
    return;
  }

  const auto firstView = firstItem_.view();
  // With no second item the first view stands in for both, so commonAncestor returns that view
  // itself and it keeps its own width or height constraint.
  const auto secondView = secondItem_ ? secondItem_->view() : firstView;
  const auto holder = firstView && secondView ? commonAncestor(firstView, secondView) : nullptr;
  if (!holder) {
    log("refused to activate %s: its views are gone or share no ancestor", description().c_str());
    return;
  }
  // The holder owns the constraint strongly while the constraint points back weakly, so there is
  // no ownership cycle.
  holder->constraints_.push_back(shared_from_this());
  holder_ = holder;
  setItemsNeedLayout();
}

void LayoutConstraint::setConstant(double constant) {
  requireMainThread();
  constant_ = constant;
  // An inactive constraint only stores the new value; activation marks the views for layout
  // anyway, so the value takes effect then.
  if (isActive()) setItemsNeedLayout();
}

void LayoutConstraint::setItemsNeedLayout() const {
  // A view is placed by its superview's layout pass.
  const auto mark = [](const std::shared_ptr<View>& view) {
    if (!view) return;
    const auto superview = view->superview();
    (superview ? superview : view)->setNeedsLayout();
  };
  mark(firstItem_.view());
  if (secondItem_) mark(secondItem_->view());
}

std::string LayoutConstraint::description() const {
  // Only Equal exists, so "=" is always written. With multiplier 1 and constant -50 the tail is "
  // × 1 - 50": the sign is chosen here and the magnitude comes from std::abs.
  const std::string text = describeItem(firstItem_, firstAttribute_) + " = ";
  if (!secondItem_) return text + describe(constant_);
  return text + describeItem(*secondItem_, secondAttribute_) + " × " + describe(multiplier_) +
         (constant_ < 0 ? " - " : " + ") + describe(std::abs(constant_));
}

}  // namespace platform
