// The real program in a window on the test's own X server, used as a person would: real
// clicks, drags and typing (xdotool), checked on screenshots and on disk. Each step's
// screenshot is kept as a PNG in the build folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>

#include "core/KLHelper.h"
#include "platform/base/Path.h"
#include "platform/ui/Palette.h"
#include "tests/app/ProgramWindow.h"
#include "tests/support/MainLoop.h"
#include "tests/support/Pictures.h"

namespace {

using platform::Point;
using platform::Rect;
using testsupport::inkPixelsIn;
using testsupport::pixelAt;
using testsupport::tintedPixelsIn;

// Where things are on a phone's screen (375×667): the status bar's 20 points at the top, the
// navigation bar's 44 below it, then the search bar's 44, the tab bar's 49 at the bottom with
// the toolbar's 44 above it, rows of 45 below the path.
constexpr Point filesTab = testsupport::phoneTab(2);
constexpr Rect filesTabTitle = testsupport::phoneTabTitle(2);
constexpr Point editButton{340, 41};
constexpr Rect rightOfNavigationBar = Rect::make(290, 26, 85, 32);
constexpr Rect leftOfNavigationBar = Rect::make(0, 26, 90, 32);
constexpr Point backButton{30, 41};
constexpr Point newFolderButton{22, 596};
constexpr Rect newFolderButtonArea = Rect::make(8, 584, 30, 26);
constexpr Point alertOKButton{255, 388};
constexpr Rect alertOKButtonArea = Rect::make(200, 374, 110, 28);
constexpr Point firstRow{200, 150};
constexpr Rect firstRowName = Rect::make(55, 138, 240, 24);
constexpr Rect firstRowIcon = Rect::make(15, 138, 30, 24);
// The folder's path under the navigation bar, after its leading "/".
constexpr Rect pathBelowRoot = Rect::make(12, 110, 80, 16);
constexpr Point firstRowDeleteButton{338, 150};
constexpr Point settingsTab = testsupport::phoneTab(4);
constexpr Rect settingsTabTitle = testsupport::phoneTabTitle(4);
// The Settings tab's first row, "Search Engine", with the engine's name at its right: a
// longer name reaches further left.
constexpr Point searchEngineRow{187, 114};
constexpr Rect leftOfAShortEngineName = Rect::make(225, 104, 30, 20);
// The second row of the engines' list, and where its checkmark shows.
constexpr Point secondEngineRow{187, 130};
constexpr Rect secondEngineCheckmark = Rect::make(330, 118, 40, 24);
// The form's rows are 44 high under section titles of 28: the Passcode section's first row
// lies at y 368 to 412, its second below it with the switch at its right.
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

class VexmoWindow : public testsupport::ProgramWindow {
 protected:
  void SetUp() override {
    ProgramWindow::SetUp();
    downloads = KLHelper::downloadsDirectory();
  }

  [[nodiscard]] bool screenShows(const std::string& step, const std::function<bool(const platform::Bitmap&)>& check) {
    return ProgramWindow::screenShows("window-" + step, check);
  }
  [[nodiscard]] bool runUntilOnDisk(const std::string& name, bool present) {
    const auto path = platform::path::appendingPathComponent(downloads, name);
    return testsupport::runMainLoopUntil([&] { return std::filesystem::exists(path) == present; }, 20);
  }

  // The tab bar drawn, with the Browser tab selected: the app takes clicks from now on.
  [[nodiscard]] bool showsTheLaunchedTabs(const std::string& step) {
    return showsTheDrawnTabBar("window-" + step) && screenShows(step, [](const auto& shot) {
             return tintedPixelsIn(shot, filesTabTitle) == 0 && tintedPixelsIn(shot, settingsTabTitle) == 0;
           });
  }

  std::string downloads;
};

TEST_F(VexmoWindow, FilesTabMakesEntersLeavesAndSwipesAwayAFolder) {
  const auto program = launch();
  ASSERT_FALSE(windowId.empty());
  ASSERT_TRUE(showsTheLaunchedTabs("1-launched"));

  click(filesTab);
  ASSERT_TRUE(screenShows("2-files-tab", [](const auto& shot) {
    return tintedPixelsIn(shot, filesTabTitle) > 10 && tintedPixelsIn(shot, rightOfNavigationBar) > 10;
  })) << "the Files tab selected, its Edit button in the bar";

  click(editButton);
  ASSERT_TRUE(screenShows("3-editing", [](const auto& shot) { return tintedPixelsIn(shot, newFolderButtonArea) > 10; }))
      << "the toolbar's new-folder button";
  click(newFolderButton);
  ASSERT_TRUE(screenShows("4-new-folder-alert", [](const auto& shot) {
    return pixelAt(shot, Point{2, 2}).red < 200 && tintedPixelsIn(shot, alertOKButtonArea) == 0;
  })) << "the screen dimmed behind the alert, whose OK waits for a name";
  typeText("Photos");
  ASSERT_TRUE(screenShows("5-named", [](const auto& shot) { return tintedPixelsIn(shot, alertOKButtonArea) > 10; }))
      << "OK takes the name";
  click(alertOKButton);
  ASSERT_TRUE(runUntilOnDisk("Photos", true));
  ASSERT_TRUE(screenShows("6-created", [](const auto& shot) {
    return pixelAt(shot, Point{2, 2}).red > 200 && inkPixelsIn(shot, firstRowName) > 20;
  })) << "the alert gone and the folder listed";

  click(editButton);  // Done
  click(firstRow);
  ASSERT_TRUE(screenShows("7-entered", [](const auto& shot) {
    return tintedPixelsIn(shot, leftOfNavigationBar) > 10 && inkPixelsIn(shot, pathBelowRoot) > 10;
  })) << "a back button, and the folder's path";

  click(backButton);
  ASSERT_TRUE(screenShows("8-back", [](const auto& shot) {
    return tintedPixelsIn(shot, leftOfNavigationBar) == 0 && inkPixelsIn(shot, pathBelowRoot) == 0 &&
           tintedPixelsIn(shot, firstRowIcon) > 20;
  })) << "the root again, listing the folder";

  drag(firstRow, Point{firstRow.x - 120, firstRow.y});
  ASSERT_TRUE(screenShows("9-swiped", [](const auto& shot) {
    return testsupport::shows(pixelAt(shot, Point{firstRowDeleteButton.x + 20, firstRowDeleteButton.y - 15}),
                              platform::palette::destructive, 12);
  })) << "the row's delete button";
  click(firstRowDeleteButton);
  ASSERT_TRUE(runUntilOnDisk("Photos", false));
  EXPECT_TRUE(screenShows("10-deleted", [](const auto& shot) { return tintedPixelsIn(shot, firstRowIcon) == 0; }));
}

TEST_F(VexmoWindow, SettingsTabKeepsTheChosenSearchEngineAcrossARestart) {
  {
    const auto program = launch();
    ASSERT_FALSE(windowId.empty());
    ASSERT_TRUE(showsTheLaunchedTabs("settings-0-launched"));
    click(settingsTab);
    ASSERT_TRUE(screenShows("settings-1-tab", [](const auto& shot) {
      return tintedPixelsIn(shot, settingsTabTitle) > 10 && inkPixelsIn(shot, leftOfAShortEngineName) == 0;
    })) << "the Settings tab, its first engine's short name";
    click(searchEngineRow);
    ASSERT_TRUE(screenShows("settings-2-engines", [](const auto& shot) {
      return tintedPixelsIn(shot, leftOfNavigationBar) > 10 && tintedPixelsIn(shot, secondEngineCheckmark) == 0;
    })) << "the engines' list, with a back button";
    click(secondEngineRow);
    ASSERT_TRUE(screenShows("settings-3-chosen", [](const auto& shot) {
      return tintedPixelsIn(shot, secondEngineCheckmark) > 5;
    })) << "the second engine checked";
    program->sendSignal(SIGTERM);
    EXPECT_EQ(program->wait(), 0);
  }

  const auto program = launch();
  ASSERT_FALSE(windowId.empty());
  ASSERT_TRUE(showsTheLaunchedTabs("settings-4-relaunched"));
  click(settingsTab);
  EXPECT_TRUE(screenShows("settings-5-restarted", [](const auto& shot) {
    return tintedPixelsIn(shot, settingsTabTitle) > 10 && inkPixelsIn(shot, leftOfAShortEngineName) > 10;
  })) << "the second engine's longer name in the row after the restart";
}

TEST_F(VexmoWindow, SettingsTabShowsTheFingerprintSwitchOfANewPasscodeWhichAClickTurnsOn) {
  const auto program = launch();
  ASSERT_FALSE(windowId.empty());
  ASSERT_TRUE(showsTheLaunchedTabs("switch-0-launched"));

  click(settingsTab);
  ASSERT_TRUE(screenShows("switch-1-tab", [](const auto& shot) {
    return tintedPixelsIn(shot, settingsTabTitle) > 10 && drawnSwitch(shot) == "(not drawn)";
  })) << "the Settings tab, no switch before a passcode is set";
  click(firstPasscodeRow);  // "Set a Passcode"
  ASSERT_TRUE(screenShows("switch-2-set-passcode", [](const auto& shot) {
    return tintedPixelsIn(shot, settingsTabTitle) == 0 && inkPixelsIn(shot, leftOfTheLongerPrompt) == 0;
  })) << "the passcode screen asking for a new passcode";
  typeText("2468");
  ASSERT_TRUE(screenShows("switch-3-again", [](const auto& shot) { return inkPixelsIn(shot, leftOfTheLongerPrompt) > 10; }))
      << "asking for it again";
  typeText("2468");

  ASSERT_TRUE(screenShows("switch-4-off", [](const auto& shot) {
    return tintedPixelsIn(shot, settingsTabTitle) > 10 && drawnSwitch(shot) == "off";
  })) << "back on the form, its fingerprint switch drawn off";
  click(Point{touchIDSwitch.origin.x + touchIDSwitch.width() / 2, touchIDSwitch.origin.y + touchIDSwitch.height() / 2});
  EXPECT_TRUE(screenShows("switch-5-on", [](const auto& shot) { return drawnSwitch(shot) == "on"; }));

  program->sendSignal(SIGTERM);
  EXPECT_EQ(program->wait(), 0) << program->output();
}

}  // namespace
