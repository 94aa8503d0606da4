#include "platform/ui/Slider.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::ControlEvent;
using platform::Slider;

TEST(SliderTest, TheValueStaysWithinTheRange) {
  const auto slider = platform::make<Slider>();
  slider->setMaximumValue(100);
  slider->setValue(150);
  EXPECT_EQ(slider->value(), 100);
  slider->setValue(-3);
  EXPECT_EQ(slider->value(), 0);
  slider->setValue(80);
  slider->setMaximumValue(50);
  EXPECT_EQ(slider->value(), 50) << "a smaller range moves the value in";
}

TEST(SliderTest, ADragSendsTouchDownEachMoveAndWhereItWasReleased) {
  const auto slider = platform::make<Slider>();
  slider->setMaximumValue(10);
  std::vector<std::string> events;
  for (const auto& [event, name] : {std::pair{ControlEvent::TouchDown, "down"},
                                    std::pair{ControlEvent::ValueChanged, "changed"},
                                    std::pair{ControlEvent::TouchUpInside, "up inside"},
                                    std::pair{ControlEvent::TouchUpOutside, "up outside"}}) {
    slider->addAction(event, [&events, name, &slider] {
      events.push_back(std::string(name) + " " + std::to_string(static_cast<int>(slider->value())));
    });
  }

  slider->dragThumbToValue(3);  // no touch first
  slider->touchDownOnThumb();
  slider->dragThumbToValue(4);
  slider->dragThumbToValue(12);
  slider->releaseThumb(Slider::Release::Outside);
  slider->setEnabled(false);
  slider->touchDownOnThumb();
  slider->releaseThumb(Slider::Release::Inside);

  EXPECT_EQ(events, (std::vector<std::string>{"down 0", "changed 4", "changed 10", "up outside 10"}));
}

}  // namespace
