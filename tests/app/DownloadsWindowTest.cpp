// The Downloads tab in the real program's window on the test's own X server, used as a person
// would (xdotool): a file's address typed into the download form, saved, and its download
// shown running, its bar filled as far as the file has come. Screenshots are kept in the
// build folder.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>

#include "platform/ui/View.h"
#include "tests/app/ProgramWindow.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/Pictures.h"

namespace {

using platform::Point;
using platform::Rect;
using testsupport::pixelAt;
using testsupport::tintedPixelsIn;

// Where things are on a phone's screen (375×667): the status bar's 20 points and the
// navigation bar's 44 at the top, the tab bar's 49 at the bottom. The download form's first
// row (the address) lies below its section's title; the list keeps the banner's 50 points
// above its first row, whose bar runs along the row's foot from x 64 to 10 points from the
// right edge.
constexpr Point downloadsTab = testsupport::phoneTab(1);
constexpr Rect downloadsTabTitle = testsupport::phoneTabTitle(1);
constexpr Point addButton{352, 42};
constexpr Point addressRow{187, 114};
constexpr Point saveButton{345, 42};
constexpr double barTop = 64 + 50 + 62;
constexpr double barLeft = 64;
constexpr double barWidth = 375 - 64 - 10;

constexpr std::size_t fileSize = 4 * 1024 * 1024;

class DownloadsWindow : public testsupport::ProgramWindow {
 protected:
  [[nodiscard]] bool screenShows(const std::string& step, const std::function<bool(const platform::Bitmap&)>& check) {
    return ProgramWindow::screenShows("downloads-" + step, check, 60);
  }
};

// How many of the bar's middle pixels, across `from` to `to` of its width (0 to 1), are in
// the tint.
int tintedAlongTheBar(const platform::Bitmap& shot, double from, double to) {
  return tintedPixelsIn(shot, Rect::make(barLeft + barWidth * from, barTop + 2, barWidth * (to - from), 2));
}

TEST_F(DownloadsWindow, ARunningDownloadsBarIsFilledAsFarAsTheFileHasCome) {
  testsupport::LoopbackServer server(300);
  // Half the file, then nothing more while the connection stays open: the download runs on
  // at one half.
  server.route("/half.bin", {.generatedBodySize = fileSize, .stallAfter = fileSize / 2});
  const auto program = launch();
  ASSERT_FALSE(windowId.empty());
  ASSERT_TRUE(showsTheDrawnTabBar("downloads-1-launched"));

  click(downloadsTab);
  ASSERT_TRUE(screenShows("2-tab", [](const auto& shot) { return tintedPixelsIn(shot, downloadsTabTitle) > 10; }));
  click(addButton);
  ASSERT_TRUE(screenShows("3-form", [](const auto& shot) {
    return tintedPixelsIn(shot, Rect::make(300, 26, 75, 32)) > 10 && tintedPixelsIn(shot, downloadsTabTitle) == 0;
  })) << "the download form over the tabs, Save at the right of its bar";
  click(addressRow);
  typeText(server.url("/half.bin"));
  click(saveButton);

  ASSERT_TRUE(screenShows("4-half", [](const auto& shot) {
    return tintedAlongTheBar(shot, 0.05, 0.45) > 0.4 * barWidth * 2 * 0.9 && tintedAlongTheBar(shot, 0.55, 0.95) == 0;
  })) << "the bar filled to about its middle, the rest in its grey";
  const auto shot = testsupport::screenshot(windowId, "downloads-5-grey");
  ASSERT_TRUE(shot);
  EXPECT_TRUE(testsupport::shows(pixelAt(*shot, Point{barLeft + barWidth * 0.75, barTop + 3}), {0.9, 0.9, 0.9, 1}, 6))
      << testsupport::describe(pixelAt(*shot, Point{barLeft + barWidth * 0.75, barTop + 3}));

  program->sendSignal(SIGTERM);
  EXPECT_EQ(program->wait(), 0) << program->output();
}

}  // namespace
