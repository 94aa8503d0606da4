/*
 * Keeps the banner's calls as plain state: load and the refresh switches only update fields after
 * checking for the main thread, and nothing is ever fetched or drawn.
 */
#include "platform/kits/AdBannerView.h"

#include "platform/runtime/ThreadRules.h"

namespace platform {

AdBannerView::AdBannerView(MakeKey key, std::string adUnitID, Size size)
    : View(key, Rect{Point{}, size}), adUnitID_(std::move(adUnitID)) {}

void AdBannerView::setDelegate(std::weak_ptr<AdBannerViewDelegate> delegate) {
  requireMainThread();
  delegate_ = std::move(delegate);
}

void AdBannerView::load() {
  requireMainThread();
  ++loadCount_;
}

void AdBannerView::startAutomaticallyRefreshingContents() {
  requireMainThread();
  refreshing_ = true;
}

void AdBannerView::stopAutomaticallyRefreshingContents() {
  requireMainThread();
  refreshing_ = false;
}

std::shared_ptr<ViewController> AdBannerView::viewControllerForPresentingModalView() const {
  const auto delegate = delegate_.lock();
  return delegate ? delegate->viewControllerForPresentingModalView() : nullptr;
}

// Each part starts with a space, and nothing recorded gives an empty string; two loads while
// refreshing give " loads=2 refreshing".
std::string AdBannerView::stateDescription() const {
  std::string state;
  if (loadCount_ > 0) state += " loads=" + std::to_string(loadCount_);
  if (refreshing_) state += " refreshing";
  return state;
}

}  // namespace platform
