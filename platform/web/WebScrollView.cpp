/*
 * Keeps the scroll view and the page in step both ways. Offsets the app sets go to the page
 * through scrollPage_, which counts pending scrolls until the page confirms them. Page reports
 * update the view, and only a report followed by quietSpell of silence ends the scrolling for the
 * delegate.
 */
#include "platform/web/WebScrollView.h"

#include <utility>

#include "platform/runtime/DispatchQueue.h"

namespace platform {

WebScrollView::WebScrollView(MakeKey key, PageScroller scrollPage)
    : ScrollView(key), scrollPage_(std::move(scrollPage)) {
  setContentInsetAdjustmentBehavior(ScrollViewContentInsetAdjustmentBehavior::Never);
}

void WebScrollView::setContentOffset(Point offset, bool animated) {
  const Point former = contentOffset();
  ScrollView::setContentOffset(offset, animated);
  // An offset that comes from a report, or that did not change, is not sent back to the page.
  if (takingReport_ || contentOffset() == former) return;
  ++pendingPageScrolls_;
  scrollPage_(offset, [weakSelf = weak_from_this()] {
    if (const auto self = std::static_pointer_cast<WebScrollView>(weakSelf.lock())) --self->pendingPageScrolls_;
  });
}

void WebScrollView::pageDidReport(Point offset, Size contentSize) {
  setContentSize(contentSize);
  // While a scroll asked of the page is outstanding, its reports tell of an offset the view has
  // already left. In that case only the size is taken.
  if (pendingPageScrolls_ > 0 || offset == contentOffset()) return;
  takingReport_ = true;
  ScrollView::setContentOffset(offset);
  takingReport_ = false;
  const unsigned scroll = ++pageScrolls_;
  DispatchQueue::main().after(quietSpell, [weakSelf = weak_from_this(), scroll] {
    const auto self = std::static_pointer_cast<WebScrollView>(weakSelf.lock());
    if (!self || self->pageScrolls_ != scroll) return;
    if (const auto delegate = self->scrollDelegate()) delegate->scrollViewDidEndDecelerating(*self);
  });
}

}  // namespace platform
