// The Files tab as a person browses it: folders in and out, the header and footer, pull to
// refresh, details, the folder picker, the banner, and folders it must not enter.
#include "files/KLFilesViewController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "files/KLFileDetailViewController.h"
#include "files/KLFileType.h"
#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "platform/kits/AdBannerView.h"
#include "platform/ui/Device.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Screen.h"
#include "tests/files/FilesTab.h"
#include "tests/support/fixtures/FileTree.h"

namespace {

namespace fs = std::filesystem;
using filestest::FilesTab;
using filestest::Names;
using testsupport::writeTextFile;

// Returns the subtype of the table layer's push transition under the reload key, or nothing if
// there is none. It also checks the transition's fixed settings: a 0.4 s push, ease-in-ease-out
// timing and fill mode Both.
std::optional<platform::TransitionSubtype> slide(const FilesTab& tab) {
  const auto animation = tab.table->layer()->animationForKey(KLFilesViewController::reloadAnimationKey);
  if (!animation) return std::nullopt;
  EXPECT_EQ(animation->type, platform::TransitionType::Push);
  EXPECT_EQ(animation->duration, 0.4);
  EXPECT_EQ(animation->timingFunction, platform::MediaTimingFunction::EaseInEaseOut);
  EXPECT_EQ(animation->fillMode, platform::FillMode::Both);
  return animation->subtype;
}

// Checks the title, back button, header path and slide direction while moving down into Music/Live
// and back up. It also checks that tapping a file opens a menu instead of a folder.
TEST(FilesTabTest, EnteringAndLeavingFoldersShowsWhereThePersonIs) {
  const std::string downloads = KLHelper::downloadsDirectory();
  writeTextFile(downloads + "/Music/Live/song.mp3", "12345");
  writeTextFile(downloads + "/notes.txt", "note");
  FilesTab tab;

  EXPECT_EQ(tab.title(), "Files");
  EXPECT_EQ(tab.backButton(), "(hidden)");
  EXPECT_EQ(tab.header(), "/");
  EXPECT_EQ(tab.rowTitles(), (Names{"Music", "notes.txt"}));
  EXPECT_EQ(tab.cellOf("Music")->iconView()->image(), KLFileType::iconForFolder());
  // Folder rows are 45 points high.
  EXPECT_EQ(tab.table->rectForRowAtIndexPath(tab.rowOf("Music")).height(), 45);

  tab.tapRow("Music");
  EXPECT_EQ(tab.title(), "Music");
  EXPECT_EQ(tab.backButton(), "Files");
  EXPECT_EQ(tab.header(), "/Music");
  EXPECT_EQ(slide(tab), platform::TransitionSubtype::FromRight);

  tab.tapRow("Live");
  EXPECT_EQ(tab.title(), "Live");
  EXPECT_EQ(tab.backButton(), "Music");
  EXPECT_EQ(tab.header(), "/Music/Live");
  // directories() holds the parent folders of the one shown, from the top down, so it has two
  // entries inside Live and none at the top.
  EXPECT_EQ(tab.files->directories(), (Names{downloads, downloads + "/Music"}));
  EXPECT_EQ(tab.rowTitles(), Names{"song.mp3"});
  // The 5 bytes come from "12345", the only file in Live.
  EXPECT_EQ(tab.footer(), "1 File, 5 bytes");

  tab.tapBack();
  EXPECT_EQ(tab.title(), "Music");
  EXPECT_EQ(tab.backButton(), "Files");
  EXPECT_EQ(slide(tab), platform::TransitionSubtype::FromLeft);
  tab.tapBack();
  EXPECT_EQ(tab.title(), "Files");
  EXPECT_EQ(tab.backButton(), "(hidden)");
  EXPECT_TRUE(tab.files->directories().empty());

  tab.tapRow("notes.txt");
  EXPECT_EQ(tab.title(), "Files") << "a file is no folder to enter";
  EXPECT_TRUE(tab.alert()) << "the viewer menu";
  EXPECT_TRUE(tab.table->indexPathsForSelectedRows().empty()) << "the tapped row is deselected";
}

// The footer gives the entry count, in the singular for 0 and 1, and the folder's size. In Two, 3
// + 1500 = 1503 bytes is shown as "2 KB".
TEST(FilesTabTest, FooterCountsTheEntriesWithTheFolderSize) {
  const std::string downloads = KLHelper::downloadsDirectory();
  fs::create_directories(downloads + "/Empty");
  writeTextFile(downloads + "/One/a.txt", "abc");
  writeTextFile(downloads + "/Two/a.txt", "abc");
  writeTextFile(downloads + "/Two/b.txt", std::string(1500, 'x'));
  FilesTab tab;

  const struct {
    const char* folder;
    const char* footer;
  } cases[] = {{"Empty", "0 File, Zero KB"}, {"One", "1 File, 3 bytes"}, {"Two", "2 Files, 2 KB"}};
  for (const auto& row : cases) {
    tab.tapRow(row.folder);
    EXPECT_EQ(tab.footer(), row.footer) << row.folder;
    tab.tapBack();
  }
}

TEST(FilesTabTest, PullToRefreshShowsWhatCameOnDiskAndEnds) {
  FilesTab tab;
  EXPECT_TRUE(tab.rowTitles().empty());
  // The file appears only after the tab is built, so it is listed only once the tab refreshes.
  writeTextFile(tab.pathOf("late.pdf"), "%PDF");

  tab.pullToRefresh();

  EXPECT_EQ(tab.rowTitles(), Names{"late.pdf"});
  // The refresh control must have stopped spinning once the reload is done.
  EXPECT_FALSE(tab.table->refreshControl()->isRefreshing());
  EXPECT_EQ(tab.footer().substr(0, 7), "1 File,");
}

// Checks that a long press and the detail accessory each open the file details once, and that a
// rename made from there reloads the list.
TEST(FilesTabTest, LongPressAndDetailButtonEachOpenTheDetailsOnce) {
  // The clock is made virtual, so the long press's 0.5 s hold advances time under the test's
  // control.
  platform::clock::useVirtualTime(platform::Date{1'500'000'000});
  writeTextFile(KLHelper::downloadsDirectory() + "/report.pdf", "%PDF");
  FilesTab tab;
  // Finds the details screen as the top of the navigation controller presented over the tabs, or
  // null if none is shown.
  const auto details = [&]() -> std::shared_ptr<KLFileDetailViewController> {
    const auto navigation = std::dynamic_pointer_cast<platform::NavigationController>(tab.tabs->presentedViewController());
    return navigation ? std::dynamic_pointer_cast<KLFileDetailViewController>(navigation->topViewController()) : nullptr;
  };
  platform::clearLoggedMessages();

  ASSERT_TRUE(testsupport::longPress(*tab.cellOf("report.pdf"), [] { platform::clock::advance(0.5); }));

  ASSERT_TRUE(details());
  EXPECT_EQ(details()->filePath(), tab.pathOf("report.pdf"));
  EXPECT_EQ(details()->directory(), "Downloads");
  EXPECT_EQ(details()->navigationItem()->title(), "File Attributes");
  // A "refused to present" log line would mean a second presentation was tried while the details
  // were already up.
  for (const auto& line : platform::loggedMessages()) EXPECT_FALSE(line.starts_with("refused to present")) << line;

  ASSERT_TRUE(testsupport::tap(*details()->navigationItem()->leftBarButtonItem()));
  ASSERT_EQ(details(), nullptr);
  ASSERT_TRUE(testsupport::tapRowAccessory(*tab.table, tab.rowOf("report.pdf")));
  ASSERT_TRUE(details());

  // A rename there makes the list read the folder again.
  fs::rename(tab.pathOf("report.pdf"), tab.pathOf("final.pdf"));
  // The rename callback is called by hand after the file is renamed on disk, and the list must
  // then show the new name.
  details()->renameBlock()();
  EXPECT_EQ(tab.rowTitles(), Names{"final.pdf"});
}

// Checks that showing the Files tab moves the banner's container into the navigation view and
// starts it refreshing. Each return to the tab also sets the scroll offset so the header sits
// exactly out of sight.
TEST(FilesTabTest, AppearingAttachesTheBannerAndKeepsTheHeaderScrolledAway) {
  FilesTab tab;
  const auto banner = KLHelper::sharedInstance().adView();
  const auto navigationView = tab.files->navigationController()->view();
  EXPECT_EQ(KLHelper::sharedInstance().containerView()->superview(), navigationView);
  EXPECT_TRUE(banner->isAutomaticallyRefreshingContents());
  // 60 points on top (banner plus 10) and 50 at the bottom, with no automatic inset adjustment.
  EXPECT_EQ(tab.table->contentInset(), (platform::EdgeInsets{60, 0, 50, 0}));
  EXPECT_EQ(tab.table->contentInsetAdjustmentBehavior(), platform::ScrollViewContentInsetAdjustmentBehavior::Never);

  // The search field's place above the rows; the person scrolls up to see it.
  tab.table->setTableHeaderView(platform::make<platform::View>(platform::Rect::make(0, 0, 375, 44)));
  // An offset of -60 puts the 44-point header fully in view under the top inset.
  tab.table->setContentOffset({0, -60});
  for (int round = 0; round < 3; ++round) {
    EXPECT_TRUE(testsupport::tapTab(*tab.tabs, 0));  // the Browser tab, which shows no banner
    EXPECT_FALSE(banner->isAutomaticallyRefreshingContents()) << "stopped as the Files tab went";
    EXPECT_TRUE(testsupport::tapTab(*tab.tabs, filestest::filesTab));
    // -60 + 44 = -16 scrolls the header just out of sight. Three rounds show the shift is not
    // added again on each return.
    EXPECT_EQ(tab.table->contentOffset().y, 44 - 60) << "round " << round << ": no more, no less";
  }
  EXPECT_TRUE(banner->isAutomaticallyRefreshingContents());
}

// Checks a folder picker started two levels down. It builds its parent stack, navigates like the
// tab, and hands back the folder shown when Select is tapped, then closes.
TEST(FilesTabTest, PickerStartedInASubfolderHandsBackTheFolderShown) {
  const std::string downloads = KLHelper::downloadsDirectory();
  fs::create_directories(downloads + "/A/B/C");
  FilesTab tab;
  auto picker = platform::make<KLFilesViewController>(downloads + "/A/B", KLFilesViewController::Type::FolderPicker);
  std::vector<std::string> chosen;
  tab.files->presentViewController(platform::NavigationController::makeWithRootViewController(picker), true);
  // The selection block is set after presentation, and Select must still call it.
  picker->setDirectorySelectionBlock([&](const std::string& folder) { chosen.push_back(folder); });
  const auto pickerBack = [&] {
    return picker->backButton()->isHidden() ? "(hidden)" : picker->backButton()->currentTitle().value_or("");
  };

  EXPECT_EQ(picker->navigationItem()->title(), "B");
  EXPECT_EQ(pickerBack(), "A");
  EXPECT_EQ(picker->directories(), (Names{downloads, downloads + "/A"}));
  EXPECT_EQ(picker->navigationItem()->rightBarButtonItem()->title(), "Select") << "no Edit item";
  ASSERT_TRUE(testsupport::tapRow(*picker->tableView(), {0, 0}));
  EXPECT_EQ(picker->navigationItem()->title(), "C");
  EXPECT_TRUE(testsupport::tap(*picker->backButton()));
  EXPECT_TRUE(testsupport::tap(*picker->backButton()));
  EXPECT_EQ(picker->navigationItem()->title(), "A");
  EXPECT_EQ(pickerBack(), "Files");
  EXPECT_TRUE(testsupport::tap(*picker->backButton()));
  EXPECT_EQ(picker->navigationItem()->title(), "Files");
  EXPECT_EQ(pickerBack(), "(hidden)");
  // Row 0 at the top is A, the only entry there.
  ASSERT_TRUE(testsupport::tapRow(*picker->tableView(), {0, 0}));
  EXPECT_EQ(picker->navigationItem()->title(), "A");

  EXPECT_TRUE(testsupport::tap(*picker->navigationItem()->rightBarButtonItem()));

  EXPECT_EQ(chosen, Names{downloads + "/A"});
  EXPECT_EQ(tab.tabs->presentedViewController(), nullptr) << "dismissed";
}

TEST(FilesTabTest, PickerWithoutSelectionBlockOnlyCloses) {
  FilesTab tab;
  auto picker = platform::make<KLFilesViewController>("/tmp", KLFilesViewController::Type::FolderPicker);
  tab.files->presentViewController(platform::NavigationController::makeWithRootViewController(picker), true);
  // A start folder outside the downloads folder is replaced by the downloads folder itself.
  EXPECT_EQ(picker->dirPath(), tab.downloads) << "a start outside the downloads folder is taken as it";
  EXPECT_EQ(picker->navigationItem()->title(), "Files");

  // Select with no block set only dismisses the picker.
  EXPECT_TRUE(testsupport::tap(*picker->navigationItem()->rightBarButtonItem()));

  EXPECT_EQ(tab.tabs->presentedViewController(), nullptr);
}

// Checks that a symbolic link pointing outside the downloads folder is never entered, whether by a
// tap, a direct switch or a picker started at the link.
TEST(FilesTabTest, LinkLeadingOutsideTheDownloadsFolderIsNeverEntered) {
  const std::string downloads = KLHelper::downloadsDirectory();
  // The link target lies two levels above the downloads folder.
  const std::string outside = fs::path(downloads).parent_path().parent_path() / "outside";
  writeTextFile(outside + "/secret.txt", "secret");
  fs::create_directory_symlink(outside, downloads + "/escape");
  FilesTab tab;
  platform::clearLoggedMessages();

  tab.tapRow("escape");
  tab.files->switchToNextDirectory(downloads + "/escape");

  EXPECT_EQ(tab.title(), "Files");
  EXPECT_EQ(tab.rowTitles(), Names{"escape"});
  const auto logged = platform::loggedMessages();
  // The tap and the direct switch are each refused, logging one "files: not entering" line apiece
  // for two in all.
  EXPECT_EQ(std::count_if(logged.begin(), logged.end(),
                          [](const std::string& line) { return line.starts_with("files: not entering"); }),
            2);
  auto picker = platform::make<KLFilesViewController>(downloads + "/escape", KLFilesViewController::Type::FolderPicker);
  EXPECT_EQ(picker->dirPath(), downloads);
}

// Sets the device idiom before each test builds its tab, so the layout reads the idiom under test.
class FilesTabOnDevice : public testing::TestWithParam<platform::UserInterfaceIdiom> {
 protected:
  void SetUp() override { platform::Device::currentDevice().setUserInterfaceIdiom(GetParam()); }
};

TEST_P(FilesTabOnDevice, BannerRoomAndTheClipboardSheetFollowTheDevice) {
  writeTextFile(KLHelper::downloadsDirectory() + "/a.txt", "a");
  FilesTab tab;
  const bool pad = GetParam() == platform::UserInterfaceIdiom::Pad;
  // Banner height is 90 points on a pad and 50 on a phone, so the top inset is 100 or 60.
  const double banner = pad ? 90 : 50;

  EXPECT_EQ(tab.table->contentInset(), (platform::EdgeInsets{banner + 10, 0, banner, 0}));
  EXPECT_EQ(KLHelper::sharedInstance().adView()->frame().height(), banner);
  tab.tapEdit();
  tab.tapRow("a.txt");
  EXPECT_TRUE(testsupport::tap(*tab.files->clipboardButton()));

  const auto sheet = tab.alert();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->preferredStyle(), platform::AlertControllerStyle::ActionSheet);
  const auto popover = sheet->popoverPresentationController();
  // Only the pad shows the sheet as a popover, anchored to the whole Files view.
  ASSERT_EQ(popover != nullptr, pad);
  if (popover) {
    EXPECT_EQ(popover->sourceView(), tab.files->view());
    EXPECT_EQ(popover->sourceRect(), tab.files->view()->frame());
  }
}

INSTANTIATE_TEST_SUITE_P(Idioms, FilesTabOnDevice,
                         testing::Values(platform::UserInterfaceIdiom::Phone, platform::UserInterfaceIdiom::Pad),
                         [](const auto& info) {
                           // Names each instantiation after the idiom, so results show as Phone
                           // and Pad.
                           return info.param == platform::UserInterfaceIdiom::Pad ? "Pad" : "Phone";
                         });

}  // namespace
