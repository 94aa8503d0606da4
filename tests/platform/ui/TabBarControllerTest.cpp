/*
 * Checks how a tab bar controller handles tab changes. A tap asks the delegate first, while
 * setting the selection in code does not. A repeat tap on a navigation tab goes back to its root.
 * The selected view fills the space above the bar, and the bar's buttons are rebuilt from the
 * controllers and their tab items. The fixture builds three tabs in a shown window. Each test
 * drives taps through testsupport::tapTab and compares RecordingDelegate's `calls` log with the
 * expected order of asks and notices.
 */
#include "platform/ui/TabBarController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabBarItem.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "tests/support/Person.h"

namespace {

using Entries = std::vector<std::string>;
using platform::Rect;

// Records what it was asked and told, and refuses the controller titled `refused`.
class RecordingDelegate : public platform::TabBarControllerDelegate {
 public:
  // Compared with each asked controller's title. A controller without a title holds an empty
  // optional, which never equals this string, so it is always allowed.
  std::string refused;
  Entries calls;

  // Logs "should <title>" before answering, so the tests can check the order of asks against later
  // "did" entries.
  bool shouldSelectViewController(platform::TabBarController& /*tabs*/, platform::ViewController& controller) override {
    calls.push_back("should " + controller.title().value_or(""));
    return controller.title() != refused;
  }
  // The first test expects no "did Music" after Music is refused, so this entry only appears for a
  // selection that went ahead.
  void didSelectViewController(platform::TabBarController& /*tabs*/, platform::ViewController& controller) override {
    calls.push_back("did " + controller.title().value_or(""));
  }
};

// Tabs "Files", "Music" and "Browser" (a navigation controller) in a shown window.
class TabBarTest : public testing::Test {
 protected:
  // The window is made key and visible last, so the tests start with the tab controller's views in
  // a shown window and the first tab, files, selected.
  void SetUp() override {
    files->setTitle("Files");
    music->setTitle("Music");
    browser->setTitle("Browser");
    tabs->setViewControllers({files, music, browser});
    tabs->setDelegate(delegate);
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
  }

  std::shared_ptr<platform::ViewController> files = platform::make<platform::ViewController>();
  std::shared_ptr<platform::ViewController> music = platform::make<platform::ViewController>();
  // Root of the browser navigation controller. The tests check its visibility and frame, because
  // the navigation controller itself is what the tab holds.
  std::shared_ptr<platform::ViewController> browserRoot = platform::make<platform::ViewController>();
  std::shared_ptr<platform::NavigationController> browser =
      platform::NavigationController::makeWithRootViewController(browserRoot);
  std::shared_ptr<platform::TabBarController> tabs = platform::make<platform::TabBarController>();
  // Resetting this pointer in a test is expected to leave the controller with no delegate to ask,
  // so a tap then selects without asking.
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
  std::shared_ptr<platform::Window> window =
      platform::make<platform::Window>(platform::Screen::mainScreen().bounds());
};

// The refused tap on Music leaves index 0 and files visible. The allowed tap on Browser shows its
// root and hides files. The log holds two asks but only one notice.
TEST_F(TabBarTest, TapAsksTheDelegateWhichMayKeepTheCurrentTab) {
  delegate->refused = "Music";

  // tapTab returns true even when the delegate refuses, because the tap itself landed on a button.
  ASSERT_TRUE(testsupport::tapTab(*tabs, 1));
  EXPECT_EQ(tabs->selectedIndex(), 0u);
  EXPECT_TRUE(files->isVisible());

  ASSERT_TRUE(testsupport::tapTab(*tabs, 2));
  EXPECT_EQ(tabs->selectedViewController(), browser);
  EXPECT_TRUE(browserRoot->isVisible());
  EXPECT_FALSE(files->isVisible());

  EXPECT_EQ(delegate->calls, (Entries{"should Music", "should Browser", "did Browser"}));
}

TEST_F(TabBarTest, DelegateThatIsGoneIsNotAsked) {
  delegate.reset();

  ASSERT_TRUE(testsupport::tapTab(*tabs, 1));

  EXPECT_EQ(tabs->selectedViewController(), music);
}

TEST_F(TabBarTest, ProgrammaticSelectionLeavesTheDelegateOut) {
  tabs->setSelectedIndex(1);
  // Index 7 is past the three tabs. The expectation below shows that it leaves the selection at 1.
  tabs->setSelectedIndex(7);

  EXPECT_EQ(tabs->selectedIndex(), 1u);
  EXPECT_TRUE(delegate->calls.empty());
}

// The second tap on the already selected Browser tab pops the pushed controller back to
// browserRoot. The delegate is still asked and told on both taps.
TEST_F(TabBarTest, TapOnTheSelectedNavigationTabReturnsToItsRoot) {
  ASSERT_TRUE(testsupport::tapTab(*tabs, 2));
  browser->pushViewController(platform::make<platform::ViewController>(), false);

  ASSERT_TRUE(testsupport::tapTab(*tabs, 2));

  EXPECT_EQ(browser->topViewController(), browserRoot);
  EXPECT_TRUE(browserRoot->isVisible());
  EXPECT_EQ(delegate->calls, (Entries{"should Browser", "did Browser", "should Browser", "did Browser"}));
}

TEST_F(TabBarTest, SelectedViewFillsTheAreaAboveTheBar) {
  // With a 375-wide and 667-high screen, the 49-high bar sits at 667 - 49 = 618. The selected
  // content fills 0 to 618.
  EXPECT_EQ(tabs->tabBar()->frame(), Rect::make(0, 618, 375, 49));
  EXPECT_EQ(files->view()->frame(), Rect::make(0, 0, 375, 618));

  tabs->setSelectedIndex(2);

  EXPECT_EQ(browser->view()->frame(), Rect::make(0, 0, 375, 618));
  // Inside the navigation controller, the root's view starts below the 64 points of status and
  // navigation bars. Its height is 618 - 64 = 554.
  EXPECT_EQ(browserRoot->view()->frame(), Rect::make(0, 64, 375, 554));
}

TEST_F(TabBarTest, TabBarButtonsFollowTheControllersAndTheirItems) {
  music->tabBarItem()->setBadgeValue("3");
  tabs->setSelectedIndex(1);
  // Three buttons share the 375 width at 125 each. Music's badge "3" and its selected state appear
  // on its own button.
  EXPECT_EQ(tabs->tabBar()->recursiveDescription(),
            "TabBar frame={0, 618, 375, 49}\n"
            "  TabBarButton frame={0, 0, 125, 49} \"Files\"\n"
            "  TabBarButton frame={125, 0, 125, 49} \"Music\" selected badge=\"3\"\n"
            "  TabBarButton frame={250, 0, 125, 49} \"Browser\"\n");

  // Replacing an item updates the existing first button at once: its text becomes "Documents" and
  // its tag 12.
  files->setTabBarItem(std::make_shared<platform::TabBarItem>("Documents", nullptr, 12));
  const auto firstButton = tabs->tabBar()->subviews().front();
  EXPECT_EQ(firstButton->contentDescription(), "Documents");
  EXPECT_EQ(firstButton->tag(), 12);

  // With two controllers each button is 375 / 2 = 187.5 wide. The expected description shows the
  // first tab selected afterwards, not Music. The dropped browser loses its parent.
  tabs->setViewControllers({files, music});
  EXPECT_EQ(tabs->tabBar()->recursiveDescription(),
            "TabBar frame={0, 618, 375, 49}\n"
            "  TabBarButton frame={0, 0, 187.5, 49} tag=12 \"Documents\" selected\n"
            "  TabBarButton frame={187.5, 0, 187.5, 49} \"Music\" badge=\"3\"\n");
  EXPECT_EQ(browser->parentViewController(), nullptr);
}

}  // namespace
