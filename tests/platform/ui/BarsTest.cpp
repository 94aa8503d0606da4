// Bar button items, the Edit/Done item, and the navigation controller's bars showing them.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/BarButton.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/Window.h"
#include "tests/support/Person.h"

namespace {

using platform::BarButtonItem;
using platform::BarButtonSystemItem;
using platform::Rect;

// Only Done uses the Done style. Items drawn as icons have no title. FlexibleSpace describes
// itself as "-".
TEST(BarButtonItemTest, SystemItemsShowTheirStandardLook) {
  const struct {
    BarButtonSystemItem item;
    std::optional<std::string> title;
    std::string description;
    platform::BarButtonItemStyle style;
  } cases[] = {
      {BarButtonSystemItem::Done, "Done", "Done", platform::BarButtonItemStyle::Done},
      {BarButtonSystemItem::Cancel, "Cancel", "Cancel", platform::BarButtonItemStyle::Plain},
      {BarButtonSystemItem::Edit, "Edit", "Edit", platform::BarButtonItemStyle::Plain},
      {BarButtonSystemItem::Add, std::nullopt, "Add", platform::BarButtonItemStyle::Plain},
      {BarButtonSystemItem::Trash, std::nullopt, "Trash", platform::BarButtonItemStyle::Plain},
      {BarButtonSystemItem::Action, std::nullopt, "Action", platform::BarButtonItemStyle::Plain},
      {BarButtonSystemItem::Bookmarks, std::nullopt, "Bookmarks", platform::BarButtonItemStyle::Plain},
      {BarButtonSystemItem::FlexibleSpace, std::nullopt, "-", platform::BarButtonItemStyle::Plain},
  };
  for (const auto& row : cases) {
    const auto item = BarButtonItem::withSystemItem(row.item);
    EXPECT_EQ(item->title(), row.title) << row.description;
    EXPECT_EQ(item->description(), row.description);
    EXPECT_EQ(item->style(), row.style) << row.description;
  }
}

// After disabling, a tap that arrives through a BarButton made for the item does not run the
// action either, so only the first tap counts.
TEST(BarButtonItemTest, TapRunsTheActionOnlyWhileEnabled) {
  int taps = 0;
  const auto item = BarButtonItem::withSystemItem(BarButtonSystemItem::Trash, [&] { ++taps; });

  item->tap();
  item->setEnabled(false);
  platform::make<platform::BarButton>(item)->tap();

  EXPECT_EQ(taps, 1);
}

// Tapping the edit item turns on editing, and the item's title and style follow the controller's
// editing state even when setEditing changes it directly; each call returns the same item.
TEST(BarButtonItemTest, EditButtonItemSwitchesEditingAndFollowsIt) {
  auto controller = platform::make<platform::ViewController>();
  const auto edit = controller->editButtonItem();
  EXPECT_EQ(edit->title(), "Edit");

  edit->tap();
  EXPECT_TRUE(controller->isEditing());
  EXPECT_EQ(edit->title(), "Done");
  EXPECT_EQ(edit->style(), platform::BarButtonItemStyle::Done);

  controller->setEditing(false, false);
  EXPECT_EQ(edit->title(), "Edit");
  EXPECT_EQ(edit->style(), platform::BarButtonItemStyle::Plain);
  EXPECT_EQ(controller->editButtonItem(), edit) << "one item per screen";
}

// A navigation controller filling a shown window.
class NavigationBarsTest : public testing::Test {
 protected:
  // Making the navigation controller the root of a shown window is what lays out its bars and the
  // root view.
  void SetUp() override {
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
  }

  // What the toolbar shows, left to right: "<description> {x, width}".
  std::vector<std::string> toolbarContents() const {
    std::vector<std::string> contents;
    for (const auto& view : navigation->toolbar()->itemViews()) {
      // Each entry pairs the view's content description with its x position and width, both
      // formatted by platform::describe.
      contents.push_back(view->contentDescription() + " {" + platform::describe(view->frame().origin.x) + ", " +
                         platform::describe(view->frame().width()) + "}");
    }
    return contents;
  }

  std::shared_ptr<platform::ViewController> root = platform::make<platform::ViewController>();
  std::shared_ptr<platform::NavigationController> navigation =
      platform::NavigationController::makeWithRootViewController(root);
  // Sized to the main screen's bounds; the frames expected below assume 375 by 667.
  std::shared_ptr<platform::Window> window = platform::make<platform::Window>(platform::Screen::mainScreen().bounds());
};

// The root view spans 64 to 667, a height of 603. Showing the toolbar puts it at 623 (667 - 44)
// and shrinks the view to 559 (623 - 64). Add takes 0 to 44, Trash takes 331 to 375, and the
// flexible space fills the 287 points between them (375 - 88).
TEST_F(NavigationBarsTest, ToolbarShowsTheTopControllersItemsAboveTheBottomOnlyWhileShown) {
  root->setToolbarItems({BarButtonItem::withSystemItem(BarButtonSystemItem::Add),
                         BarButtonItem::withSystemItem(BarButtonSystemItem::FlexibleSpace),
                         BarButtonItem::withSystemItem(BarButtonSystemItem::Trash)},
                        false);
  EXPECT_TRUE(navigation->isToolbarHidden());
  EXPECT_EQ(root->view()->frame(), Rect::make(0, 64, 375, 603));

  // The frames are checked straight after this call, even with its second argument true.
  navigation->setToolbarHidden(false, true);

  EXPECT_FALSE(navigation->toolbar()->isHidden());
  EXPECT_EQ(navigation->toolbar()->frame(), Rect::make(0, 623, 375, 44));
  EXPECT_EQ(root->view()->frame(), Rect::make(0, 64, 375, 559)) << "the screen ends at the toolbar";
  EXPECT_EQ(toolbarContents(), (std::vector<std::string>{"Add {0, 44}", "- {44, 287}", "Trash {331, 44}"}));

  auto pushed = platform::make<platform::ViewController>();
  // After the push, the toolbar shows the new top controller's items, which are none, and a later
  // setToolbarItems on that top controller updates it at once.
  navigation->pushViewController(pushed, true);
  EXPECT_TRUE(toolbarContents().empty()) << "the new top has no items";
  pushed->setToolbarItems({BarButtonItem::withSystemItem(BarButtonSystemItem::Action)}, true);
  EXPECT_EQ(toolbarContents(), (std::vector<std::string>{"Action {0, 44}"}));

  (void)navigation->popViewControllerAnimated(true);
  // After the pop the toolbar holds root's items again, and hiding it gives the root view back its
  // full 603 height.
  EXPECT_EQ(navigation->toolbar()->items(), root->toolbarItems());
  navigation->setToolbarHidden(true, true);
  EXPECT_EQ(root->view()->frame(), Rect::make(0, 64, 375, 603));
}

// The back item takes the previous controller's title, giving "< Settings". Clearing an own left
// item brings the back item back. Tapping it pops to root, which has no left view.
TEST_F(NavigationBarsTest, APushedControllerWithoutALeftItemGetsABackItemThatPops) {
  root->setTitle("Settings");
  auto pushed = platform::make<platform::ViewController>();
  navigation->pushViewController(pushed, false);
  const auto bar = navigation->navigationBar();
  const auto back = std::dynamic_pointer_cast<platform::BarButton>(bar->leftItemView());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->contentDescription(), "< Settings");

  const auto own = BarButtonItem::withTitle("Own", platform::BarButtonItemStyle::Plain, {});
  pushed->navigationItem()->setLeftBarButtonItem(own);
  EXPECT_EQ(bar->leftItemView()->contentDescription(), "Own") << "a left item of its own takes the place";
  pushed->navigationItem()->setLeftBarButtonItem(nullptr);

  ASSERT_TRUE(testsupport::tap(*bar->leftItemView()));
  EXPECT_EQ(navigation->topViewController(), root);
  EXPECT_EQ(bar->leftItemView(), nullptr) << "nothing to go back to from the root";
}

// A custom view keeps its 100 by 30 size: it sits 8 from the left edge, and its y is 7, which is
// (44 - 30) / 2. The right item is its preferred width wide, at least minimumWidth, sits 8 from
// the right edge and spans the bar's 44 height. Removing the left item also takes its view out of
// the bar.
TEST_F(NavigationBarsTest, NavigationBarShowsTheTopItemsViewsAtItsEdges) {
  auto back = platform::make<platform::Button>(Rect::make(0, 0, 100, 30));
  int taps = 0;
  const auto edit = BarButtonItem::withTitle("Edit", platform::BarButtonItemStyle::Plain, [&] { ++taps; });

  root->navigationItem()->setLeftBarButtonItem(BarButtonItem::withCustomView(back));
  root->navigationItem()->setRightBarButtonItem(edit);

  const auto bar = navigation->navigationBar();
  EXPECT_EQ(bar->leftItemView(), back);
  EXPECT_EQ(back->superview(), bar);
  EXPECT_EQ(back->frame(), Rect::make(8, 7, 100, 30)) << "keeps its size, centred on the bar";
  const auto right = std::dynamic_pointer_cast<platform::BarButton>(bar->rightItemView());
  ASSERT_TRUE(right);
  const double width = right->preferredWidth();
  EXPECT_GE(width, platform::BarButton::minimumWidth);
  EXPECT_EQ(right->frame(), Rect::make(375 - 8 - width, 0, width, 44)) << "as wide as its title needs";
  ASSERT_TRUE(testsupport::tap(*right));
  EXPECT_EQ(taps, 1);

  root->navigationItem()->setLeftBarButtonItem(nullptr);
  EXPECT_EQ(bar->leftItemView(), nullptr);
  EXPECT_EQ(back->superview(), nullptr);
}

}  // namespace
