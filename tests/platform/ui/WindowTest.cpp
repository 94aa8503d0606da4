/*
 * Tests that resizing a window lays out its root tab controller and its presented controller again
 * on the main loop, and that the main screen's size can be overridden and restored.
 */
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/Screen.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabBarController.h"
#include "tests/support/MainLoop.h"

namespace {

using platform::Rect;

TEST(WindowLayout, ANewSizeLaysTheRootAndThePresentedScreensOutAgain) {
  auto window = platform::make<platform::Window>(Rect::make(0, 0, 375, 667));
  auto tabs = platform::make<platform::TabBarController>();
  tabs->setViewControllers({platform::make<platform::ViewController>(), platform::make<platform::ViewController>()});
  window->setRootViewController(tabs);
  window->makeKeyAndVisible();
  auto presented = platform::make<platform::ViewController>();
  tabs->presentViewController(presented, false);

  window->setFrame(Rect::make(0, 0, 667, 375));
  // Layout after the resize is not immediate, so the main loop runs until the root view fits the
  // new bounds.
  ASSERT_TRUE(testsupport::runMainLoopUntil([&] { return tabs->view()->frame() == window->bounds(); }));

  // The 49-point tab bar sits at the bottom (375 - 49 = 326), and the selected screen fills the
  // space above it.
  EXPECT_EQ(tabs->tabBar()->frame(), Rect::make(0, 326, 667, 49));
  EXPECT_EQ(tabs->selectedViewController()->view()->frame(), Rect::make(0, 0, 667, 326));
  EXPECT_EQ(presented->view()->frame(), window->bounds());
}

TEST(Screen, SizeGivenByTheDisplayHoldsUntilTakenBack) {
  auto& screen = platform::Screen::mainScreen();
  screen.setSize(platform::Size{1024, 700});
  EXPECT_EQ(screen.bounds(), Rect::make(0, 0, 1024, 700));
  // nullopt removes the override and returns the screen to 375 by 667; the screen is shared, so
  // the test puts it back.
  screen.setSize(std::nullopt);
  EXPECT_EQ(screen.bounds(), Rect::make(0, 0, 375, 667));
}

}  // namespace
