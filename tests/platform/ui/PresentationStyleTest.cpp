// Where a presented controller shows: the whole window, a pad's form sheet over the dimmed
// window, or the area of the controller presenting it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Device.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace {

using platform::ModalPresentationStyle;
using platform::Rect;
using platform::UserInterfaceIdiom;

// A screen that asks to be presented in `style`.
class Styled : public platform::ViewController {
 public:
  // The key comes first so make<Styled>(style) can supply it ahead of the style.
  Styled(platform::MakeKey key, ModalPresentationStyle style) : ViewController(key), style_(style) {}
  [[nodiscard]] ModalPresentationStyle modalPresentationStyle() const override { return style_; }

 private:
  ModalPresentationStyle style_;
};

// A shown window of the device's screen with a root controller.
struct ShownWindow {
  explicit ShownWindow(UserInterfaceIdiom idiom) {
    // The idiom is set before the window is made because the main screen's bounds, and so the
    // window's frame, follow it.
    platform::Device::currentDevice().setUserInterfaceIdiom(idiom);
    window = platform::make<platform::Window>(platform::Screen::mainScreen().bounds());
    window->setRootViewController(root);
    window->makeKeyAndVisible();
  }
  // The window's views behind `view`'s, front first.
  [[nodiscard]] std::shared_ptr<platform::View> viewBehind(const std::shared_ptr<platform::View>& view) const {
    const auto& views = window->subviews();
    // Subviews run back to front, so the entry before `view` is the one just behind it. Starting
    // at 1 skips the rearmost, which has nothing behind it, and a view not found gives nullptr.
    for (std::size_t index = 1; index < views.size(); ++index) {
      if (views[index] == view) return views[index - 1];
    }
    return nullptr;
  }

  std::shared_ptr<platform::ViewController> root = platform::make<platform::ViewController>();
  std::shared_ptr<platform::Window> window;
};

// One row of the table: the idiom, the requested style, the frame the presented view must get, and
// whether a dimming view lies behind it. The name becomes the test's suffix.
struct StyleCase {
  const char* name;
  UserInterfaceIdiom idiom;
  ModalPresentationStyle style;
  Rect frame;
  bool dimmed;
};

class PresentationStyleTest : public testing::TestWithParam<StyleCase> {};

TEST_P(PresentationStyleTest, PresentedViewTakesTheFrameOfItsStyle) {
  ShownWindow shown(GetParam().idiom);
  const auto presented = platform::make<Styled>(GetParam().style);

  shown.root->presentViewController(presented, false);

  EXPECT_EQ(shown.window->subviews().back(), presented->view());
  EXPECT_EQ(presented->view()->frame(), GetParam().frame) << platform::describe(presented->view()->frame());
  const auto behind = shown.viewBehind(presented->view());
  ASSERT_TRUE(behind);
  // Only the pad's form sheet puts another view behind the presented one; in every other row the
  // root's view is directly behind.
  EXPECT_EQ(behind != shown.root->view(), GetParam().dimmed) << "a dimming view between the two";
}

// The phone's screen is 375 × 667, the pad's 768 × 1024; the sheet 540 × 620.
INSTANTIATE_TEST_SUITE_P(
    IdiomsAndStyles, PresentationStyleTest,
    testing::Values(
        StyleCase{"PhoneFullScreen", UserInterfaceIdiom::Phone, ModalPresentationStyle::FullScreen, Rect::make(0, 0, 375, 667), false},
        StyleCase{"PhoneFormSheet", UserInterfaceIdiom::Phone, ModalPresentationStyle::FormSheet, Rect::make(0, 0, 375, 667), false},
        StyleCase{"PhoneCurrentContext", UserInterfaceIdiom::Phone, ModalPresentationStyle::CurrentContext, Rect::make(0, 0, 375, 667), false},
        StyleCase{"PadFullScreen", UserInterfaceIdiom::Pad, ModalPresentationStyle::FullScreen, Rect::make(0, 0, 768, 1024), false},
        StyleCase{"PadFormSheet", UserInterfaceIdiom::Pad, ModalPresentationStyle::FormSheet, Rect::make(114, 202, 540, 620), true},
        StyleCase{"PadCurrentContext", UserInterfaceIdiom::Pad, ModalPresentationStyle::CurrentContext, Rect::make(0, 0, 768, 1024), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PresentationStyle, ASheetStaysCentredOverTheDimmedWindowThroughARotationAndTakesTheDimmingAlong) {
  ShownWindow shown(UserInterfaceIdiom::Pad);
  const auto sheet = platform::make<Styled>(ModalPresentationStyle::FormSheet);
  shown.root->presentViewController(sheet, false);
  const auto dimming = shown.viewBehind(sheet->view());
  ASSERT_NE(dimming, shown.root->view());
  // On the pad the sheet is centred at ((768 − 540) / 2, (1024 − 620) / 2) = (114, 202), while the
  // dimming view covers the whole window.
  EXPECT_EQ(dimming->frame(), shown.window->bounds());
  // (20, 20) lies outside the sheet, so the dimming view, not the root's view, takes the hit.
  EXPECT_EQ(shown.window->hitTest(platform::Point{20, 20}), dimming) << "the screen behind takes no touch";

  platform::Device::currentDevice().rotateToOrientation(platform::DeviceOrientation::LandscapeLeft);

  // Landscape swaps the pad's sides to 1024 × 768, so the sheet recentres at ((1024 − 540) / 2,
  // (768 − 620) / 2) = (242, 74).
  EXPECT_EQ(sheet->view()->frame(), Rect::make(242, 74, 540, 620)) << platform::describe(sheet->view()->frame());
  EXPECT_EQ(dimming->frame(), Rect::make(0, 0, 1024, 768));

  sheet->dismissViewControllerAnimated(true);
  EXPECT_EQ(dimming->superview(), nullptr);
  // Dismissing removes both the sheet's view and the dimming view, leaving only the root's.
  EXPECT_EQ(shown.window->subviews(), std::vector{shown.root->view()});
}

TEST(PresentationStyle, ANavigationControllerIsPresentedAsItsRootAsksAndItsCurrentContextIsTheSheet) {
  ShownWindow shown(UserInterfaceIdiom::Pad);
  const auto screen = platform::make<Styled>(ModalPresentationStyle::FormSheet);
  const auto navigation = platform::NavigationController::makeWithRootViewController(screen);
  shown.root->presentViewController(navigation, false);
  // The navigation controller is presented in its root's FormSheet style, so it gets the centred
  // sheet frame.
  EXPECT_EQ(navigation->view()->frame(), Rect::make(114, 202, 540, 620)) << platform::describe(navigation->view()->frame());

  const auto overSheet = platform::make<Styled>(ModalPresentationStyle::CurrentContext);
  screen->presentViewController(overSheet, false);

  // The presenter becomes the navigation controller holding screen, and CurrentContext gives
  // overSheet that controller's sheet frame rather than the whole window.
  EXPECT_EQ(overSheet->presentingViewController(), navigation);
  EXPECT_EQ(overSheet->view()->frame(), Rect::make(114, 202, 540, 620)) << platform::describe(overSheet->view()->frame());
}

}  // namespace
