/*
 * Tests controls: per-state button titles and colours with their fallbacks, taps gated on a
 * control being enabled and shown, and a Switch's value changes.
 */
#include "platform/ui/Button.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/Palette.h"
#include "platform/ui/Switch.h"

namespace {

using platform::ControlState;

// A title falls back from Highlighted to Normal, but colours do not fall back the other way. With
// no colour set, the label greys while disabled and takes the system tint while enabled.
TEST(ButtonTest, TitleOfTheCurrentStateFallsBackToTheNormalOne) {
  auto button = platform::make<platform::Button>(platform::Rect::make(0, 0, 100, 30));
  button->setTitle("Files", ControlState::Normal);
  button->setTitleColor(platform::Color{0, 0, 1, 0.3}, ControlState::Highlighted);

  EXPECT_EQ(button->titleForState(ControlState::Highlighted), "Files");
  EXPECT_EQ(button->titleColorForState(ControlState::Normal), std::nullopt);
  button->setHighlighted(true);
  EXPECT_EQ(button->titleLabel()->text(), "Files");
  EXPECT_EQ(button->titleLabel()->textColor(), (platform::Color{0, 0, 1, 0.3}));

  button->setHighlighted(false);
  button->setTitle("Off", ControlState::Disabled);
  button->setEnabled(false);
  EXPECT_EQ(button->currentTitle(), "Off");
  EXPECT_EQ(button->titleLabel()->text(), "Off");
  EXPECT_EQ(button->titleLabel()->textColor(), platform::palette::inactive) << "no colour set: greyed";
  button->setEnabled(true);
  EXPECT_EQ(button->titleLabel()->textColor(), platform::View::systemTintColor()) << "no colour set: the tint";
}

// Only the first tap, made while shown and enabled, counts; a tap fires TouchUpInside actions and
// never ValueChanged ones.
TEST(ButtonTest, TapRunsTouchUpInsideActionsOnlyWhenEnabledAndShown) {
  auto button = platform::make<platform::Button>();
  int taps = 0;
  int changes = 0;
  button->addAction(platform::ControlEvent::TouchUpInside, [&] { ++taps; });
  button->addAction(platform::ControlEvent::ValueChanged, [&] { ++changes; });

  button->tap();
  button->setHidden(true);
  button->tap();
  button->setHidden(false);
  button->setEnabled(false);
  button->tap();

  EXPECT_EQ(taps, 1);
  EXPECT_EQ(changes, 0);
}

// setOn stays silent. The two taps flip the switch to off and then on, and each tap reports its
// change. The tap while disabled is ignored, so the switch ends on.
TEST(SwitchTest, ATapFlipsItAndTellsOfTheChangeWhileSettingItTellsNobody) {
  auto control = platform::make<platform::Switch>();
  std::string seen;
  control->addAction(platform::ControlEvent::ValueChanged, [&] { seen += control->isOn() ? "on " : "off "; });

  control->setOn(true, false);
  EXPECT_EQ(seen, "");
  control->tap();
  control->tap();
  control->setEnabled(false);
  control->tap();

  EXPECT_EQ(seen, "off on ");
  EXPECT_TRUE(control->isOn());
  EXPECT_EQ(control->frame().size, platform::Switch::defaultSize);
}

}  // namespace
