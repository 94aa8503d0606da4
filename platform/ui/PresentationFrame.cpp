/*
 * Chooses the frame of a presented controller's view, and whether to dim around it, from the
 * presentation style, the device idiom and the presenter.
 */
#include "platform/ui/PresentationFrame.h"

#include <algorithm>

#include "platform/ui/Device.h"
#include "platform/ui/View.h"

namespace platform::ui_detail {
namespace {

bool isPad() { return Device::currentDevice().userInterfaceIdiom() == UserInterfaceIdiom::Pad; }

}  // namespace

bool dimsAroundPresentedView(ModalPresentationStyle style) {
  return style == ModalPresentationStyle::FormSheet && isPad();
}

Rect presentedFrame(ModalPresentationStyle style, ViewController& presenter, Rect windowBounds) {
  if (dimsAroundPresentedView(style)) {
    // Each side is clamped to the window. On a 768×1024 window the sheet is 540×620 at origin
    // (114, 202).
    const double width = std::min(formSheetSize.width, windowBounds.width());
    const double height = std::min(formSheetSize.height, windowBounds.height());
    return Rect::make(windowBounds.origin.x + (windowBounds.width() - width) / 2,
                      windowBounds.origin.y + (windowBounds.height() - height) / 2, width, height);
  }
  // A presenter whose view is not loaded falls through to the whole window. Otherwise the view's
  // bounds are converted with a null target view.
  if (style == ModalPresentationStyle::CurrentContext && presenter.isViewLoaded()) {
    const auto view = presenter.view();
    return view->convertRectToView(view->bounds(), nullptr);
  }
  return windowBounds;
}

}  // namespace platform::ui_detail
