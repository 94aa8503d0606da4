// The browser screen's navigation bar that follows the page's scrolling.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "browser/KLWebViewController.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/ViewAnimation.h"

namespace {

// Where the bar rests (below the status bar), and how far above its top it keeps its last
// point when fully up. Fixed: the bar's moves are counted from them, not from the system.
constexpr double restingY = 20;
constexpr double highestKept = 21;
// Below this centre the bar is held, its contents faded.
constexpr double lowestCenterY = -2;
constexpr platform::TimeInterval barAnimationDuration = 0.2;

// The bar's origin y when fully up.
double fullyUp(double barHeight) { return -(barHeight - highestKept); }

}  // namespace

// Each appearance starts with the bar's items, title and tint fully opaque, whatever fade the last
// scrolling left.
void KLWebViewController::viewDidAppear(bool /*animated*/) { updateBarButtonItems(1.0); }

// Moves the bar by the scroll step, between resting at y 20 and fully up, and fades its contents
// by how far up it already was before this move.
void KLWebViewController::scrollViewDidScroll(platform::ScrollView& scrollView) {
  const auto navigation = navigationController();
  if (!navigation) return;
  const auto bar = navigation->navigationBar();
  const platform::Rect frame = bar->frame();
  const double Y = frame.origin.y;
  const double H = frame.height();
  const double O = scrollView.contentOffset().y;
  const double S = scrollView.frame().height();
  const double C = scrollView.contentSize().height;
  const double T = scrollView.contentInset().top;
  const double B = scrollView.contentInset().bottom;
  // A bar one point high has no way to go: it counts as fully shown.
  const double hidden = H == 1 ? 0 : (restingY - Y) / (H - 1);
  const double diff = O - previousScrollViewYOffset_;
  double y = 0;
  // Scrolled to the top of the content or pulled past it: the bar comes back to rest.
  if (O <= -T) {
    y = restingY;
  } else if (O + S >= C + B) {
    // The bottom edge of the content, bottom inset included, is in view: the bar goes fully up.
    y = fullyUp(H);
  } else {
    // Otherwise the bar moves opposite to the scroll by the same step, clamped to its range: at Y
    // 20, scrolling down by 10 gives 10, and by 60 gives -23 with H 44.
    y = std::min(restingY, std::max(fullyUp(H), Y - diff));
  }
  bar->setFrame(platform::Rect{platform::Point{frame.origin.x, y}, frame.size});
  updateBarButtonItems(1 - hidden);
  // Kept so the next call's step is counted from this offset.
  previousScrollViewYOffset_ = O;
}

// A drag that stops without deceleration settles at once; otherwise settling waits for the
// deceleration's end.
void KLWebViewController::scrollViewDidEndDragging(platform::ScrollView& scrollView, bool willDecelerate) {
  if (!willDecelerate) scrollViewDidEndDecelerating(scrollView);
}

void KLWebViewController::scrollViewDidEndDecelerating(platform::ScrollView& /*scrollView*/) {
  const auto navigation = navigationController();
  if (!navigation) return;
  const platform::Rect frame = navigation->navigationBar()->frame();
  // Any bar even slightly off rest goes fully up; only a bar exactly at rest stays.
  if (frame.origin.y < restingY) animateNavBarTo(fullyUp(frame.height()));
}

void KLWebViewController::updateBarButtonItems(double alpha) {
  const double opacity = std::clamp(alpha, 0.0, 1.0);
  const auto item = navigationItem();
  std::vector<std::shared_ptr<platform::BarButtonItem>> items = item->rightBarButtonItems();
  // The left item may be null, hence the check in the loop.
  items.push_back(item->leftBarButtonItem());
  for (const auto& barItem : items) {
    if (barItem && barItem->customView()) barItem->customView()->setAlpha(opacity);
  }
  if (const auto& title = item->titleView()) title->setAlpha(opacity);
  if (const auto navigation = navigationController()) {
    const auto bar = navigation->navigationBar();
    // The bar's tint fades too, so the system-drawn items fade with the custom views.
    bar->setTintColor(bar->tintColor().colorWithAlphaComponent(opacity));
  }
}

void KLWebViewController::animateNavBarTo(double y) {
  const auto navigation = navigationController();
  if (!navigation) return;
  const auto bar = navigation->navigationBar();
  const platform::Rect frame = bar->frame();
  platform::animateWithDuration(barAnimationDuration, [&] {
    bar->setFrame(platform::Rect{platform::Point{frame.origin.x, y}, frame.size});
    // A target at or above the bar's current origin fades the contents out; a lower target brings
    // them back.
    updateBarButtonItems(frame.origin.y >= y ? 0 : 1);
  });
}

// The superview is remembered so navigationBarDidChange can put the bar back if it is taken out.
void KLWebViewController::configureBarHiding() {
  const auto navigation = navigationController();
  if (!navigation) return;
  const auto bar = navigation->navigationBar();
  toolbar_ = navigation->toolbar();
  navigationBar_ = bar;
  navigationBarSuperView_ = bar->superview();
  // The navigation controller's own hiding follows the flag, on and off alike.
  navigation->setHidesBarsOnSwipe(hideBarsWithGestures_);
  navigation->setHidesBarsWhenKeyboardAppears(hideBarsWithGestures_);
  navigation->setHidesBarsWhenVerticallyCompact(hideBarsWithGestures_);
  if (!hideBarsWithGestures_) return;
  for (const char* key : {"hidden", "center", "alpha"}) {
    navigationBarObservations_.push_back(
        bar->addObserver(key, [weakSelf = weak_from_this()](platform::View& observed, const std::string& changed) {
          if (const auto self = std::static_pointer_cast<KLWebViewController>(weakSelf.lock())) {
            self->navigationBarDidChange(observed, changed);
          }
        }));
  }
}

void KLWebViewController::navigationBarDidChange(platform::View& bar, const std::string& key) {
  // In landscape the bar's changes are left as they are.
  if (platform::isLandscape(platform::statusBarOrientation())) return;
  if (key == "hidden") {
    // Only a newly hidden bar whose centre is not below -2 is shown again, and put back into its
    // remembered superview when it has none.
    if (!bar.isHidden() || bar.center().y < lowestCenterY) return;
    bar.setHidden(false);
    const auto superView = navigationBarSuperView_.lock();
    if (!bar.superview() && superView) superView->addSubview(bar.shared_from_this());
  } else if (key == "center") {
    // A centre pushed below -2 is held at -2, and every subview but the first fades out.
    if (bar.center().y >= lowestCenterY) return;
    bar.setCenter(platform::Point{bar.center().x, lowestCenterY});
    platform::animateWithDuration(barAnimationDuration, [&bar] {
      const auto subviews = bar.subviews();
      for (std::size_t i = 1; i < subviews.size(); ++i) subviews[i]->setAlpha(0);
    });
  }
}
