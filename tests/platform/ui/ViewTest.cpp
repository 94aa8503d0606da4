/*
 * Tests the View tree: ordering and moving subviews, release on removal, tag search, window
 * tracking through didMoveToWindow, the text of recursiveDescription, and layout that
 * setNeedsLayout defers to the main queue. Subviews are kept back to front, so the last entry is
 * frontmost. The subclasses here override didMoveToWindow and layoutSubviews only to count how
 * often the base class calls them.
 */
#include "platform/ui/View.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "tests/support/MainLoop.h"

namespace {

using platform::Rect;
using platform::View;
using Views = std::vector<std::shared_ptr<View>>;

// A bare view, with an empty frame unless one is given.
std::shared_ptr<View> makeView(Rect frame = {}) { return platform::make<View>(frame); }

std::shared_ptr<platform::Window> makeWindow() {
  return platform::make<platform::Window>(Rect::make(0, 0, 375, 667));
}

TEST(ViewTree, AddingMovesAViewFromItsFormerSuperviewToTheFront) {
  auto first = makeView();
  auto second = makeView();
  auto child = makeView();
  auto other = makeView();

  first->addSubview(child);
  second->addSubview(child);
  second->addSubview(other);
  EXPECT_TRUE(first->subviews().empty());
  EXPECT_EQ(child->superview(), second);
  EXPECT_EQ(second->subviews(), (Views{child, other}));

  // Re-adding an existing subview moves it to the end, which is the front.
  second->addSubview(child);
  EXPECT_EQ(second->subviews(), (Views{other, child}));

  second->insertSubviewAtIndex(child, 0);
  EXPECT_EQ(second->subviews(), (Views{child, other}));
  // An index past the end puts the view last.
  second->insertSubviewAtIndex(child, 99);
  EXPECT_EQ(second->subviews(), (Views{other, child}));
}

TEST(ViewTree, RemovedViewIsReleasedByItsFormerSuperview) {
  auto parent = makeView();
  std::weak_ptr<View> weakChild;
  {
    auto child = makeView();
    weakChild = child;
    parent->addSubview(child);
  }
  ASSERT_FALSE(weakChild.expired());

  // Removal drops the superview's strong reference, which was the only one left.
  weakChild.lock()->removeFromSuperview();

  EXPECT_TRUE(parent->subviews().empty());
  EXPECT_TRUE(weakChild.expired());
}

TEST(ViewTree, ViewWithTagSearchesSelfThenDescendantsDepthFirst) {
  auto root = makeView();
  auto branch = makeView();
  auto deepMatch = makeView();
  auto laterMatch = makeView();
  branch->setTag(1);
  deepMatch->setTag(2);
  laterMatch->setTag(2);
  branch->addSubview(deepMatch);
  root->addSubview(branch);
  root->addSubview(laterMatch);

  // The search checks the receiver first, and root keeps the default tag 0, so root matches
  // itself.
  EXPECT_EQ(root->viewWithTag(0), root);
  // Depth first: branch's child is reached before root's later subview with the same tag.
  EXPECT_EQ(root->viewWithTag(2), deepMatch);
  EXPECT_EQ(laterMatch->viewWithTag(2), laterMatch);
  EXPECT_EQ(root->viewWithTag(7), nullptr);
}

// Counts how often it was told that its window changed.
class WindowWatchingView : public View {
 public:
  using View::View;
  int moves = 0;

 protected:
  // Counts each call the base class makes when this view's window changes.
  void didMoveToWindow() override { ++moves; }
};

TEST(ViewTree, WindowIsTheNearestWindowAboveAndEveryChangeOfItIsReported) {
  auto window = makeWindow();
  auto container = platform::make<WindowWatchingView>();
  auto leaf = platform::make<WindowWatchingView>();
  auto elsewhere = makeView();
  container->addSubview(leaf);
  EXPECT_EQ(leaf->moves, 0) << "no window before or after";
  EXPECT_EQ(window->window(), window);

  window->addSubview(container);
  EXPECT_EQ(leaf->window(), window);
  EXPECT_EQ(container->moves, 1);
  EXPECT_EQ(leaf->moves, 1);

  auto sibling = makeView();
  window->addSubview(sibling);
  // Moving under another view in the same window leaves window() unchanged and reports nothing.
  sibling->addSubview(container);
  EXPECT_EQ(leaf->moves, 1) << "moved within the same window";

  // Moving under a view with no window reports the change to both container and leaf.
  elsewhere->addSubview(container);
  EXPECT_EQ(leaf->window(), nullptr);
  EXPECT_EQ(leaf->moves, 2);
  EXPECT_EQ(container->moves, 2);
}

TEST(ViewDescription, DescribesTheTreeWithFramesTagsStateContentAndControllers) {
  auto window = makeWindow();
  auto controller = platform::make<platform::ViewController>();
  window->setRootViewController(controller);
  auto badge = makeView(Rect::make(10, 20, 100, 44.5));
  badge->setTag(7);
  badge->setHidden(true);
  auto field = platform::make<platform::TextField>(Rect::make(0, 64, 375, 30));
  field->setPlaceholder("Search");
  controller->view()->addSubview(badge);
  controller->view()->addSubview(field);

  // The window is described as hidden because it was never made visible; the controller's view
  // names its controller; the text field shows its placeholder in quotes; 44.5 keeps its fraction.
  EXPECT_EQ(window->recursiveDescription(),
            "Window frame={0, 0, 375, 667} hidden\n"
            "  View frame={0, 0, 375, 667} (controller: ViewController)\n"
            "    View frame={10, 20, 100, 44.5} tag=7 hidden\n"
            "    TextField frame={0, 64, 375, 30} \"Search\"\n");
}

// Counts its layout passes.
class LayoutCountingView : public View {
 public:
  using View::View;
  int layouts = 0;
  void layoutSubviews() override { ++layouts; }
};

TEST(ViewLayout, MarkedViewIsLaidOutOnceByItsWindowOnTheMainQueue) {
  auto window = makeWindow();
  auto view = platform::make<LayoutCountingView>();
  window->addSubview(view);
  // The first explicit layout gives the new view its first pass.
  window->layoutIfNeeded();
  ASSERT_EQ(view->layouts, 1);

  // Two marks collapse into one pass, which runs later on the main queue.
  view->setNeedsLayout();
  view->setNeedsLayout();
  EXPECT_EQ(view->layouts, 1) << "layout waits for the main queue";
  ASSERT_TRUE(testsupport::runMainLoopUntil([&] { return view->layouts == 2; }));
  testsupport::drainMainLoop();
  EXPECT_EQ(view->layouts, 2);

  view->setFrame(Rect::make(5, 5, 0, 0));
  window->layoutIfNeeded();
  EXPECT_EQ(view->layouts, 2) << "moving without resizing needs no layout";
  // A change of size marks the view, so the next layoutIfNeeded runs a third pass.
  view->setFrame(Rect::make(5, 5, 10, 10));
  window->layoutIfNeeded();
  EXPECT_EQ(view->layouts, 3);
}

}  // namespace
