/*
 * Tests that rotating the device swaps the main screen's bounds and resizes the key window and its
 * root view. It also checks that orientation notifications are posted only after generation
 * begins, and only when the orientation changes.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/runtime/NotificationCenter.h"
#include "platform/ui/Device.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace {

using platform::Device;
using platform::DeviceOrientation;
using platform::Rect;

TEST(DeviceOrientationTest, TurningSidewaysSwapsTheScreenAndResizesTheKeyWindow) {
  auto& device = Device::currentDevice();
  const auto window = platform::make<platform::Window>(platform::Screen::mainScreen().bounds());
  const auto root = platform::make<platform::ViewController>();
  window->setRootViewController(root);
  window->makeKeyAndVisible();
  int posted = 0;
  const auto observation = platform::NotificationCenter::defaultCenter().addObserver(
      Device::orientationDidChangeNotification, &device, [&](const platform::Notification&) { ++posted; });

  // The rotation takes effect on screen, window and root view before any notifications are
  // generated.
  device.rotateToOrientation(DeviceOrientation::LandscapeLeft);
  EXPECT_EQ(platform::Screen::mainScreen().bounds(), Rect::make(0, 0, 667, 375));
  EXPECT_EQ(window->frame(), Rect::make(0, 0, 667, 375));
  EXPECT_EQ(root->view()->frame(), Rect::make(0, 0, 667, 375));
  EXPECT_EQ(posted, 0) << "nothing posted before generating begins";

  device.beginGeneratingDeviceOrientationNotifications();
  device.rotateToOrientation(DeviceOrientation::LandscapeRight);
  // LandscapeLeft to LandscapeRight keeps the landscape bounds but still posts once; repeating
  // LandscapeRight posts nothing.
  device.rotateToOrientation(DeviceOrientation::LandscapeRight);
  EXPECT_EQ(platform::Screen::mainScreen().bounds(), Rect::make(0, 0, 667, 375));
  EXPECT_EQ(posted, 1) << "a second turn to the same side changes nothing";

  // Upside-down portrait restores the 375 by 667 portrait bounds and posts a second time.
  device.rotateToOrientation(DeviceOrientation::PortraitUpsideDown);
  EXPECT_EQ(root->view()->frame(), Rect::make(0, 0, 375, 667));
  EXPECT_EQ(posted, 2);
}

}  // namespace
