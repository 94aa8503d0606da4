#pragma once

#include <functional>

#include "platform/base/Date.h"
#include "platform/ui/ScrollView.h"

namespace platform {

// The scroll view of a web view. Its offset and content size follow the page shown, as the
// page reports them (a script of ours, in a script world of its own that the page's scripts
// cannot reach); its frame is the web view's bounds and its insets are none, a page having
// none. Setting the offset scrolls the page. The page scrolls by itself (wheel, keys, the
// engine's smooth scrolling), so its scrolling ends, for the delegate, as a deceleration:
// didEndDecelerating once the page has reported nothing new for quietSpell seconds of the
// platform's clock. Main thread only.
class WebScrollView final : public ScrollView {
 public:
  static constexpr TimeInterval quietSpell = 0.15;
  // Scrolls the page to an offset, then calls `scrolled` once the page has done it (or
  // cannot): reports the page sent before then tell of an offset the view has left.
  using PageScroller = std::function<void(Point offset, std::function<void()> scrolled)>;

  WebScrollView(MakeKey key, PageScroller scrollPage);

  void setContentOffset(Point offset, bool animated = false) override;
  // What the page reported: where it is scrolled to and how large it is.
  void pageDidReport(Point offset, Size contentSize);

 private:
  PageScroller scrollPage_;
  bool takingReport_ = false;
  // Scrolls asked of the page that it has not done yet.
  unsigned pendingPageScrolls_ = 0;
  // Counts the page's scrolls, so that only the last one's quiet spell ends the scrolling.
  unsigned pageScrolls_ = 0;
};

}  // namespace platform
