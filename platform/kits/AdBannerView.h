#pragma once

#include <memory>
#include <string>

#include "platform/ui/Geometry.h"
#include "platform/ui/View.h"

namespace platform {

class ViewController;

// Asked by a banner for the screen to present its full-screen content from; every method
// may be left as it is.
class AdBannerViewDelegate {
 public:
  virtual ~AdBannerViewDelegate() = default;
  virtual std::shared_ptr<ViewController> viewControllerForPresentingModalView() { return nullptr; }
};

// The advertising banner. No ad network is reachable or wanted: it loads nothing and shows
// an empty area of its size, and it records the calls it gets (loads, automatic refresh) so
// that tests can read them. Made with make<AdBannerView>(adUnitID, size). The delegate is
// weak: one that is gone is not asked. Main thread only.
class AdBannerView : public View {
 public:
  AdBannerView(MakeKey key, std::string adUnitID, Size size);

  [[nodiscard]] const std::string& adUnitID() const { return adUnitID_; }
  [[nodiscard]] std::weak_ptr<AdBannerViewDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<AdBannerViewDelegate> delegate);

  // Asks for an ad: counted, nothing more.
  void load();
  [[nodiscard]] int loadCount() const { return loadCount_; }
  void startAutomaticallyRefreshingContents();
  void stopAutomaticallyRefreshingContents();
  [[nodiscard]] bool isAutomaticallyRefreshingContents() const { return refreshing_; }

  // Where an ad's full-screen content would be presented from: the delegate's answer; null
  // without a delegate.
  [[nodiscard]] std::shared_ptr<ViewController> viewControllerForPresentingModalView() const;

  // The ad unit id.
  [[nodiscard]] std::string contentDescription() const override { return adUnitID_; }

 protected:
  // [ loads=N][ refreshing]
  [[nodiscard]] std::string stateDescription() const override;

 private:
  std::string adUnitID_;
  std::weak_ptr<AdBannerViewDelegate> delegate_;
  int loadCount_ = 0;
  bool refreshing_ = false;
};

}  // namespace platform
