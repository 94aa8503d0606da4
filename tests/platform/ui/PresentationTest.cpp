// Modal presentation: the presented controller covers the window, the presenter disappears
// behind it, and completions run only once the main loop turns.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/Recording.h"
#include "tests/support/MainLoop.h"

namespace {

using Entries = std::vector<std::string>;
using uitest::Journal;
using uitest::Recording;

// Root controller "R" in a shown window.
class PresentationTest : public testing::Test {
 protected:
  void SetUp() override {
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    (void)journal->take();
  }

  std::shared_ptr<Recording<>> make(const char* name) { return platform::make<Recording<>>(name, journal); }

  std::shared_ptr<Journal> journal = std::make_shared<Journal>();
  // Declared after journal because members initialise in declaration order and make() passes the
  // journal to the controller.
  std::shared_ptr<Recording<>> root = make("R");
  std::shared_ptr<platform::Window> window =
      platform::make<platform::Window>(platform::Screen::mainScreen().bounds());
};

TEST_F(PresentationTest, PresentedControllerCoversTheWindowAndCompletesOnTheMainLoop) {
  auto modal = make("M");
  bool completed = false;

  root->presentViewController(modal, true, [&] { completed = true; });

  // M loads before any appearance call; both will calls come before both did calls.
  EXPECT_EQ(journal->take(), (Entries{"M loadView", "M viewDidLoad", "R willDisappear", "M willAppear",
                                      "R didDisappear", "M didAppear"}));
  EXPECT_FALSE(completed) << "never inline";
  EXPECT_EQ(window->subviews().back(), modal->view());
  // The presented view is frontmost and fills the window exactly.
  EXPECT_EQ(modal->view()->frame(), window->bounds());
  EXPECT_EQ(root->presentedViewController(), modal);
  EXPECT_EQ(modal->presentingViewController(), root);
  // The completion runs only once the main loop turns.
  EXPECT_TRUE(testsupport::runMainLoopUntil([&] { return completed; }));
}

TEST_F(PresentationTest, DismissingFromEitherSideUncoversThePresenter) {
  // Each pass presents a fresh M and dismisses it from one side; both sides must give the same
  // calls and the same tear-down.
  for (const bool fromPresented : {true, false}) {
    SCOPED_TRACE(fromPresented ? "dismissed by the presented controller" : "dismissed by the presenter");
    auto modal = make("M");
    root->presentViewController(modal, true);
    (void)journal->take();
    bool completed = false;

    (fromPresented ? modal : root)->dismissViewControllerAnimated(true, [&] { completed = true; });

    EXPECT_EQ(journal->take(), (Entries{"M willDisappear", "R willAppear", "M didDisappear", "R didAppear"}));
    EXPECT_FALSE(completed);
    EXPECT_EQ(modal->view()->superview(), nullptr);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(modal->presentingViewController(), nullptr);
    EXPECT_TRUE(testsupport::runMainLoopUntil([&] { return completed; }));
  }
}

TEST_F(PresentationTest, DismissTakesDownEverythingPresentedOnTopAndReleasesIt) {
  std::weak_ptr<platform::ViewController> weakFirst;
  std::weak_ptr<platform::ViewController> weakSecond;
  {
    // These locals go out of scope at the end of the block, so afterwards only the presentation
    // chain holds M1 and M2.
    auto first = make("M1");
    auto second = make("M2");
    weakFirst = first;
    weakSecond = second;
    root->presentViewController(first, false);
    first->presentViewController(second, false);
  }
  (void)journal->take();

  root->dismissViewControllerAnimated(false);

  // Only the top M2 and the presenter R are told; M1, hidden underneath, gets no calls, though it
  // is taken down too.
  EXPECT_EQ(journal->take(), (Entries{"M2 willDisappear", "R willAppear", "M2 didDisappear", "R didAppear"}));
  EXPECT_EQ(window->subviews(), (std::vector<std::shared_ptr<platform::View>>{root->view()}));
  EXPECT_TRUE(weakFirst.expired());
  EXPECT_TRUE(weakSecond.expired());
}

TEST_F(PresentationTest, ChildPresentsThroughItsOutermostContainer) {
  auto child = make("A");
  auto navigation = platform::NavigationController::makeWithRootViewController(child);
  window->setRootViewController(navigation);
  auto modal = make("M");

  // The child's request goes to its outermost container, so the navigation controller becomes the
  // presenter while the child still records what it presented.
  child->presentViewController(modal, false);

  EXPECT_EQ(modal->presentingViewController(), navigation);
  EXPECT_EQ(child->presentedViewController(), modal);
  EXPECT_EQ(navigation->visibleViewController(), modal);
  EXPECT_FALSE(child->isVisible());

  child->dismissViewControllerAnimated(false);
  EXPECT_EQ(navigation->visibleViewController(), child);
  EXPECT_TRUE(child->isVisible());
}

TEST_F(PresentationTest, RefusedPresentationChangesNothingAndNeverCompletes) {
  auto modal = make("M");
  root->presentViewController(modal, false);
  (void)journal->take();
  bool completed = false;
  const auto complete = [&] { completed = true; };

  // Refused because root is already presenting M.
  root->presentViewController(make("N"), false, complete);
  auto outsideAnyWindow = make("O");
  // Refused because O is in no window.
  outsideAnyWindow->presentViewController(make("P"), false, complete);
  // Draining the loop shows the completions were dropped, not just delayed.
  testsupport::drainMainLoop();

  EXPECT_FALSE(completed);
  EXPECT_EQ(root->presentedViewController(), modal);
  EXPECT_EQ(outsideAnyWindow->presentedViewController(), nullptr);
  // The journal stays empty, so neither refused controller even loaded its view.
  EXPECT_EQ(journal->take(), Entries{});
}

}  // namespace
