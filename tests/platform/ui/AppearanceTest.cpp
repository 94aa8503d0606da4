// Appearance callbacks through a window, a tab bar controller and a navigation stack: each
// controller is told once per change, in order, and only the controllers that show are.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/Recording.h"

namespace {

using Entries = std::vector<std::string>;
using uitest::Journal;
using uitest::Recording;

// make() names each Recording and points it at the shared journal, so one journal holds every
// controller's callbacks in the order they happened. The window takes the main screen's bounds and
// is not shown until a test shows it.
class AppearanceTest : public testing::Test {
 protected:
  template <class Base = platform::ViewController>
  std::shared_ptr<Recording<Base>> make(const char* name) {
    return platform::make<Recording<Base>>(name, journal);
  }

  std::shared_ptr<Journal> journal = std::make_shared<Journal>();
  std::shared_ptr<platform::Window> window =
      platform::make<platform::Window>(platform::Screen::mainScreen().bounds());
};

// Tabs: [Nav: [A], B], in a window not yet shown.
class TabsInWindow : public AppearanceTest {
 protected:
  // The navigation stack is filled before it joins the tabs, and the tabs become root last, which
  // loads the selected chain.
  void SetUp() override {
    navigation->setViewControllers({a}, false);
    tabs->setViewControllers({navigation, b});
    window->setRootViewController(tabs);
  }

  std::shared_ptr<Recording<platform::TabBarController>> tabs = make<platform::TabBarController>("Tabs");
  std::shared_ptr<Recording<platform::NavigationController>> navigation =
      make<platform::NavigationController>("Nav");
  std::shared_ptr<Recording<>> a = make("A");
  std::shared_ptr<Recording<>> b = make("B");
  std::shared_ptr<Recording<>> c = make("C");
};

TEST_F(TabsInWindow, ShowingTheWindowMakesTheSelectedChainAppear) {
  // B is not loaded because it is not the selected tab.
  EXPECT_EQ(journal->take(), (Entries{"Tabs loadView", "Tabs viewDidLoad", "Nav loadView", "Nav viewDidLoad",
                                      "A loadView", "A viewDidLoad"}))
      << "loaded into the hidden window without appearing";

  window->makeKeyAndVisible();

  // The will-calls run down the whole chain before any did-call does.
  EXPECT_EQ(journal->take(), (Entries{"Tabs willAppear", "Nav willAppear", "A willAppear", "Tabs didAppear",
                                      "Nav didAppear", "A didAppear"}));
  EXPECT_TRUE(a->isVisible());
  EXPECT_FALSE(b->isVisible());
}

TEST_F(TabsInWindow, SwitchingTabsMovesAppearanceToTheChainThatShows) {
  window->makeKeyAndVisible();
  (void)journal->take();

  tabs->setSelectedIndex(1);
  // B loads first. Then the whole outgoing chain and B get their will-calls, and only after that
  // their did-calls.
  EXPECT_EQ(journal->take(), (Entries{"B loadView", "B viewDidLoad", "Nav willDisappear", "A willDisappear",
                                      "B willAppear", "Nav didDisappear", "A didDisappear", "B didAppear"}));

  navigation->pushViewController(c, false);
  EXPECT_EQ(journal->take(), (Entries{"C loadView", "C viewDidLoad"})) << "pushed on a tab that does not show";

  // C is now Nav's top, so C appears in place of A.
  tabs->setSelectedIndex(0);
  EXPECT_EQ(journal->take(), (Entries{"B willDisappear", "Nav willAppear", "C willAppear", "B didDisappear",
                                      "Nav didAppear", "C didAppear"}));
  EXPECT_FALSE(a->isVisible());
}

TEST_F(TabsInWindow, HidingAndShowingTheWindowTellsEachControllerOnce) {
  window->makeKeyAndVisible();
  (void)journal->take();

  window->setHidden(true);
  // A second hide of an already hidden window adds nothing.
  window->setHidden(true);
  EXPECT_EQ(journal->take(), (Entries{"Tabs willDisappear", "Nav willDisappear", "A willDisappear",
                                      "Tabs didDisappear", "Nav didDisappear", "A didDisappear"}));

  // A manual transition to disappear, run on a controller that already disappeared, records
  // nothing.
  tabs->beginAppearanceTransition(false, false);
  tabs->endAppearanceTransition();
  EXPECT_EQ(journal->take(), Entries{}) << "already disappeared";

  window->makeKeyAndVisible();
  EXPECT_EQ(journal->take(), (Entries{"Tabs willAppear", "Nav willAppear", "A willAppear", "Tabs didAppear",
                                      "Nav didAppear", "A didAppear"}));
}

TEST_F(AppearanceTest, NewRootControllerTakesOverTheShownWindow) {
  auto first = make("First");
  auto second = make("Second");
  window->setRootViewController(first);
  window->makeKeyAndVisible();
  (void)journal->take();

  window->setRootViewController(second);

  EXPECT_EQ(journal->take(), (Entries{"Second loadView", "Second viewDidLoad", "First willDisappear",
                                      "Second willAppear", "First didDisappear", "Second didAppear"}));
  // The old root's view is removed; only the new root's view is left, filling the window.
  EXPECT_EQ(window->subviews(), (std::vector<std::shared_ptr<platform::View>>{second->view()}));
  EXPECT_EQ(second->view()->frame(), window->bounds());
}

// Runs a test's step in the middle of its own appearance callbacks.
class Meddling : public Recording<> {
 public:
  using Recording::Recording;
  // One-shot hooks. std::exchange empties each one before it runs, so a callback that re-enters
  // the same method does not run it again.
  std::function<void()> onWillAppear;
  std::function<void()> onWillDisappear;

  void viewWillAppear(bool animated) override {
    Recording::viewWillAppear(animated);
    if (auto step = std::exchange(onWillAppear, nullptr)) step();
  }
  void viewWillDisappear(bool animated) override {
    Recording::viewWillDisappear(animated);
    if (auto step = std::exchange(onWillDisappear, nullptr)) step();
  }
};

// A navigation controller "Nav" with root "A" in the window, not shown yet.
class MeddlingInNavigation : public AppearanceTest {
 protected:
  // The loading entries are discarded, so each test's journal starts at the moment the window is
  // shown.
  void SetUp() override {
    navigation->setViewControllers({first}, false);
    window->setRootViewController(navigation);
    (void)journal->take();
  }

  // Built directly because make() only creates Recording<Base>, not Meddling.
  std::shared_ptr<Meddling> first = platform::make<Meddling>("A", journal);
  std::shared_ptr<Recording<>> second = make("B");
  std::shared_ptr<Recording<platform::NavigationController>> navigation =
      make<platform::NavigationController>("Nav");
};

TEST_F(MeddlingInNavigation, ChildPushedWhileItsContainerAppearsFinishesAppearingWithIt) {
  first->onWillAppear = [this] { navigation->pushViewController(second, false); };

  window->makeKeyAndVisible();

  // B is pushed while A's willAppear is running. A then disappears within the same pass, and Nav's
  // didAppear reaches B instead of A.
  EXPECT_EQ(journal->take(),
            (Entries{"Nav willAppear", "A willAppear", "B loadView", "B viewDidLoad", "A willDisappear",
                     "B willAppear", "A didDisappear", "Nav didAppear", "B didAppear"}));
  EXPECT_FALSE(first->isVisible());
  EXPECT_TRUE(second->isVisible());
}

TEST_F(MeddlingInNavigation, ChildPoppedWhileItsContainerDisappearsStillFinishesDisappearing) {
  window->makeKeyAndVisible();
  navigation->pushViewController(second, false);
  // A is covered by B, so its willDisappear must not run while the window hides.
  first->onWillDisappear = [] { ADD_FAILURE() << "A was not showing"; };
  auto popped = platform::make<Meddling>("C", journal);
  navigation->pushViewController(popped, false);
  // The pop happens inside C's own willDisappear. C still gets its didDisappear, and B becomes top
  // without being told to appear.
  popped->onWillDisappear = [this] { (void)navigation->popViewControllerAnimated(false); };
  (void)journal->take();

  window->setHidden(true);

  EXPECT_EQ(journal->take(), (Entries{"Nav willDisappear", "C willDisappear", "C didDisappear", "Nav didDisappear"}));
  EXPECT_EQ(navigation->topViewController(), second);
  EXPECT_FALSE(second->isVisible());
}

}  // namespace
