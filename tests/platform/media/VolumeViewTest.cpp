/*
 * Checks that VolumeView lays out its slider beside the route button and that the slider and the
 * app's output volume stay in step. Dragging the thumb sets the volume, and a value set from
 * outside is clamped to 1 and shown on the slider.
 */
#include "platform/media/VolumeView.h"

#include <gtest/gtest.h>

#include "platform/ui/Button.h"
#include "platform/ui/Slider.h"

namespace {

TEST(VolumeViewTest, TheSliderSetsTheAppsOutputVolumeAndFollowsIt) {
  const auto volume = platform::make<platform::VolumeView>(platform::Rect::make(0, 0, 200, 34));
  volume->setShowsVolumeSlider(true);
  volume->setShowsRouteButton(true);
  volume->layoutIfNeeded();
  const auto& slider = volume->volumeSlider();
  EXPECT_EQ(slider->value(), 1);
  // The slider takes the width left of the route button: 200 minus routeButtonWidth.
  EXPECT_EQ(slider->frame().width(), 200 - platform::VolumeView::routeButtonWidth);
  EXPECT_EQ(volume->routeButton()->currentTitle(), platform::VolumeView::routeName);

  slider->touchDownOnThumb();
  slider->dragThumbToValue(0.25F);
  slider->releaseThumb(platform::Slider::Release::Inside);
  EXPECT_EQ(platform::outputVolume(), 0.25F);

  // A value of 2 is stored as 1, and the slider follows without being touched.
  platform::setOutputVolume(2);
  EXPECT_EQ(platform::outputVolume(), 1);
  EXPECT_EQ(slider->value(), 1);
}

}  // namespace
