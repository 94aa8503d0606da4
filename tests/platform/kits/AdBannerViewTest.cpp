/*
 * Checks that an AdBannerView is an empty area of the size it was given, keeps its unit ID, counts
 * calls to load and tracks the automatic-refresh flag. It also checks that the banner asks its
 * delegate for a presenting screen only while something else keeps that delegate alive.
 */
#include "platform/kits/AdBannerView.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/ViewController.h"

namespace {

using platform::AdBannerView;

TEST(AdBannerView, ShowsAnEmptyAreaOfItsSizeAndRecordsWhatItIsAsked) {
  auto banner = platform::make<AdBannerView>("wPqz7KdNtrX2hVeoM4-jsLa9cUiGyBf3ZmE", platform::Size{320, 50});
  EXPECT_EQ(banner->adUnitID(), "wPqz7KdNtrX2hVeoM4-jsLa9cUiGyBf3ZmE");
  EXPECT_EQ(banner->frame(), platform::Rect::make(0, 0, 320, 50));
  EXPECT_TRUE(banner->subviews().empty());

  // Loads add up, with no reset between them, so two calls give loads=2 in both the count and the
  // description.
  banner->load();
  banner->load();
  banner->startAutomaticallyRefreshingContents();
  EXPECT_EQ(banner->loadCount(), 2);
  EXPECT_TRUE(banner->isAutomaticallyRefreshingContents());
  EXPECT_EQ(banner->recursiveDescription(),
            "AdBannerView frame={0, 0, 320, 50} \"wPqz7KdNtrX2hVeoM4-jsLa9cUiGyBf3ZmE\" loads=2 refreshing\n");

  // Stopping refresh clears only the flag: the count stays at 2 because stopping runs no load.
  banner->stopAutomaticallyRefreshingContents();
  EXPECT_FALSE(banner->isAutomaticallyRefreshingContents());
  EXPECT_EQ(banner->loadCount(), 2);
}

// Answers with the screen it was given.
class Presenter : public platform::AdBannerViewDelegate {
 public:
  explicit Presenter(std::shared_ptr<platform::ViewController> screen) : screen_(std::move(screen)) {}
  std::shared_ptr<platform::ViewController> viewControllerForPresentingModalView() override { return screen_; }

 private:
  std::shared_ptr<platform::ViewController> screen_;
};

TEST(AdBannerView, AsksItsDelegateForThePresentingScreenOnlyWhileTheDelegateLives) {
  auto banner = platform::make<AdBannerView>("7e92d5b0f8c3164e2a97d0c5b8e61f34", platform::Size{728, 90});
  // With no delegate set, the banner answers nullptr instead of failing.
  EXPECT_EQ(banner->viewControllerForPresentingModalView(), nullptr);
  auto screen = platform::make<platform::ViewController>();
  auto delegate = std::make_shared<Presenter>(screen);
  banner->setDelegate(delegate);

  EXPECT_EQ(banner->viewControllerForPresentingModalView(), screen);

  // This drops the test's only shared_ptr to the delegate, so the banner must now answer nullptr:
  // setDelegate does not keep the delegate alive.
  delegate.reset();
  EXPECT_EQ(banner->viewControllerForPresentingModalView(), nullptr);
}

}  // namespace
