/*
 * Tests ViewController's lazy view loading, how its title reaches its items, and how containers
 * link children to parents. Recording controllers append their lifecycle calls to a shared
 * Journal, so the order of loadView and viewDidLoad can be compared. The containment tests check
 * parent pointers, the nearest navigation and tab containers, and ownership through weak pointers.
 */
#include "platform/ui/ViewController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TabBarItem.h"
#include "platform/ui/View.h"
#include "tests/platform/ui/Recording.h"

namespace {

using Entries = std::vector<std::string>;
using uitest::Journal;
using uitest::Recording;

TEST(ViewControllerView, LoadsOnFirstUseOnce) {
  auto journal = std::make_shared<Journal>();
  auto controller = platform::make<Recording<>>("Files", journal);
  EXPECT_FALSE(controller->isViewLoaded());

  // The first view() call loads the view; the second must return the same view without loading
  // again.
  const auto view = controller->view();
  EXPECT_EQ(controller->view(), view);

  EXPECT_TRUE(controller->isViewLoaded());
  EXPECT_EQ(journal->take(), (Entries{"Files loadView", "Files viewDidLoad"}));
  // A loaded view defaults to the main screen's bounds and a white background.
  EXPECT_EQ(view->frame(), platform::Screen::mainScreen().bounds());
  EXPECT_EQ(view->backgroundColor(), platform::Color::white());
}

TEST(ViewControllerTitle, TitlesTheNavigationItemAndTheTabBarItem) {
  auto controller = platform::make<platform::ViewController>();
  controller->setTitle("Files");
  EXPECT_EQ(controller->navigationItem()->title(), "Files");
  EXPECT_EQ(controller->tabBarItem()->title(), "Files");
  // Setting a title leaves the tab bar item's tag at 0 and its image empty.
  EXPECT_EQ(controller->tabBarItem()->tag(), 0);
  EXPECT_FALSE(controller->tabBarItem()->image());

  controller->setTitle("Documents");
  EXPECT_EQ(controller->navigationItem()->title(), "Documents");
  EXPECT_EQ(controller->tabBarItem()->title(), "Documents");
}

TEST(ViewControllerContainment, ChildrenFindTheirNearestContainers) {
  auto leaf = platform::make<platform::ViewController>();
  auto navigation = platform::NavigationController::makeWithRootViewController(leaf);
  auto tabs = platform::make<platform::TabBarController>();
  tabs->setViewControllers({navigation});

  EXPECT_EQ(leaf->parentViewController(), navigation);
  EXPECT_EQ(leaf->navigationController(), navigation);
  EXPECT_EQ(leaf->tabBarController(), tabs);
  EXPECT_EQ(navigation->tabBarController(), tabs);
  // Containers are looked for above a controller, not at it, so navigation finds no navigation
  // controller.
  EXPECT_EQ(navigation->navigationController(), nullptr);
  EXPECT_EQ(tabs->childViewControllers(), (std::vector<std::shared_ptr<platform::ViewController>>{navigation}));
}

TEST(ViewControllerContainment, AddingAChildMovesItAndRemovingReleasesIt) {
  auto first = platform::make<platform::ViewController>();
  auto second = platform::make<platform::ViewController>();
  std::weak_ptr<platform::ViewController> weakChild;
  {
    auto child = platform::make<platform::ViewController>();
    weakChild = child;
    first->addChildViewController(child);
    // Adding to second detaches child from first; once the scope ends, the parent holds the only
    // strong reference.
    second->addChildViewController(child);
  }
  EXPECT_TRUE(first->childViewControllers().empty());
  ASSERT_EQ(second->childViewControllers().size(), 1u);
  EXPECT_EQ(weakChild.lock()->parentViewController(), second);

  // Removing from the parent drops that last reference, so the weak pointer expires.
  weakChild.lock()->removeFromParentViewController();

  EXPECT_TRUE(second->childViewControllers().empty());
  EXPECT_TRUE(weakChild.expired());
}

}  // namespace
