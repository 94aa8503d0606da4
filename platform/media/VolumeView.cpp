/*
 * Holds the process-wide output volume and the view that shows and sets it. The volume is clamped
 * to 0–1, and every real change posts a notification. The view makes its slider and route button
 * lazily on first request, then lays them out in one row. The slider sets the volume when moved
 * and follows the notification when the volume changes elsewhere.
 */
#include "platform/media/VolumeView.h"

#include <algorithm>

#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/ThreadRules.h"
#include "platform/ui/Button.h"
#include "platform/ui/Slider.h"

namespace platform {

namespace {

float& currentOutputVolume() {
  // Starts at full volume for the life of the process.
  static float volume = 1;
  return volume;
}

}  // namespace

float outputVolume() {
  requireMainThread();
  return currentOutputVolume();
}

void setOutputVolume(float volume) {
  requireMainThread();
  // Out-of-range values are clamped: 1.4 sets 1, -0.2 sets 0.
  volume = std::clamp(volume, 0.0F, 1.0F);
  // An unchanged value posts nothing, so observers hear only real changes.
  if (volume == currentOutputVolume()) return;
  currentOutputVolume() = volume;
  NotificationCenter::defaultCenter().post(outputVolumeDidChangeNotification);
}

const std::shared_ptr<Slider>& VolumeView::volumeSlider() {
  // Made on first request only; later calls return the same slider.
  if (slider_) return slider_;
  slider_ = make<Slider>();
  slider_->setValue(outputVolume());
  // Weak, since the slider holds this action and a strong capture would keep it alive forever.
  slider_->addAction(ControlEvent::ValueChanged, [weak = std::weak_ptr(slider_)] {
    if (const auto slider = weak.lock()) setOutputVolume(slider->value());
  });
  // The block reaches the slider through this view, whose subscription ends with it.
  volumeObservation_ = NotificationCenter::defaultCenter().addObserver(
      outputVolumeDidChangeNotification, nullptr, [this](const Notification&) { slider_->setValue(outputVolume()); });
  addSubview(slider_);
  // Asks for a layout so the new control gets its frame in layoutSubviews.
  setNeedsLayout();
  return slider_;
}

const std::shared_ptr<Button>& VolumeView::routeButton() {
  if (routeButton_) return routeButton_;
  routeButton_ = make<Button>();
  routeButton_->setTitle(routeName, ControlState::Normal);
  addSubview(routeButton_);
  setNeedsLayout();
  return routeButton_;
}

// A slider never made counts as not shown.
bool VolumeView::showsVolumeSlider() const { return slider_ && !slider_->isHidden(); }

// Hiding also makes the slider if it was never made.
void VolumeView::setShowsVolumeSlider(bool shows) { volumeSlider()->setHidden(!shows); }

bool VolumeView::showsRouteButton() const { return routeButton_ && !routeButton_->isHidden(); }

void VolumeView::setShowsRouteButton(bool shows) { routeButton()->setHidden(!shows); }

void VolumeView::layoutSubviews() {
  const Rect area = bounds();
  // A hidden or missing route button takes no width, so the slider fills the whole row; otherwise
  // the slider ends where the button's routeButtonWidth begins.
  const double route = showsRouteButton() ? routeButtonWidth : 0;
  if (slider_) slider_->setFrame(Rect::make(0, 0, area.width() - route, area.height()));
  if (routeButton_) routeButton_->setFrame(Rect::make(area.width() - route, 0, route, area.height()));
}

}  // namespace platform
