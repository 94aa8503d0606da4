#pragma once

#include <memory>
#include <optional>

#include "platform/ui/Geometry.h"

namespace platform {

class View;

// Where a controller shown as a popover points: a rectangle in a view's coordinates.
class PopoverPresentationController {
 public:
  [[nodiscard]] std::shared_ptr<View> sourceView() const { return sourceView_.lock(); }
  void setSourceView(const std::shared_ptr<View>& view);
  [[nodiscard]] Rect sourceRect() const { return sourceRect_; }
  void setSourceRect(Rect rect);
  // The rectangle in the coordinates of `view`'s window; none without a source in a window.
  [[nodiscard]] std::optional<Rect> sourceRectInWindow() const;

 private:
  std::weak_ptr<View> sourceView_;
  Rect sourceRect_;
};

}  // namespace platform
