// The Settings tab in the real program's window on the test's own X server, used as a person
// would (xdotool): a passcode set on its screens, then the fingerprint switch that comes with
// it, drawn off and, after a click, on. Screenshots are kept in the build folder.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>

#include "tests/app/ProgramWindow.h"
#include "tests/support/Pictures.h"

namespace {

using platform::Point;
using platform::Rect;
using testsupport::inkPixelsIn;
using testsupport::pixelAt;
using testsupport::tintedPixelsIn;

// Where things are on a phone's screen (375×667): the status bar's 20 points and the
// navigation bar's 44 at the top, the tab bar's 49 at the bottom; the Settings form's rows of
// 44 under section titles of 28, the Passcode section's first row at y 368 to 412 and its
// second below it, with the switch at its right.
constexpr Point settingsTab{337, 643};
constexpr Rect settingsTabTitle = Rect::make(300, 652, 75, 13);
constexpr Point firstPasscodeRow{187, 390};
constexpr Rect touchIDSwitch = Rect::make(309, 419, 51, 31);
// Where only the longer of the passcode screen's prompts reaches, at the left of its line.
constexpr Rect leftOfTheLongerPrompt = Rect::make(55, 188, 35, 22);

// "on" for a green track, "off" for a white one with its grey rim, "(not drawn)" else.
std::string drawnSwitch(const platform::Bitmap& shot) {
  int green = 0;
  int rim = 0;
  for (double y = touchIDSwitch.origin.y; y < touchIDSwitch.origin.y + touchIDSwitch.height(); ++y) {
    for (double x = touchIDSwitch.origin.x; x < touchIDSwitch.origin.x + touchIDSwitch.width(); ++x) {
      const auto pixel = pixelAt(shot, Point{x, y});
      green += pixel.green > 180 && pixel.red < 120 && pixel.blue < 150;
      rim += pixel.red > 210 && pixel.red < 238 && std::abs(pixel.red - pixel.blue) < 4;
    }
  }
  const auto middle = pixelAt(shot, Point{touchIDSwitch.origin.x + 30, touchIDSwitch.origin.y + 15});
  if (green > 500) return "on";
  if (green == 0 && rim > 30 && testsupport::shows(middle, platform::Color::white(), 4)) return "off";
  return "(not drawn)";
}

class SettingsWindow : public testsupport::ProgramWindow {
 protected:
  [[nodiscard]] bool screenShows(const std::string& step, const std::function<bool(const platform::Bitmap&)>& check) {
    return ProgramWindow::screenShows("settings-window-" + step, check, 60);
  }
};

TEST_F(SettingsWindow, APasscodeBringsTheFingerprintSwitchWhichAClickTurnsOn) {
  const auto program = launch();
  ASSERT_FALSE(windowId.empty());
  ASSERT_TRUE(screenShows("1-launched", [](const auto& shot) { return inkPixelsIn(shot, settingsTabTitle) > 10; }));

  click(settingsTab);
  ASSERT_TRUE(screenShows("2-tab", [](const auto& shot) {
    return tintedPixelsIn(shot, settingsTabTitle) > 10 && drawnSwitch(shot) == "(not drawn)";
  })) << "the Settings tab, no switch before a passcode is set";
  click(firstPasscodeRow);  // "Set a Passcode"
  ASSERT_TRUE(screenShows("3-set-passcode", [](const auto& shot) {
    return tintedPixelsIn(shot, settingsTabTitle) == 0 && inkPixelsIn(shot, leftOfTheLongerPrompt) == 0;
  })) << "the passcode screen asking for a new passcode";
  typeText("2468");
  ASSERT_TRUE(screenShows("4-again", [](const auto& shot) { return inkPixelsIn(shot, leftOfTheLongerPrompt) > 10; }))
      << "asking for it again";
  typeText("2468");

  ASSERT_TRUE(screenShows("5-off", [](const auto& shot) {
    return tintedPixelsIn(shot, settingsTabTitle) > 10 && drawnSwitch(shot) == "off";
  })) << "back on the form, its fingerprint switch drawn off";
  click(Point{touchIDSwitch.origin.x + touchIDSwitch.width() / 2, touchIDSwitch.origin.y + touchIDSwitch.height() / 2});
  EXPECT_TRUE(screenShows("6-on", [](const auto& shot) { return drawnSwitch(shot) == "on"; }));

  program->sendSignal(SIGTERM);
  EXPECT_EQ(program->wait(), 0) << program->output();
}

}  // namespace
