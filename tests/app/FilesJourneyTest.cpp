// The Files tab in the real program's window on the test's own X server, used as a person
// would (xdotool) on a phone's screen: a file-name search widened to the subfolders and
// ended, the preview of a text file and of a PDF document closed with Done, a video left
// playing until its controls hide, tapped and closed with Done; checked on screenshots kept
// in the build folder, and on the files left on disk.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>

#include "core/KLHelper.h"
#include "tests/app/ProgramWindow.h"
#include "tests/media/ViewerFixtures.h"
#include "tests/support/Pictures.h"
#include "tests/support/fixtures/FileTree.h"

namespace {

using platform::Point;
using platform::Rect;
using testsupport::inkPixelsIn;
using testsupport::pixelAt;
using testsupport::tintedPixelsIn;

constexpr platform::Point filesTab = testsupport::phoneTab(2);
constexpr platform::Rect filesTabTitle = testsupport::phoneTabTitle(2);

// Where things are on a phone's screen (375×667). The Files tab: the status bar's 20 points,
// the navigation bar's 44, the search bar's 44 below it, the tab bar's 49 at the bottom.
constexpr Rect navigationTitle = Rect::make(150, 30, 75, 24);
constexpr Point searchField{150, 86};
// While searching: the field's row with Cancel at the top below the status bar, the scopes'
// row under it, then the results with the folder's path and rows of 45.
constexpr Point cancelButton{337, 42};
constexpr Rect cancelTitle = Rect::make(312, 32, 52, 20);
constexpr Point recursiveScope{277, 86};
constexpr Rect recursiveScopeArea = Rect::make(200, 76, 150, 20);
constexpr Point firstResult{200, 150};
constexpr Rect firstResultName = Rect::make(55, 138, 240, 24);
// The action sheet along the bottom: its last button above Cancel, the one before that above.
constexpr Point lastSheetButton{187, 566};
constexpr Point secondLastSheetButton{187, 509};
// The preview: its bar below the status bar with Done at the left and the title in the
// middle, the page below.
constexpr Point previewDone{40, 42};
constexpr Rect previewDoneTitle = Rect::make(10, 30, 60, 24);
constexpr Rect textLines = Rect::make(20, 84, 250, 40);
constexpr Rect leftMargin = Rect::make(0, 84, 18, 40);
constexpr Point pdfPageMiddle{187, 250};
// The video player: Done at the top left of its overlay, the video across the middle.
constexpr Point videoMiddle{187, 333};
constexpr Point videoDone{38, 22};
constexpr Rect videoDoneTitle = Rect::make(10, 10, 50, 24);

bool isRed(const testsupport::Pixel& pixel) { return pixel.red > 200 && pixel.green < 60 && pixel.blue < 60; }

int whitePixelsIn(const platform::Bitmap& shot, Rect area) {
  int white = 0;
  for (double y = area.origin.y; y < area.origin.y + area.height(); ++y) {
    for (double x = area.origin.x; x < area.origin.x + area.width(); ++x) {
      const auto pixel = pixelAt(shot, Point{x, y});
      white += pixel.red > 200 && pixel.green > 200 && pixel.blue > 200;
    }
  }
  return white;
}

// The window dimmed behind an alert or a sheet: its top left corner, white otherwise, greyed.
bool isDimmed(const platform::Bitmap& shot) { return pixelAt(shot, Point{2, 2}).red < 200; }

class FilesJourney : public testsupport::ProgramWindow {
 protected:
  void SetUp() override {
    ProgramWindow::SetUp();
    playThroughGStreamer();
    downloads = KLHelper::downloadsDirectory();
    testsupport::writeTextFile(downloads + "/Music/Live/deepnotes.txt", "Deep in the folders.\nA second line.\n");
    testsupport::writeTextFile(downloads + "/pages.pdf", viewertest::pdfOfColouredPages({"1 0 0"}));
    // Longer than the controls' 10 s and the screenshots around them.
    viewertest::makeRedThenBlueClip(downloads + "/clip.mp4", 60);
  }

  [[nodiscard]] bool screenShows(const std::string& step, const std::function<bool(const platform::Bitmap&)>& check,
                                 double timeout = 30) {
    return ProgramWindow::screenShows("files-journey-" + step, check, timeout);
  }

  // Starts a search for `text`; whether its one result shows below the search bar.
  [[nodiscard]] bool searchFor(const std::string& text, const std::string& step) {
    click(searchField);
    typeText(text);
    return screenShows(step, [](const auto& shot) {
      return tintedPixelsIn(shot, cancelTitle) > 10 && inkPixelsIn(shot, firstResultName) > 20;
    });
  }

  // Taps the first result and, once the viewer menu shows, its `button`.
  [[nodiscard]] bool openFirstResultWith(Point button, const std::string& step) {
    click(firstResult);
    if (!screenShows(step, isDimmed)) return false;
    click(button);
    return true;
  }

  // Cancels the search; whether the folder shows again, titled where the search field was.
  [[nodiscard]] bool endSearch(const std::string& step) {
    click(cancelButton);
    return screenShows(step, [](const auto& shot) { return inkPixelsIn(shot, navigationTitle) > 10; });
  }

  std::string downloads;
};

TEST_F(FilesJourney, PreviewsCloseWithDoneTheSearchReachesSubfoldersAndATapBringsBackTheVideosDone) {
  const auto before = testsupport::describeTree(downloads);
  const auto program = launch();
  ASSERT_FALSE(windowId.empty());
  ASSERT_TRUE(showsTheDrawnTabBar("files-journey-0-launched"));
  click(filesTab);
  ASSERT_TRUE(screenShows("1-files", [](const auto& shot) { return tintedPixelsIn(shot, filesTabTitle) > 10; }));

  // A search of this folder finds nothing; widened to the folders below, the file deep down.
  click(searchField);
  typeText("deep");
  ASSERT_TRUE(screenShows("2-searching", [](const auto& shot) {
    return tintedPixelsIn(shot, cancelTitle) > 10 && inkPixelsIn(shot, firstResultName) == 0 &&
           tintedPixelsIn(shot, filesTabTitle) > 10;
  })) << "Cancel and the scopes on top, no result, the tab bar still there";
  click(recursiveScope);
  ASSERT_TRUE(screenShows("3-recursive", [](const auto& shot) {
    return tintedPixelsIn(shot, recursiveScopeArea) > 500 && inkPixelsIn(shot, firstResultName) > 20;
  })) << "Recursive chosen, and the file in Music/Live found";

  // Escape closes the viewer menu; Preview shows the text within its margins below a bar.
  click(firstResult);
  ASSERT_TRUE(screenShows("4-sheet", isDimmed));
  pressKey("Escape");
  ASSERT_TRUE(screenShows("5-escaped", [](const auto& shot) { return !isDimmed(shot); }));
  ASSERT_TRUE(openFirstResultWith(lastSheetButton, "6-sheet"));
  ASSERT_TRUE(screenShows("7-text-preview", [](const auto& shot) {
    return tintedPixelsIn(shot, previewDoneTitle) > 10 && inkPixelsIn(shot, navigationTitle) > 10 &&
           inkPixelsIn(shot, textLines) > 20 && inkPixelsIn(shot, leftMargin) == 0;
  })) << "Done, the title, and the text inside the page's margins";
  click(previewDone);
  ASSERT_TRUE(screenShows("8-back-to-results", [](const auto& shot) {
    return tintedPixelsIn(shot, cancelTitle) > 10 && inkPixelsIn(shot, firstResultName) > 20;
  }));
  ASSERT_TRUE(endSearch("9-search-ended"));

  // A PDF document's page, and Done.
  ASSERT_TRUE(searchFor("pages", "10-pdf-found"));
  ASSERT_TRUE(openFirstResultWith(lastSheetButton, "11-sheet"));
  ASSERT_TRUE(screenShows("12-pdf-preview", [](const auto& shot) {
    return tintedPixelsIn(shot, previewDoneTitle) > 10 && isRed(pixelAt(shot, pdfPageMiddle));
  })) << "the red page below the bar with Done";
  click(previewDone);
  ASSERT_TRUE(screenShows("13-back-to-results", [](const auto& shot) { return tintedPixelsIn(shot, cancelTitle) > 10; }));
  ASSERT_TRUE(endSearch("14-search-ended"));

  // The video plays on until its controls hide; a tap on it brings Done back.
  ASSERT_TRUE(searchFor("clip", "15-video-found"));
  ASSERT_TRUE(openFirstResultWith(secondLastSheetButton, "16-sheet"));
  ASSERT_TRUE(screenShows("17-video-playing", [](const auto& shot) { return isRed(pixelAt(shot, videoMiddle)); }))
      << "the red video across the middle";
  ASSERT_TRUE(screenShows(
      "18-controls-hidden",
      [](const auto& shot) { return isRed(pixelAt(shot, videoMiddle)) && whitePixelsIn(shot, videoDoneTitle) == 0; },
      40))
      << "still playing, the controls gone after 10 s";
  click(videoMiddle);
  ASSERT_TRUE(screenShows("19-video-tapped", [](const auto& shot) { return whitePixelsIn(shot, videoDoneTitle) > 10; }))
      << "Done back after a tap on the video";
  click(videoDone);
  ASSERT_TRUE(screenShows("20-player-closed", [](const auto& shot) { return tintedPixelsIn(shot, cancelTitle) > 10; }));
  ASSERT_TRUE(endSearch("21-search-ended"));

  program->sendSignal(SIGTERM);
  EXPECT_EQ(program->wait(), 0);
  EXPECT_EQ(testsupport::describeTree(downloads), before) << "looking changes no file";
}

}  // namespace
