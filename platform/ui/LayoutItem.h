#pragma once

#include <concepts>
#include <memory>

namespace platform {

class View;

// What a layout constraint ties: a view, or a view's safe-area guide (the view's bounds less
// the bars that cover it, from View::safeAreaLayoutGuide()). A plain value that holds the
// view weakly, so that constraints never keep views alive.
class LayoutItem {
 public:
  template <std::derived_from<View> V>
  // Implicit: wherever an item is asked for, a view will do.
  LayoutItem(const std::shared_ptr<V>& view) : view_(view) {}

  // The view, or the view whose safe area this is; null once it is gone.
  [[nodiscard]] std::shared_ptr<View> view() const { return view_.lock(); }
  [[nodiscard]] bool isSafeAreaLayoutGuide() const { return safeArea_; }

  // The same view (by identity, also once it is gone) and the same kind.
  bool operator==(const LayoutItem& other) const {
    return safeArea_ == other.safeArea_ && !view_.owner_before(other.view_) && !other.view_.owner_before(view_);
  }

 private:
  friend class View;  // makes safe-area guides

  LayoutItem(std::weak_ptr<View> view, bool safeArea) : view_(std::move(view)), safeArea_(safeArea) {}

  std::weak_ptr<View> view_;
  bool safeArea_ = false;
};

}  // namespace platform
