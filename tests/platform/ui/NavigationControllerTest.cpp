/*
 * Drives a navigation controller inside a shown window and checks what each stack change loads,
 * which controllers are told they appear or disappear and in what order, and which view sits under
 * the bar. The checks read a shared journal of lifecycle calls. The fixture builds root A, wraps
 * it in the navigation controller, installs it in a window and empties the journal, so each test
 * sees only its own calls.
 */
#include "platform/ui/NavigationController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/NavigationBar.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/Recording.h"

namespace {

using Entries = std::vector<std::string>;
using Controllers = std::vector<std::shared_ptr<platform::ViewController>>;
using platform::Rect;
using uitest::Journal;
using uitest::Recording;

// A navigation controller with root "A" in a shown window.
class NavigationTest : public testing::Test {
 protected:
  void SetUp() override {
    root->setTitle("First");
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    (void)journal->take();
  }

  std::shared_ptr<Recording<>> make(const char* name, const char* title) {
    auto controller = platform::make<Recording<>>(name, journal);
    controller->setTitle(title);
    return controller;
  }

  // Whether `controller`'s view is what the navigation controller shows.
  bool shows(const std::shared_ptr<platform::ViewController>& controller) {
    return controller->isViewLoaded() && controller->view()->superview() == navigation->view();
  }

  // Declared before root because members initialise in declaration order and make() hands this
  // journal to each controller.
  std::shared_ptr<Journal> journal = std::make_shared<Journal>();
  std::shared_ptr<Recording<>> root = make("A", "First");
  std::shared_ptr<platform::NavigationController> navigation =
      platform::NavigationController::makeWithRootViewController(root);
  std::shared_ptr<platform::Window> window =
      platform::make<platform::Window>(platform::Screen::mainScreen().bounds());
};

TEST_F(NavigationTest, PushShowsTheNewTopBelowTheBarAndPopComesBack) {
  auto second = make("B", "Second");

  navigation->pushViewController(second, true);

  // B's view loads before any appearance call, then both will calls come before either did call.
  EXPECT_EQ(journal->take(), (Entries{"B loadView", "B viewDidLoad", "A willDisappear", "B willAppear",
                                      "A didDisappear", "B didAppear"}));
  EXPECT_EQ(navigation->viewControllers(), (Controllers{root, second}));
  EXPECT_EQ(second->navigationController(), navigation);
  EXPECT_TRUE(shows(second));
  EXPECT_FALSE(shows(root));
  EXPECT_EQ(navigation->navigationBar()->contentDescription(), "Second");
  // The bar sits below the 20-point strip at the top; content starts at 20 + 44 = 64 and fills the
  // rest, 667 − 64 = 603 on the phone screen.
  EXPECT_EQ(navigation->navigationBar()->frame(), Rect::make(0, 20, 375, 44));
  EXPECT_EQ(second->view()->frame(), Rect::make(0, 64, 375, 603));

  EXPECT_EQ(navigation->popViewControllerAnimated(true), second);

  EXPECT_EQ(journal->take(), (Entries{"B willDisappear", "A willAppear", "B didDisappear", "A didAppear"}));
  EXPECT_EQ(navigation->viewControllers(), (Controllers{root}));
  EXPECT_EQ(second->parentViewController(), nullptr);
  EXPECT_TRUE(shows(root));
  EXPECT_FALSE(shows(second));
  EXPECT_EQ(navigation->navigationBar()->contentDescription(), "First");
}

TEST_F(NavigationTest, PopToRootTellsOnlyTheTopAndTheRoot) {
  auto second = make("B", "Second");
  auto third = make("C", "Third");
  navigation->pushViewController(second, false);
  navigation->pushViewController(third, false);
  (void)journal->take();

  // Only C, the old top, and A, the new top, are told; B leaves the stack without any appearance
  // call.
  navigation->popToRootViewControllerAnimated(true);

  EXPECT_EQ(journal->take(), (Entries{"C willDisappear", "A willAppear", "C didDisappear", "A didAppear"}));
  EXPECT_EQ(navigation->viewControllers(), (Controllers{root}));
  EXPECT_EQ(second->parentViewController(), nullptr);
  EXPECT_EQ(third->parentViewController(), nullptr);
  EXPECT_EQ(navigation->popViewControllerAnimated(true), nullptr) << "the root stays";
  EXPECT_EQ(journal->take(), Entries{});
}

TEST_F(NavigationTest, NewStackReplacesTheOldOneAndReleasesItsControllers) {
  std::weak_ptr<platform::ViewController> weakRoot = root;
  auto replacement = make("D", "Fourth");
  auto second = make("B", "Second");

  navigation->setViewControllers({replacement, second}, false);
  // Once the test's own reference is dropped, weakRoot expiring shows the navigation controller
  // let go of the old stack.
  root.reset();

  EXPECT_EQ(journal->take(), (Entries{"B loadView", "B viewDidLoad", "A willDisappear", "B willAppear",
                                      "A didDisappear", "B didAppear"}));
  EXPECT_TRUE(weakRoot.expired());
  EXPECT_EQ(navigation->childViewControllers(), (Controllers{replacement, second}));
  // A new stack loads only its top view, so D, underneath, stays unloaded.
  EXPECT_FALSE(replacement->isViewLoaded()) << "only the top view is needed";
  EXPECT_EQ(navigation->navigationBar()->contentDescription(), "Second");
}

}  // namespace
