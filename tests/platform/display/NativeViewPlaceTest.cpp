/*
 * Checks where a native view would be placed in the window: its rectangle in window coordinates,
 * or nothing when it cannot be seen whole. Each row builds a fresh Hierarchy, applies one change
 * to it and compares the result, so no change carries over into the next row.
 */
#include "platform/display/NativeViewPlace.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace {

using platform::Rect;

// A window holding a panel at {10, 20} with the native view's stand-in at {5, 5, 100, 50}
// inside it.
struct Hierarchy {
  // Added front to back in this order, so any view added to the window later lies in front of the
  // native view.
  Hierarchy() {
    window->addSubview(panel);
    panel->addSubview(native);
    window->makeKeyAndVisible();
  }
  std::shared_ptr<platform::Window> window = platform::make<platform::Window>(Rect::make(0, 0, 400, 400));
  std::shared_ptr<platform::View> panel = platform::make<platform::View>(Rect::make(10, 20, 300, 300));
  std::shared_ptr<platform::View> native = platform::make<platform::View>(Rect::make(5, 5, 100, 50));
};

// The native frame at {5, 5} inside the panel at {10, 20} gives {15, 25, 100, 50}. Hidden,
// transparent, zero-width or detached all give nothing. A later view at {100, 60} overlaps x 100
// to 115 and so hides part of it. One at x 115 only touches the right edge and leaves the place
// unchanged, as do a hidden cover and a view behind it in the panel.
TEST(NativeViewPlace, AtTheViewsPlaceInTheWindowWhileNothingHidesIt) {
  struct Case {
    const char* name;
    void (*change)(Hierarchy&);
    std::optional<Rect> place;
  };
  const Case cases[] = {
      {"as it is", [](Hierarchy&) {}, Rect::make(15, 25, 100, 50)},
      {"hidden", [](Hierarchy& h) { h.native->setHidden(true); }, std::nullopt},
      {"inside a hidden view", [](Hierarchy& h) { h.panel->setHidden(true); }, std::nullopt},
      {"inside a transparent view", [](Hierarchy& h) { h.panel->setAlpha(0); }, std::nullopt},
      {"no area", [](Hierarchy& h) { h.native->setFrame(Rect::make(5, 5, 0, 50)); }, std::nullopt},
      {"out of the window", [](Hierarchy& h) { h.panel->removeFromSuperview(); }, std::nullopt},
      {"covered in part by a view in front",
       [](Hierarchy& h) { h.window->addSubview(platform::make<platform::View>(Rect::make(100, 60, 50, 50))); },
       std::nullopt},
      {"a view in front beside it",
       [](Hierarchy& h) { h.window->addSubview(platform::make<platform::View>(Rect::make(115, 25, 50, 50))); },
       Rect::make(15, 25, 100, 50)},
      {"a hidden view in front",
       [](Hierarchy& h) {
         auto cover = platform::make<platform::View>(Rect::make(0, 0, 400, 400));
         cover->setHidden(true);
         h.window->addSubview(cover);
       },
       Rect::make(15, 25, 100, 50)},
      {"a view behind it", [](Hierarchy& h) { h.panel->insertSubviewAtIndex(platform::make<platform::View>(Rect::make(0, 0, 300, 300)), 0); },
       Rect::make(15, 25, 100, 50)},
  };
  for (const auto& c : cases) {
    Hierarchy hierarchy;
    c.change(hierarchy);
    EXPECT_EQ(platform::display_detail::nativeViewPlace(*hierarchy.native, *hierarchy.window), c.place) << c.name;
  }
}

}  // namespace
