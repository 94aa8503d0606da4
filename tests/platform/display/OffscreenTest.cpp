/*
 * Renders view trees to a bitmap with renderView, with no display, and checks chosen pixels. The
 * tests cover plain background colours, alpha blending, a rotation about the view's centre, and
 * the tab bar's tinted selected item, image and badge. Each picture is also passed to keep under a
 * name. Coordinates are in points, which these checks read as pixels.
 */
#include "platform/display/Offscreen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Palette.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TabBarItem.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "tests/support/Pictures.h"

namespace {

using testsupport::describe;
using testsupport::pixelAt;
using testsupport::shows;
using platform::Color;
using platform::Point;
using platform::Rect;

// Each sampled point lies inside one view: {25, 35} is within the red view's 10 to 40 by 20 to 50.
// Black at alpha 0.5 over white blends to a grey of 0.5.
TEST(Offscreen, DrawsColoursClippedAndFadedWithoutADisplay) {
  auto window = platform::make<platform::Window>(Rect::make(0, 0, 200, 100));
  window->setHidden(false);
  window->setBackgroundColor(Color::white());
  auto red = platform::make<platform::View>(Rect::make(10, 20, 30, 30));
  red->setBackgroundColor(Color{1, 0, 0, 1});
  auto faded = platform::make<platform::View>(Rect::make(100, 20, 30, 30));
  faded->setBackgroundColor(Color::black());
  faded->setAlpha(0.5);
  window->addSubview(red);
  window->addSubview(faded);

  const auto picture = platform::renderView(*window);
  testsupport::keep(picture, "offscreen-colours");

  ASSERT_EQ(picture.width, 200u);
  ASSERT_EQ(picture.height, 100u);
  EXPECT_TRUE(shows(pixelAt(picture, Point{5, 5}), Color::white())) << describe(pixelAt(picture, Point{5, 5}));
  EXPECT_TRUE(shows(pixelAt(picture, Point{25, 35}), Color{1, 0, 0, 1}));
  EXPECT_TRUE(shows(pixelAt(picture, Point{115, 35}), Color{0.5, 0.5, 0.5, 1}))
      << describe(pixelAt(picture, Point{115, 35}));
}

// A view red on its left and blue on its right, beside a plain black one: turned half round,
// it shows blue on the left; what is drawn after it is not turned.
TEST(Offscreen, ATurnedViewIsDrawnTurnedAboutItsCentre) {
  auto window = platform::make<platform::Window>(Rect::make(0, 0, 200, 100));
  window->setHidden(false);
  window->setBackgroundColor(Color::white());
  auto turned = platform::make<platform::View>(Rect::make(20, 20, 60, 40));
  turned->setBackgroundColor(Color{1, 0, 0, 1});
  auto right = platform::make<platform::View>(Rect::make(30, 0, 30, 40));
  right->setBackgroundColor(Color{0, 0, 1, 1});
  turned->addSubview(right);
  // The half turn is about the centre {50, 40}, mapping x to 100 - x. The blue half, x 50 to 80,
  // therefore lands on 20 to 50: {30, 40} is blue and {70, 40} is red.
  turned->setTransform(platform::AffineTransform::makeRotation(M_PI));
  auto after = platform::make<platform::View>(Rect::make(120, 20, 20, 20));
  after->setBackgroundColor(Color::black());
  window->addSubview(turned);
  window->addSubview(after);

  const auto picture = platform::renderView(*window);
  testsupport::keep(picture, "offscreen-turned");

  EXPECT_TRUE(shows(pixelAt(picture, Point{30, 40}), Color{0, 0, 1, 1})) << describe(pixelAt(picture, Point{30, 40}));
  EXPECT_TRUE(shows(pixelAt(picture, Point{70, 40}), Color{1, 0, 0, 1})) << describe(pixelAt(picture, Point{70, 40}));
  EXPECT_TRUE(shows(pixelAt(picture, Point{130, 30}), Color::black()));
  // {100, 40} lies between the turned view and the black one, so the rotation must draw nothing
  // there.
  EXPECT_TRUE(shows(pixelAt(picture, Point{100, 40}), Color::white()));
}

// Tabs "Files" and "Settings" with the bundle's images, in a phone window.
TEST(Offscreen, TabBarShowsTheSelectedTabInTheTintWithItsImageAndBadge) {
  auto files = platform::make<platform::ViewController>();
  files->setTitle("Files");
  auto settings = platform::make<platform::ViewController>();
  settings->setTitle("Settings");
  auto navigation = platform::NavigationController::makeWithRootViewController(settings);
  auto item = std::make_shared<platform::TabBarItem>("Settings", platform::Image::imageNamed("Settings"), 1);
  item->setSelectedImage(platform::Image::imageNamed("Settings-Selected"));
  item->setBadgeValue("12");
  navigation->setTabBarItem(item);
  files->setTabBarItem(std::make_shared<platform::TabBarItem>("Files", platform::Image::imageNamed("Files"), 2));
  auto tabs = platform::make<platform::TabBarController>();
  tabs->setViewControllers({files, navigation});
  tabs->setSelectedIndex(1);
  auto window = platform::make<platform::Window>(Rect::make(0, 0, 375, 667));
  window->setRootViewController(tabs);
  window->makeKeyAndVisible();
  auto field = platform::make<platform::TextField>(Rect::make(20, 100, 335, 30));
  field->setPlaceholder("Search");
  navigation->topViewController()->view()->addSubview(field);

  const auto picture = platform::renderView(*window);
  testsupport::keep(picture, "offscreen-tab-bar");

  // The tab bar takes the bottom 49 of 667, starting at y 618. Titles sit 34 below its top and are
  // 13 high, and each of the two tabs is 375 / 2 = 187.5 wide.
  const Rect settingsTitle = Rect::make(187.5, 618 + 34, 187.5, 13);
  EXPECT_GT(testsupport::inkPixelsIn(picture, Rect::make(0, 618 + 34, 187.5, 13)), 0) << "Files' title";
  int tinted = 0;
  for (double x = settingsTitle.origin.x; x < settingsTitle.origin.x + settingsTitle.width(); ++x) {
    for (double y = settingsTitle.origin.y; y < settingsTitle.origin.y + settingsTitle.height(); ++y) {
      const auto pixel = pixelAt(picture, Point{x, y});
      // Clearly blue with little red counts as tinted, which matches the tint without needing its
      // exact shade.
      if (pixel.blue > 200 && pixel.red < 100) ++tinted;
    }
  }
  EXPECT_GT(tinted, 10) << "the selected tab's title is drawn in the tint";
  // {281, 630} is near the centre of the right tab (187.5 + 93.75 = 281.25), in its selected
  // image. {290, 628} is up and to the right of it, where the badge sits.
  EXPECT_TRUE(shows(pixelAt(picture, Point{281, 630}), platform::View::systemTintColor(), 40))
      << "the selected image: " << describe(pixelAt(picture, Point{281, 630}));
  EXPECT_TRUE(shows(pixelAt(picture, Point{290, 628}), platform::palette::badge, 10))
      << "the badge: " << describe(pixelAt(picture, Point{290, 628}));
  // The navigation bar spans y 20 to 64, below the status bar.
  EXPECT_GT(testsupport::inkPixelsIn(picture, Rect::make(0, 20, 375, 44)), 20) << "the bar's title";
}

}  // namespace
