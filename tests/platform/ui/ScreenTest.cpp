/*
 * Checks that the main screen's bounds follow the device's interface idiom: 375 × 667 for a phone,
 * 768 × 1024 for a pad. Switching back restores the phone bounds.
 */
#include "platform/ui/Screen.h"

#include <gtest/gtest.h>

#include "platform/ui/Device.h"

namespace {

TEST(Screen, BoundsFollowTheDeviceIdiom) {
  auto& device = platform::Device::currentDevice();
  ASSERT_EQ(device.userInterfaceIdiom(), platform::UserInterfaceIdiom::Phone);
  EXPECT_EQ(platform::Screen::mainScreen().bounds(), platform::Rect::make(0, 0, 375, 667));

  device.setUserInterfaceIdiom(platform::UserInterfaceIdiom::Pad);
  EXPECT_EQ(platform::Screen::mainScreen().bounds(), platform::Rect::make(0, 0, 768, 1024));

  device.setUserInterfaceIdiom(platform::UserInterfaceIdiom::Phone);
  EXPECT_EQ(platform::Screen::mainScreen().bounds(), platform::Rect::make(0, 0, 375, 667));
}

}  // namespace
