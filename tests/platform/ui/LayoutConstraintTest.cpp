/*
 * Tests constraint layout: activating constraints, placing views from them on a layout pass, and
 * which view keeps each active constraint. tie and fix build equal-relation constraints, either
 * between two items or against a constant. makeConstrainedView turns off the autoresizing
 * translation, so the view's frame comes from its constraints. TabsInWindow reproduces the app's
 * tabs in a shown window for the banner and safe-area cases. Scene is a small superview holding a
 * constrained view and a sibling with a fixed frame. Each case activates its constraints and then
 * calls layoutIfNeeded before it reads frames.
 */
#include "platform/ui/LayoutConstraint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Log.h"
#include "platform/ui/Device.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "tests/support/MainLoop.h"

namespace {

using platform::EdgeInsets;
using platform::LayoutAttribute;
using platform::LayoutConstraint;
using platform::LayoutItem;
using platform::Rect;
using platform::Size;
using platform::View;
using Constraints = std::vector<std::shared_ptr<LayoutConstraint>>;

// Means item.attribute = toItem.toAttribute × multiplier + constant. Note that constraintWithItem
// takes the multiplier before the constant.
std::shared_ptr<LayoutConstraint> tie(LayoutItem item, LayoutAttribute attribute, LayoutItem toItem,
                                      LayoutAttribute toAttribute, double constant = 0, double multiplier = 1) {
  return LayoutConstraint::constraintWithItem(std::move(item), attribute, platform::LayoutRelation::Equal,
                                              std::move(toItem), toAttribute, multiplier, constant);
}

// A constraint on one item: the attribute equals the constant, with no second item and
// NotAnAttribute in its place.
std::shared_ptr<LayoutConstraint> fix(LayoutItem item, LayoutAttribute attribute, double constant) {
  return LayoutConstraint::constraintWithItem(std::move(item), attribute, platform::LayoutRelation::Equal,
                                              std::nullopt, LayoutAttribute::NotAnAttribute, 1, constant);
}

std::shared_ptr<View> makeConstrainedView() {
  auto view = platform::make<View>();
  view->setTranslatesAutoresizingMaskIntoConstraints(false);
  return view;
}

// Compares pointers, so it asks whether the view keeps this very constraint object.
bool keeps(const View& view, const std::shared_ptr<LayoutConstraint>& constraint) {
  return std::find(view.constraints().begin(), view.constraints().end(), constraint) != view.constraints().end();
}

// The app's shape: two tabs, each a navigation controller, in a shown window of the
// device's screen, and the shared banner's two views.
struct TabsInWindow {
  TabsInWindow() {
    tabs->setViewControllers({first, second});
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
  }

  // What the shared banner does on a tab: a container along the bottom of `host`, one
  // banner height above its safe area's bottom, with the banner centred in it.
  Constraints attachBanner(const std::shared_ptr<View>& host, Size size) {
    // Both views must be in the host's tree before activation, because a constraint whose items
    // share no ancestor is refused, as the keeper test shows.
    container->addSubview(banner);
    host->addSubview(container);
    using A = LayoutAttribute;
    // For the phone row, the container's bottom is 518 + 50 = 568, which sits one banner height,
    // 50, above the tab bar's top.
    Constraints constraints = {
        fix(banner, A::Width, size.width),
        fix(banner, A::Height, size.height),
        tie(banner, A::CenterX, container, A::CenterX),
        tie(banner, A::CenterY, container, A::CenterY),
        fix(container, A::Height, size.height),
        tie(container, A::Left, host, A::Left),
        tie(container, A::Right, host, A::Right),
        tie(container, A::Bottom, host->safeAreaLayoutGuide(), A::Bottom, -size.height),
    };
    LayoutConstraint::activateConstraints(constraints);
    // Layout runs here at once, so callers can read frames as soon as this returns.
    window->layoutIfNeeded();
    return constraints;
  }

  std::shared_ptr<platform::NavigationController> first =
      platform::NavigationController::makeWithRootViewController(platform::make<platform::ViewController>());
  std::shared_ptr<platform::NavigationController> second =
      platform::NavigationController::makeWithRootViewController(platform::make<platform::ViewController>());
  std::shared_ptr<platform::TabBarController> tabs = platform::make<platform::TabBarController>();
  std::shared_ptr<View> container = makeConstrainedView();
  std::shared_ptr<View> banner = makeConstrainedView();
  // Sized to the main screen. Its size follows the device's idiom, so the test sets the idiom
  // before it builds a TabsInWindow.
  std::shared_ptr<platform::Window> window = platform::make<platform::Window>(platform::Screen::mainScreen().bounds());
};

TEST(ConstraintLayout, BannerSitsOneBannerHeightAboveTheTabBarCentredInItsContainer) {
  // Banner frames are relative to the container. x = (375 − 320) / 2 = 27.5 on the phone and (768
  // − 728) / 2 = 20 on the pad. y = 0 because container and banner share a height.
  const struct {
    platform::UserInterfaceIdiom idiom;
    Size banner;
    Rect container;
    Rect bannerFrame;
  } cases[] = {
      {platform::UserInterfaceIdiom::Phone, {320, 50}, Rect::make(0, 518, 375, 50), Rect::make(27.5, 0, 320, 50)},
      {platform::UserInterfaceIdiom::Pad, {728, 90}, Rect::make(0, 795, 768, 90), Rect::make(20, 0, 728, 90)},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.banner.width);
    platform::Device::currentDevice().setUserInterfaceIdiom(row.idiom);
    TabsInWindow app;
    const auto host = app.first->view();

    const auto constraints = app.attachBanner(host, row.banner);

    EXPECT_EQ(app.container->frame(), row.container) << app.window->recursiveDescription();
    EXPECT_EQ(app.banner->frame(), row.bannerFrame);
    // Its bottom in the window, one banner height above the tab bar's top.
    EXPECT_EQ(app.container->frame().origin.y + row.banner.height,
              app.window->bounds().height() - platform::TabBarController::tabBarHeight - row.banner.height);
    // Each is kept by the nearest view that holds both of its items.
    const View* banner = app.banner.get();
    const View* container = app.container.get();
    // Follows the order of attachBanner's list. The two sizes stay on banner, the centring and the
    // container's height on container, and the three ties to host and its safe area on host, which
    // keeps the ties to its own guide.
    const std::vector<const View*> keepers = {banner,    banner,     container,  container,
                                              container, host.get(), host.get(), host.get()};
    for (std::size_t index = 0; index < constraints.size(); ++index) {
      EXPECT_TRUE(keeps(*keepers[index], constraints[index])) << constraints[index]->description();
    }
    const auto& bottom = *constraints.back();
    // The second item stays the guide itself rather than being turned into its view, even though
    // host keeps the constraint.
    EXPECT_TRUE(bottom.firstItem() == LayoutItem(app.container) &&
                bottom.secondItem() == host->safeAreaLayoutGuide() && bottom.secondItem() != LayoutItem(host))
        << "a record of its items";
  }
  // Restores the phone idiom so later tests are not left with a pad screen.
  platform::Device::currentDevice().setUserInterfaceIdiom(platform::UserInterfaceIdiom::Phone);
}

TEST(ConstraintLayout, MovingTheContainerToAnotherTabDropsOnlyTheConstraintsThatTiedItToTheFormerTab) {
  TabsInWindow app;
  const auto& container = app.container;
  const auto firstHost = app.first->view();
  const auto constraints = app.attachBanner(firstHost, {320, 50});
  // The first five constraints involve only banner and container. The last three tie container to
  // the first host.
  const Constraints inside(constraints.begin(), constraints.begin() + 5);
  const Constraints tiedToHost(constraints.begin() + 5, constraints.end());

  firstHost->addSubview(container);  // to the front of the same superview: nothing is dropped
  EXPECT_TRUE(std::all_of(constraints.begin(), constraints.end(), [](const auto& c) { return c->isActive(); }));

  app.tabs->setSelectedIndex(1);
  const auto secondHost = app.second->view();
  // Moving container under another view drops every constraint that reached out of it into the old
  // tree, and keeps those between it and its subview banner.
  secondHost->addSubview(container);

  EXPECT_TRUE(firstHost->constraints().empty());
  for (const auto& constraint : tiedToHost) EXPECT_FALSE(constraint->isActive()) << constraint->description();
  for (const auto& constraint : inside) EXPECT_TRUE(constraint->isActive()) << constraint->description();

  // The next tab ties it anew, and only its own constraints place it.
  platform::clearLoggedMessages();
  // A stray frame shows that the new constraints, not the old frame, set the result.
  container->setFrame(Rect::make(9, 9, 9, 9));
  using A = LayoutAttribute;
  LayoutConstraint::activateConstraints({
      tie(container, A::Left, secondHost, A::Left),
      tie(container, A::Right, secondHost, A::Right),
      tie(container, A::Bottom, secondHost->safeAreaLayoutGuide(), A::Bottom, -50),
  });
  app.window->layoutIfNeeded();
  EXPECT_EQ(secondHost->constraints().size(), 3u);
  // The same frame as on the first tab, for a 50-point banner.
  EXPECT_EQ(container->frame(), Rect::make(0, 518, 375, 50));
  EXPECT_EQ(app.banner->frame(), Rect::make(27.5, 0, 320, 50));
  // No conflict was logged, so the dropped constraints did not linger beside the new ones.
  EXPECT_TRUE(platform::loggedMessages().empty()) << platform::loggedMessages().front();

  container->removeFromSuperview();
  EXPECT_TRUE(secondHost->constraints().empty());
  EXPECT_EQ(container->constraints().size(), 3u) << "those inside it go along";
}

TEST(ConstraintLayout, SafeAreaLeavesOutTheBarsInFrontOfAView) {
  TabsInWindow app;
  const auto navigationView = app.first->view();
  const auto tabsView = app.tabs->view();
  const auto behindTheTabBar = platform::make<View>(tabsView->bounds());
  // Index 0 puts this view behind the tab bar, which the tab bar controller's view holds as a
  // subview in front of it.
  tabsView->insertSubviewAtIndex(behindTheTabBar, 0);
  const auto underTheNavigationBar = platform::make<View>(navigationView->bounds());
  navigationView->insertSubviewAtIndex(underTheNavigationBar, 0);
  const auto overEverything = platform::make<View>(app.window->bounds());
  app.window->addSubview(overEverything);
  const auto nowhere = platform::make<View>(app.window->bounds());

  // Insets of 64 at the top and 49 at the bottom apply only to views that lie under a bar in front
  // of them. A view that holds the bar itself, a view in front of all bars, and a view outside any
  // window all get none.
  const struct {
    const char* name;
    std::shared_ptr<View> view;
    EdgeInsets insets;
  } cases[] = {
      {"behind both bars", behindTheTabBar, {64, 0, 49, 0}},
      {"under the navigation bar", underTheNavigationBar, {64, 0, 0, 0}},
      {"navigation view, holding its own bar and ending at the tab bar", navigationView, {}},
      {"tab bar controller's view, holding its tab bar", tabsView, {}},
      {"in front of every bar", overEverything, {}},
      {"outside any window", nowhere, {}},
  };
  for (const auto& row : cases) {
    const EdgeInsets insets = row.view->safeAreaInsets();
    EXPECT_EQ(insets, row.insets) << row.name << ": top " << insets.top << ", bottom " << insets.bottom;
  }
}

TEST(ConstraintLayout, ChangedConstantMovesTheViewAtTheNextLayoutPass) {
  TabsInWindow app;
  const auto constraints = app.attachBanner(app.first->view(), {320, 50});

  // Moves the container's bottom from 50 above the safe area's bottom onto it, so y goes from 518
  // to 518 + 50 = 568.
  constraints.back()->setConstant(0);

  EXPECT_EQ(app.container->frame().origin.y, 518) << "layout waits for the main queue";
  // Runs the main loop until the new frame appears, instead of calling layoutIfNeeded, to show
  // that the change schedules a pass by itself.
  ASSERT_TRUE(testsupport::runMainLoopUntil([&] { return app.container->frame().origin.y == 568; }));
}

// A view in a 300×200 superview beside a sibling that keeps its frame.
struct Scene {
  Scene() {
    // The frame is set before the view joins its superview, so cases that leave an axis
    // unconstrained can check that (5, 6, 40, 30) is kept there.
    view->setFrame(Rect::make(5, 6, 40, 30));
    superview->addSubview(view);
    superview->addSubview(sibling);
  }

  std::shared_ptr<View> superview = platform::make<View>(Rect::make(0, 0, 300, 200));
  std::shared_ptr<View> view = makeConstrainedView();
  std::shared_ptr<View> sibling = platform::make<View>(Rect::make(50, 60, 70, 80));
};

TEST(ConstraintLayout, PlacesAViewByWhatItsConstraintsFixOnEachAxis) {
  using A = LayoutAttribute;
  const struct {
    const char* name;
    std::function<Constraints(Scene&)> constraints;
    Rect frame;
  } cases[] = {
      {"a size alone keeps the origin",
       [](auto& t) { return Constraints{fix(t.view, A::Width, 100), fix(t.view, A::Height, 20)}; },
       Rect::make(5, 6, 100, 20)},
      {"edges inset from the superview's",
       [](auto& t) {
         // Left 0 + 10 and right 300 − 10 give a width of 280. Top 5 and bottom 200 − 5 give a
         // height of 190.
         return Constraints{tie(t.view, A::Leading, t.superview, A::Leading, 10),
                            tie(t.view, A::Trailing, t.superview, A::Trailing, -10),
                            tie(t.view, A::Top, t.superview, A::Top, 5),
                            tie(t.view, A::Bottom, t.superview, A::Bottom, -5)};
       },
       Rect::make(10, 5, 280, 190)},
      {"centred with a size",
       [](auto& t) {
         // The centre 150 less half of 100 gives x = 100. The centre 100 less half of 50 gives y =
         // 75.
         return Constraints{tie(t.view, A::CenterX, t.superview, A::CenterX),
                            tie(t.view, A::CenterY, t.superview, A::CenterY), fix(t.view, A::Width, 100),
                            fix(t.view, A::Height, 50)};
       },
       Rect::make(100, 75, 100, 50)},
      {"an edge and the centre give the size",
       [](auto& t) {
         // A left edge at 10 and a centre at 150 make half the width 140, so the width is 280. y
         // and height are unconstrained and keep 6 and 30.
         return Constraints{tie(t.view, A::Left, t.superview, A::Left, 10),
                            tie(t.view, A::CenterX, t.superview, A::CenterX)};
       },
       Rect::make(10, 6, 280, 30)},
      {"the view as second item",
       [](auto& t) {
         // Superview bottom 200 = view bottom + 20 puts the bottom at 180, so y = 150 with height
         // 30. Likewise right 300 − 30 = 270 gives x = 230.
         return Constraints{tie(t.superview, A::Bottom, t.view, A::Bottom, 20),
                            tie(t.superview, A::Right, t.view, A::Right, 30)};
       },
       Rect::make(230, 150, 40, 30)},
      {"multipliers, also of a sibling's size",
       [](auto& t) {
         // Half of 300 gives a width of 150. A quarter of the sibling's 80 gives a height of 20.
         return Constraints{tie(t.view, A::Width, t.superview, A::Width, 0, 0.5),
                            tie(t.view, A::Height, t.sibling, A::Height, 0, 0.25)};
       },
       Rect::make(5, 6, 150, 20)},
      {"beside a sibling",
       [](auto& t) {
         // The sibling's right edge, 50 + 70 = 120, plus 8 gives x = 128. Its top gives y = 60.
         return Constraints{tie(t.view, A::Left, t.sibling, A::Right, 8), tie(t.view, A::Top, t.sibling, A::Top)};
       },
       Rect::make(128, 60, 40, 30)},
      {"beside a sibling placed after it by its own constraints",
       [](auto& t) {
         // Once the sibling is constrained too, its new frame, left 10 and width 50, must be
         // solved first, giving 10 + 50 + 8 = 68 for the view.
         t.sibling->setTranslatesAutoresizingMaskIntoConstraints(false);
         return Constraints{tie(t.sibling, A::Left, t.superview, A::Left, 10), fix(t.sibling, A::Width, 50),
                            tie(t.view, A::Left, t.sibling, A::Right, 8)};
       },
       Rect::make(68, 6, 40, 30)},
      {"the view's own safe area places what is inside it, not the view",
       [](auto& t) { return Constraints{tie(t.view->safeAreaLayoutGuide(), A::Left, t.superview, A::Left, 10)}; },
       Rect::make(5, 6, 40, 30)},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    Scene scene;
    LayoutConstraint::activateConstraints(row.constraints(scene));
    scene.superview->layoutIfNeeded();
    EXPECT_EQ(scene.view->frame(), row.frame) << describe(scene.view->frame());
  }
}

TEST(ConstraintLayout, ConflictKeepsTheFirstConstraintAndIsLogged) {
  Scene scene;
  platform::clearLoggedMessages();
  LayoutConstraint::activateConstraints(
      {fix(scene.view, LayoutAttribute::Width, 100), fix(scene.view, LayoutAttribute::Width, 200)});
  scene.superview->layoutIfNeeded();

  EXPECT_EQ(scene.view->frame().width(), 100);
  const auto messages = platform::loggedMessages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("View.width = 200"), std::string::npos) << messages[0];
}

TEST(ConstraintLayout, ActiveConstraintIsKeptByTheNearestViewHoldingBothItems) {
  Scene scene;
  // Binds Scene's three fields in declaration order: superview, view, sibling.
  const auto& [superview, view, sibling] = scene;
  auto nephew = platform::make<View>();
  sibling->addSubview(nephew);
  // stranger shares no ancestor with view, so a constraint between them has no keeper.
  auto stranger = platform::make<View>();
  using A = LayoutAttribute;
  const struct {
    const char* name;
    std::shared_ptr<LayoutConstraint> constraint;
    std::shared_ptr<View> keeper;  // null: refused
  } cases[] = {
      {"one item", fix(view, A::Width, 1), view},
      {"with its superview", tie(view, A::Top, superview, A::Top), superview},
      {"with the superview's safe area", tie(view, A::Top, superview->safeAreaLayoutGuide(), A::Top), superview},
      {"with a sibling's subview", tie(view, A::Top, nephew, A::Top), superview},
      {"with a view of another tree", tie(view, A::Top, stranger, A::Top), nullptr},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    platform::clearLoggedMessages();
    // Activating a constraint with no keeper leaves it inactive and logs one message. Otherwise
    // activation logs nothing.
    row.constraint->setActive(true);
    EXPECT_EQ(row.constraint->isActive(), row.keeper != nullptr);
    EXPECT_EQ(platform::loggedMessages().size(), row.keeper ? 0u : 1u);
    if (!row.keeper) continue;
    EXPECT_TRUE(keeps(*row.keeper, row.constraint));

    row.constraint->setActive(false);
    EXPECT_FALSE(row.constraint->isActive());
    EXPECT_FALSE(keeps(*row.keeper, row.constraint));
  }
}

TEST(ConstraintLayout, ConstraintHoldsItsViewsWeakly) {
  std::weak_ptr<View> weakView;
  std::shared_ptr<LayoutConstraint> constraint;
  {
    auto view = platform::make<View>();
    weakView = view;
    // The constraint holds no strong reference to the view. When the view leaves scope it is
    // destroyed, and the constraint then reports itself inactive with a null first item.
    constraint = fix(view, LayoutAttribute::Width, 10);
    constraint->setActive(true);
  }

  EXPECT_TRUE(weakView.expired());
  EXPECT_FALSE(constraint->isActive());
  EXPECT_EQ(constraint->firstItem().view(), nullptr);
}

}  // namespace
