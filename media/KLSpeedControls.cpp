/*
 * Builds the speed box shared by the video players and formats its text. make() creates the
 * rounded box, then a label spanning the whole 90 x 30 box, then a minus button at the left end
 * and a plus button at the right, each running its callback on touch-up. Callers keep the returned
 * pointers and later set the label's text through speedText().
 */
#include "media/KLSpeedControls.h"

#include <cstdio>

#include "core/KLSettings.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"

KLSpeedControls KLSpeedControls::make(int labelTag, std::function<void()> plus, std::function<void()> minus) {
  KLSpeedControls controls;
  controls.box = platform::make<platform::View>();
  controls.box->setTranslatesAutoresizingMaskIntoConstraints(false);
  controls.box->setBackgroundColor(platform::Color{0, 0, 0, static_cast<double>(0.4f)});
  controls.box->layer()->setCornerRadius(15);
  controls.box->layer()->setMasksToBounds(true);

  // Starts at 1.00x and fills the box; the buttons placed after it cover its ends at x 2 to 28 and
  // 62 to 88, leaving the centred text between them.
  controls.label = platform::make<platform::Label>(platform::Rect::make(0, 0, width, height));
  controls.label->setTag(labelTag);
  controls.label->setText(speedText(1));
  controls.label->setFont(platform::Font::systemFontOfSize(10));
  controls.label->setTextAlignment(platform::TextAlignment::Center);
  controls.label->setTextColor(platform::Color::white());
  controls.box->addSubview(controls.label);

  // Captures controls by reference, so each button joins the box being built and is handed back
  // for the caller to keep.
  const auto button = [&](platform::Rect frame, const char* image, std::function<void()> action) {
    auto made = platform::make<platform::Button>(frame);
    made->setImage(platform::Image::imageNamed(image), platform::ControlState::Normal);
    made->addAction(platform::ControlEvent::TouchUpInside, std::move(action));
    controls.box->addSubview(made);
    return made;
  };
  controls.plusButton = button(platform::Rect::make(62, 2, 26, 26), "PlusIcon.png", std::move(plus));
  controls.minusButton = button(platform::Rect::make(2, 2, 26, 26), "MinusIcon.png", std::move(minus));
  return controls;
}

std::string KLSpeedControls::speedText(double speed) {
  char text[32];
  // 32 bytes hold any ordinary speed; snprintf cuts longer text to fit.
  std::snprintf(text, sizeof text, "%.2fx", speed);
  return text;
}

double KLSpeedControls::defaultPlaybackSpeed() {
  // Capped here too: the field stores each keystroke, and caps only when its editing ends.
  return KLSettings::playableSpeed(KLSettings::sharedInstance().defaultPlaybackSpeed());
}
