/*
 * Checks that a slider keeps its value in range, which control events it sends as its thumb is
 * pressed, dragged and released, and where it draws its track and thumb pictures. Events are
 * recorded by actions that read the slider's value at the moment each one fires. So every entry
 * shows the value after the change that caused it.
 */
#include "platform/ui/Slider.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Window.h"

namespace {

using platform::ControlEvent;
using platform::Point;
using platform::Rect;
using platform::Slider;
using platform::TouchPhase;

// Each control event the slider sends, named, with the value it had then.
std::shared_ptr<std::vector<std::string>> recordEvents(Slider& slider) {
  auto events = std::make_shared<std::vector<std::string>>();
  for (const auto& [event, name] : {std::pair{ControlEvent::TouchDown, "down"},
                                    std::pair{ControlEvent::ValueChanged, "changed"},
                                    std::pair{ControlEvent::TouchUpInside, "up inside"},
                                    std::pair{ControlEvent::TouchUpOutside, "up outside"}}) {
    // The action captures the slider by reference, so the slider must outlive it; the value is cut
    // to an int for the entry.
    slider.addAction(event, [events, name, &slider] {
      events->push_back(std::string(name) + " " + std::to_string(static_cast<int>(slider.value())));
    });
  }
  return events;
}

TEST(SliderTest, TheValueStaysWithinTheRange) {
  const auto slider = platform::make<Slider>();
  slider->setMaximumValue(100);
  slider->setValue(150);
  EXPECT_EQ(slider->value(), 100);
  slider->setValue(-3);
  // -3 is below the default minimum, so the value becomes 0.
  EXPECT_EQ(slider->value(), 0);
  slider->setValue(80);
  slider->setMaximumValue(50);
  EXPECT_EQ(slider->value(), 50) << "a smaller range moves the value in";
}

TEST(SliderTest, ADragSendsTouchDownEachMoveAndWhereItWasReleased) {
  const auto slider = platform::make<Slider>();
  slider->setMaximumValue(10);
  const auto events = recordEvents(*slider);

  // With no touch down the drag is ignored and sends nothing.
  slider->dragThumbToValue(3);  // no touch first
  slider->touchDownOnThumb();
  slider->dragThumbToValue(4);
  // 12 is past the maximum, so the value stops at 10.
  slider->dragThumbToValue(12);
  slider->releaseThumb(Slider::Release::Outside);
  // A disabled slider sends no events for the touch and release that follow.
  slider->setEnabled(false);
  slider->touchDownOnThumb();
  slider->releaseThumb(Slider::Release::Inside);

  EXPECT_EQ(*events, (std::vector<std::string>{"down 0", "changed 4", "changed 10", "up outside 10"}));
}

// The slider's pictures as the pictures drawn, in canvas order.
std::vector<Rect> pictureRects(const Slider& slider) {
  platform::Canvas canvas;
  slider.drawHierarchy(canvas);
  std::vector<Rect> rects;
  for (const auto& command : canvas.commands()) {
    // Only picture commands are kept; other drawing is skipped.
    if (const auto* picture = std::get_if<platform::Canvas::Picture>(&command)) rects.push_back(picture->rect);
  }
  return rects;
}

TEST(SliderTest, AFingerInTheWindowDragsTheThumbWhichIsDrawnAtTheValue) {
  const auto window = platform::make<platform::Window>(Rect::make(0, 0, 320, 100));
  // 216 points of travel for a thumb of 16 from x 50: value 0 at x 58, 100 at x 274.
  const auto slider = platform::make<Slider>(Rect::make(50, 40, 232, 20));
  window->addSubview(slider);
  window->setHidden(false);
  slider->setMaximumValue(100);
  slider->setThumbImage(platform::Image::imageNamed("player_progress_thumb"), platform::ControlState::Normal);
  slider->setMinimumTrackImage(platform::Image::imageNamed("player_progress_min"), platform::ControlState::Normal);
  slider->setMaximumTrackImage(platform::Image::imageNamed("player_progress_max"), platform::ControlState::Normal);
  const auto events = recordEvents(*slider);

  window->sendTouch(TouchPhase::Began, Point{60, 50});
  // From x 58, (112 − 58) / 216 × 100 = 25, and 220 gives 162 / 216 × 100 = 75. The touch-down at
  // 60 sends down 0 without moving the value.
  window->sendTouch(TouchPhase::Moved, Point{112, 50});
  window->sendTouch(TouchPhase::Moved, Point{220, 52});
  window->sendTouch(TouchPhase::Ended, Point{220, 52});
  window->sendTouch(TouchPhase::Began, Point{220, 50});
  // x 400 is past the end, so the value clamps at 100; the release at (400, 90) lies outside the
  // slider, so it sends up outside.
  window->sendTouch(TouchPhase::Moved, Point{400, 90});
  window->sendTouch(TouchPhase::Ended, Point{400, 90});

  EXPECT_EQ(*events, (std::vector<std::string>{"down 0", "changed 25", "changed 75", "up inside 75", "down 75",
                                              "changed 100", "up outside 100"}));
  slider->setValue(50);
  // At 50 the thumb's middle is 8 + 108 = 116 in slider coordinates, so each track is 116 wide and
  // the thumb starts at 108. Both are centred vertically in the height of 20: track y 8 with
  // height 4, thumb y 2.
  EXPECT_EQ(pictureRects(*slider), (std::vector<Rect>{Rect::make(0, 8, 116, 4), Rect::make(116, 8, 116, 4),
                                                      Rect::make(108, 2, 16, 16)}))
      << "the minimum side's track to the thumb's middle, the maximum side's after it, the thumb";
}

}  // namespace
