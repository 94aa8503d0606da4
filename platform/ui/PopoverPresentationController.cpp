/*
 * Stores a weakly held source view and a rectangle in its coordinates, and converts that rectangle
 * into the source view's window when asked.
 */
#include "platform/ui/PopoverPresentationController.h"

#include "platform/runtime/ThreadRules.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace platform {

void PopoverPresentationController::setSourceView(const std::shared_ptr<View>& view) {
  requireMainThread();
  sourceView_ = view;
}

void PopoverPresentationController::setSourceRect(Rect rect) {
  requireMainThread();
  sourceRect_ = rect;
}

std::optional<Rect> PopoverPresentationController::sourceRectInWindow() const {
  const auto source = sourceView();
  // A source view that is gone, or one not in a window, gives no rectangle.
  const auto window = source ? source->window() : nullptr;
  if (!window) return std::nullopt;
  return source->convertRectToView(sourceRect_, window.get());
}

}  // namespace platform
