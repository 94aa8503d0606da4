// What views draw, read back from the canvas in window coordinates.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Palette.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabBarButton.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TabBarItem.h"
#include "platform/ui/TextMetrics.h"
#include "platform/ui/Window.h"

namespace {

using platform::Canvas;
using platform::Color;
using platform::Rect;

// Inclusive on every edge, so a rect equal to outer counts as contained.
bool contains(Rect outer, Rect inner) {
  return inner.origin.x >= outer.origin.x && inner.origin.y >= outer.origin.y &&
         inner.origin.x + inner.width() <= outer.origin.x + outer.width() &&
         inner.origin.y + inner.height() <= outer.origin.y + outer.height();
}

// The first drawing of `text`, inside `area` when one is given.
std::optional<Canvas::Text> findText(const Canvas& canvas, const std::string& text, std::optional<Rect> area = {}) {
  // Commands are scanned in drawing order, and the first Text whose rect lies wholly inside area
  // wins.
  for (const auto& command : canvas.commands()) {
    const auto* drawn = std::get_if<Canvas::Text>(&command);
    if (drawn && drawn->text == text && (!area || contains(*area, drawn->rect))) return *drawn;
  }
  return std::nullopt;
}

Canvas drawn(const platform::View& view) {
  // Records the view and its subviews into a fresh canvas.
  Canvas canvas;
  view.drawHierarchy(canvas);
  return canvas;
}

// Inner draws at (5, 5) plus outer's origin (10, 20), which is (15, 25). The hidden view emits
// nothing. The half-transparent one is wrapped in BeginOpacity 0.5 and End. The view with no
// background colour emits no command.
TEST(Drawing, SubviewsDrawAtTheirFramesOverTheirSuperviewsLeavingOutHiddenAndFadingTransparent) {
  constexpr Color red{1, 0, 0, 1};
  constexpr Color blue{0, 0, 1, 1};
  auto window = platform::make<platform::Window>(Rect::make(0, 0, 320, 480));
  window->setHidden(false);
  window->setBackgroundColor(Color::white());
  auto outer = platform::make<platform::View>(Rect::make(10, 20, 100, 100));
  outer->setBackgroundColor(red);
  auto inner = platform::make<platform::View>(Rect::make(5, 5, 10, 10));
  inner->setBackgroundColor(blue);
  auto hidden = platform::make<platform::View>(Rect::make(0, 0, 10, 10));
  hidden->setBackgroundColor(blue);
  hidden->setHidden(true);
  auto faded = platform::make<platform::View>(Rect::make(50, 0, 10, 10));
  faded->setBackgroundColor(red);
  faded->setAlpha(0.5);
  auto clear = platform::make<platform::View>(Rect::make(0, 0, 10, 10));
  window->addSubview(outer);
  outer->addSubview(inner);
  outer->addSubview(hidden);
  window->addSubview(faded);
  window->addSubview(clear);

  EXPECT_EQ(drawn(*window).commands(), (std::vector<Canvas::Command>{
                                           Canvas::Fill{Rect::make(0, 0, 320, 480), Color::white()},
                                           Canvas::Fill{Rect::make(10, 20, 100, 100), red},
                                           Canvas::Fill{Rect::make(15, 25, 10, 10), blue},
                                           Canvas::BeginOpacity{0.5},
                                           Canvas::Fill{Rect::make(50, 0, 10, 10), red},
                                           Canvas::End{},
                                       }));
}

// Tabs "Files", "Music" and "Settings" in a shown phone window, the first one selected.
class TabDrawing : public testing::Test {
 protected:
  void SetUp() override {
    // Each tab is a navigation controller around a titled screen, and the navigation controller is
    // given the same title for its tab.
    for (const char* title : {"Files", "Music", "Settings"}) {
      auto screen = platform::make<platform::ViewController>();
      screen->setTitle(title);
      tabs.push_back(platform::NavigationController::makeWithRootViewController(screen));
      tabs.back()->setTitle(title);
    }
    tabBarController->setViewControllers(tabs);
    window->setRootViewController(tabBarController);
    window->makeKeyAndVisible();
  }

  [[nodiscard]] Rect buttonFrame(std::size_t index) const {
    // The index-th subview of the tab bar is taken as that tab's button; converting to nullptr
    // gives its frame in window coordinates.
    const auto& button = tabBarController->tabBar()->subviews().at(index);
    return button->convertRectToView(button->bounds(), nullptr);
  }

  std::vector<std::shared_ptr<platform::ViewController>> tabs;
  std::shared_ptr<platform::TabBarController> tabBarController = platform::make<platform::TabBarController>();
  std::shared_ptr<platform::Window> window = platform::make<platform::Window>(Rect::make(0, 0, 375, 667));
};

// Only the selected tab's title uses the tint, and the others use palette::inactive. The third
// button is 375 / 3 = 125 wide, at x 250 and y 618 (667 - 49).
TEST_F(TabDrawing, TabTitlesDrawInTheirButtonsWithTheSelectedOneInTheTint) {
  tabBarController->setSelectedIndex(1);
  const Canvas canvas = drawn(*window);

  const std::vector<std::string> titles{"Files", "Music", "Settings"};
  for (std::size_t index = 0; index < titles.size(); ++index) {
    SCOPED_TRACE(titles[index]);
    const auto title = findText(canvas, titles[index], buttonFrame(index));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->style.color, index == 1 ? platform::View::systemTintColor() : platform::palette::inactive);
  }
  EXPECT_EQ(buttonFrame(2), Rect::make(250, 618, 125, 49));
}

TEST_F(TabDrawing, BadgeIsAPillAsWideAsItsTextNeedsAtTheTabsTopRight) {
  tabs[2]->tabBarItem()->setBadgeValue("3");
  const Canvas narrow = drawn(*window);
  tabs[2]->tabBarItem()->setBadgeValue("1234");
  const Canvas wide = drawn(*window);
  // Changing the badge must produce different drawing commands.
  EXPECT_NE(narrow, wide) << "a new badge must show as a change";

  // The rect of the first fill in the badge colour, or an empty rect when no badge is drawn.
  const auto pillOf = [](const Canvas& canvas) {
    for (const auto& command : canvas.commands()) {
      if (const auto* fill = std::get_if<Canvas::Fill>(&command); fill && fill->color == platform::palette::badge) {
        return fill->rect;
      }
    }
    return Rect{};
  };
  // The pill lies inside the tab's button, starts right of its middle, and widens for longer text;
  // the badge text is drawn in white over exactly the pill's rect.
  const Rect button = buttonFrame(2);
  EXPECT_TRUE(contains(button, pillOf(narrow))) << platform::describe(pillOf(narrow));
  EXPECT_GT(pillOf(narrow).origin.x, button.origin.x + button.width() / 2) << "right of the middle";
  EXPECT_GT(pillOf(wide).width(), pillOf(narrow).width());

  const auto text = findText(wide, "1234");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->rect, pillOf(wide));
  EXPECT_EQ(text->style.color, Color::white());
}

// The title is drawn across the middle of the bar, in the top screen's title.
TEST_F(TabDrawing, NavigationBarDrawsTheTopScreensTitleAcrossItsMiddle) {
  const auto navigation = std::static_pointer_cast<platform::NavigationController>(tabs[0]);
  auto pushed = platform::make<platform::ViewController>();
  pushed->setTitle("Documents");
  navigation->pushViewController(pushed, false);

  const Canvas canvas = drawn(*window);
  const auto title = findText(canvas, "Documents");
  ASSERT_TRUE(title);
  const auto& bar = navigation->navigationBar();
  const Rect barFrame = bar->convertRectToView(bar->bounds(), nullptr);
  const auto& back = bar->leftItemView();
  ASSERT_TRUE(back) << "the back item to the root";
  // half runs from the bar's middle to 8 points past the back item's right edge, so the expected
  // title rect is 2 * half wide, centred on the bar and as tall as the bar.
  const double half = barFrame.width() / 2 - back->frame().origin.x - back->frame().width() - 8;
  EXPECT_EQ(title->rect, Rect::make(barFrame.width() / 2 - half, barFrame.origin.y, 2 * half, barFrame.height()))
      << "centred, clear of the back item";
  EXPECT_EQ(title->style.alignment, platform::TextAlignment::Center);
  // Only one "Files" text may be drawn, the tab's title, because the root screen's title leaves
  // the bar once Documents is pushed.
  const auto filesTexts = std::count_if(canvas.commands().begin(), canvas.commands().end(), [](const auto& command) {
    const auto* text = std::get_if<Canvas::Text>(&command);
    return text && text->text == "Files";
  });
  EXPECT_EQ(filesTexts, 1) << "only the tab's title: the root screen's title left the bar";
}

// In a 120-wide label, the long text shrinks below 17 points only when adjusting is on. It then
// measures within 120.5, a half point of leeway. The short text keeps 17 points even with
// adjusting on.
TEST(Drawing, ALabelThatAdjustsItsFontShrinksOnlyATextTooWideForIt) {
  const std::string longTitle = "A title far too long for the label it is shown in";
  const auto font = platform::Font::systemFontOfSize(17);
  struct Case {
    std::string text;
    bool adjusts;
    bool shrinks;
  };
  for (const auto& [text, adjusts, shrinks] : {Case{longTitle, true, true}, Case{longTitle, false, false},
                                               Case{"Short", true, false}}) {
    auto label = platform::make<platform::Label>(Rect::make(0, 0, 120, 20));
    label->setFont(font);
    label->setText(text);
    label->setAdjustsFontSizeToFitWidth(adjusts);
    const auto drawnText = findText(drawn(*label), text);
    ASSERT_TRUE(drawnText) << text;
    const double size = drawnText->style.font.pointSize;
    if (shrinks) {
      EXPECT_LT(size, font.pointSize) << text;
      EXPECT_LE(platform::sizeOfText(text, drawnText->style.font).width, 120.5) << text;
    } else {
      EXPECT_EQ(size, font.pointSize) << text << (adjusts ? ", adjusting" : "");
    }
  }
}

// A template picture takes the button's tint, and palette::inactive once the button is disabled.
TEST(Drawing, ATemplatePictureTakesItsButtonsTintAndGreysWhileTheButtonIsDisabled) {
  auto button = platform::make<platform::Button>(Rect::make(0, 0, 44, 44));
  button->setImage(platform::Image::imageNamed("player-play")->imageWithRenderingMode(
                       platform::Image::RenderingMode::AlwaysTemplate),
                   platform::ControlState::Normal);
  // Returns the tint of the first Picture command, or an empty optional when none is drawn.
  const auto tintOfPicture = [&] {
    const Canvas canvas = drawn(*button);
    for (const auto& command : canvas.commands()) {
      if (const auto* picture = std::get_if<Canvas::Picture>(&command)) return picture->tint;
    }
    return std::optional<Color>{};
  };

  EXPECT_EQ(tintOfPicture(), button->tintColor());
  button->setEnabled(false);
  EXPECT_EQ(tintOfPicture(), platform::palette::inactive);
}

}  // namespace
