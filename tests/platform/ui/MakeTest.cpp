/*
 * Pins down at compile time that UI objects can be built only through make(), which holds the key
 * their constructors require. At run time it checks that what make() returns can reach its own
 * shared owner.
 */
#include "platform/ui/Make.h"

#include <gtest/gtest.h>

#include <type_traits>

#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabBarButton.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TabBarItem.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace {

using platform::Rect;

// Neither on the stack nor by std::make_shared: only make() has the key their constructors
// ask for.
template <class... Types>
constexpr bool onlyMadeWithTheKey =
    ((!std::is_default_constructible_v<Types> && !std::is_constructible_v<Types, Rect>)&&...);

static_assert(!std::is_default_constructible_v<platform::MakeKey>, "only make() creates a key");
static_assert(std::is_constructible_v<platform::View, platform::MakeKey, Rect>, "the key opens the door");
// The fold is true only if no listed type can be built with no arguments or from a bare Rect.
static_assert(onlyMadeWithTheKey<platform::View, platform::Window, platform::TextField, platform::NavigationBar,
                                 platform::TabBar, platform::ViewController, platform::NavigationController,
                                 platform::TabBarController>);
static_assert(!std::is_constructible_v<platform::TabBarButton, std::shared_ptr<platform::TabBarItem>>);

// A subclass that takes its base's constructors is held to the same rule.
class Inheriting : public platform::View {
 public:
  using View::View;
};
// Inherited constructors bring the key parameter with them, so the subclass still cannot be built
// without it.
static_assert(onlyMadeWithTheKey<Inheriting>);

TEST(Make, MadeObjectsReachThemselvesThroughWeakFromThis) {
  auto view = platform::make<Inheriting>(Rect::make(1, 2, 3, 4));
  auto controller = platform::make<platform::NavigationController>();

  // weak_from_this locks to the same pointer, so the object make() returns is owned by a
  // shared_ptr it can reach from inside.
  EXPECT_EQ(view->weak_from_this().lock(), view);
  EXPECT_EQ(view->frame(), Rect::make(1, 2, 3, 4));
  EXPECT_EQ(controller->weak_from_this().lock(), controller);
}

}  // namespace
