// Off-screen pictures of the app's tabs on a phone and a tablet, with no display: checked
// where a person would look, and kept as PNGs in the build folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/AppDelegate.h"
#include "app/KLTabBarController.h"
#include "core/KLHelper.h"
#include "files/KLFileCell.h"
#include "files/KLFilesViewController.h"
#include "platform/base/Clock.h"
#include "platform/base/Path.h"
#include "platform/display/Offscreen.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/Label.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "tests/support/MainLoop.h"
#include "tests/support/OfflineConfiguration.h"
#include "tests/support/Person.h"
#include "tests/support/Pictures.h"

namespace {

using platform::Point;
using platform::Rect;
using platform::UserInterfaceIdiom;
using testsupport::inkPixelsIn;
using testsupport::tintedPixelsIn;

// Pad maps to "tablet" and every other idiom to "phone". The result is the suffix of each kept
// PNG's name and, through the instantiation at the end, of each test's name.
std::string deviceName(UserInterfaceIdiom idiom) { return idiom == UserInterfaceIdiom::Pad ? "tablet" : "phone"; }

// Converting to a null view gives the view's bounds in window coordinates, the same space the
// rendered bitmap's pixels are counted in.
Rect inWindow(const platform::View& view) { return view.convertRectToView(view.bounds(), nullptr); }

// The app launched on the device of the parameter, with a folder and two files to list.
class ScreenRender : public testing::TestWithParam<UserInterfaceIdiom> {
 protected:
  // The idiom is set before the launch, and the Music folder and the two files are written before
  // it too, so what the launch builds sees the chosen device and lists those entries.
  void SetUp() override {
    // Transitions are drawn to their end by moving the clock.
    platform::clock::useVirtualTime(platform::Date(0));
    platform::Device::currentDevice().setUserInterfaceIdiom(GetParam());
    testsupport::keepConfigurationServiceOnLoopback();
    const std::string downloads = KLHelper::downloadsDirectory();
    std::filesystem::create_directories(platform::path::appendingPathComponent(downloads, "Music"));
    std::ofstream(platform::path::appendingPathComponent(downloads, "notes.txt")) << "notes";
    std::ofstream(platform::path::appendingPathComponent(downloads, "manual.pdf")) << "%PDF";
    delegate = platform::make<AppDelegate>();
    platform::Application::sharedApplication().launch(delegate);
    // Lets the work the launch queued run before any test taps or renders.
    testsupport::drainMainLoop();
  }

  // Renders the whole window, keeps it under a name such as "files-tablet", and returns the bitmap
  // for the pixel counts.
  [[nodiscard]] platform::Bitmap render(const std::string& screen) const {
    auto picture = platform::renderView(*delegate->window());
    testsupport::keep(picture, screen + "-" + deviceName(GetParam()));
    return picture;
  }

  // The title of tab `index` in the tab bar, in window coordinates.
  [[nodiscard]] Rect tabTitle(std::size_t index) const {
    // Uses `at`, so an index past the tab bar's subviews throws. The title band is the 13 points
    // that start 34 below the button's top: a phone's button at y 618 gives the band y 652 to 665.
    const Rect button = inWindow(*delegate->rootViewController()->tabBar()->subviews().at(index));
    return Rect::make(button.origin.x, button.origin.y + 34, button.width(), 13);
  }

  std::shared_ptr<AppDelegate> delegate;
};

// Tab 2 is the one whose controller is KLFilesViewController's shared instance, checked below.
TEST_P(ScreenRender, FilesTabDrawsEachRowsNameOnItsLabelAndItsTabInTheTint) {
  ASSERT_TRUE(testsupport::tapTab(*delegate->rootViewController(), 2));

  const auto picture = render("files");
  const auto table = KLFilesViewController::sharedInstance()->tableView();
  // Three rows: the Music folder, notes.txt and manual.pdf from SetUp.
  ASSERT_EQ(table->visibleCells().size(), 3u);
  for (const auto& cell : table->visibleCells()) {
    const auto label = std::static_pointer_cast<KLFileCell>(cell)->titleLabel();
    SCOPED_TRACE(label->text());
    EXPECT_GT(inkPixelsIn(picture, inWindow(*label)), 20) << "the name is drawn on its label";
  }
  // Selection is told by colour. The selected title is tinted, and an unselected title still has
  // ink but no tinted pixels at all.
  EXPECT_GT(tintedPixelsIn(picture, tabTitle(2)), 10) << "the selected tab";
  EXPECT_EQ(tintedPixelsIn(picture, tabTitle(0)), 0) << "a tab not selected";
  EXPECT_GT(inkPixelsIn(picture, tabTitle(0)), 10);
}

TEST_P(ScreenRender, NewFolderAlertShowsItsFieldAndButtonsOverTheDimmedTab) {
  ASSERT_TRUE(testsupport::tapTab(*delegate->rootViewController(), 2));
  const auto files = KLFilesViewController::sharedInstance();
  ASSERT_TRUE(testsupport::tap(*files->editButtonItem()));
  // Each step moves the virtual clock one second so its transition is drawn to its end.
  platform::clock::advance(1);
  ASSERT_TRUE(testsupport::tap(*files->createDirButton()));
  platform::clock::advance(1);
  testsupport::drainMainLoop();
  // A null result, when what is presented is not an alert, fails the assertion below.
  const auto alert = std::dynamic_pointer_cast<platform::AlertController>(files->presentedViewController());
  ASSERT_TRUE(alert);

  const auto picture = render("new-folder-alert");
  // Each action is paired with the button whose title matches it. If several buttons share a
  // title, the last one found wins.
  for (const auto& action : alert->actions()) {
    SCOPED_TRACE(action->title());
    std::shared_ptr<platform::Button> button;
    for (const auto& view : alert->view()->subviews()) {
      const auto candidate = std::dynamic_pointer_cast<platform::Button>(view);
      if (candidate && candidate->currentTitle() == action->title()) button = candidate;
    }
    ASSERT_TRUE(button);
    const Rect frame = inWindow(*button);
    EXPECT_GT(inkPixelsIn(picture, frame), 10) << "its title is drawn on it";
    const int tinted = tintedPixelsIn(picture, frame);
    // The tint follows each action's own enabled state, so the check holds whichever buttons the
    // empty name field leaves enabled.
    if (action->isEnabled()) {
      EXPECT_GT(tinted, 10) << "an enabled button in the tint";
    } else {
      EXPECT_EQ(tinted, 0) << "a disabled button greyed";
    }
  }
  // A corner pixel far from the alert: red below 200 is taken as the dimming drawn over the tab.
  const auto corner = testsupport::pixelAt(picture, Point{2, 2});
  EXPECT_LT(corner.red, 200) << "the tab behind is dimmed: " << testsupport::describe(corner);
}

TEST_P(ScreenRender, SettingsTabShowsItsTitleAndItsTabInTheTint) {
  ASSERT_TRUE(testsupport::tapTab(*delegate->rootViewController(), 4));

  const auto picture = render("settings");
  // The picture's top 44 pixel rows, where the bar's title is expected.
  EXPECT_GT(inkPixelsIn(picture, Rect::make(0, 0, picture.width, 44)), 20) << "the bar's title";
  EXPECT_GT(tintedPixelsIn(picture, tabTitle(4)), 10);
}

// Runs every test twice, once as a phone and once as a tablet, each named by deviceName.
INSTANTIATE_TEST_SUITE_P(Devices, ScreenRender, testing::Values(UserInterfaceIdiom::Phone, UserInterfaceIdiom::Pad),
                         [](const auto& info) { return deviceName(info.param); });

}  // namespace
