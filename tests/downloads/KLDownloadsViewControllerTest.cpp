// The Downloads tab as a person uses it: the empty state, adding a download and seeing it
// land, the row sheet with pause, resume and delete, failures and retries, and restarts.
#include "downloads/KLDownloadsViewController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>

#include "core/KLSettings.h"
#include "downloads/BZBlobDownloadManager.h"
#include "files/KLFileType.h"
#include "files/KLFilesViewController.h"
#include "platform/base/Clock.h"
#include "platform/kits/AdBannerView.h"
#include "platform/runtime/DispatchQueue.h"
#include "platform/storage/AppHome.h"
#include "platform/storage/FileManager.h"
#include "platform/ui/Device.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "tests/downloads/DownloadsTab.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/fixtures/FileTree.h"

namespace {

namespace fs = std::filesystem;
using downloadstest::DownloadsTab;
using downloadstest::Names;
using platform::Rect;
using testsupport::LoopbackServer;
using testsupport::runMainLoopUntil;
using ETag = LoopbackServer::ETag;
using Framing = LoopbackServer::Framing;
using Tree = std::map<std::string, std::string>;

constexpr std::size_t kBodySize = 256 * 1024;

// The requests the server received for `target`.
std::vector<LoopbackServer::ReceivedRequest> requestsFor(const LoopbackServer& server, const std::string& target) {
  std::vector<LoopbackServer::ReceivedRequest> found;
  for (auto& request : server.receivedRequests()) {
    if (request.target == target) found.push_back(std::move(request));
  }
  return found;
}

std::size_t partialFileCount() {
  const auto names = platform::files::contentsOfDirectoryAtPath(platform::apphome::temporaryDirectory());
  return static_cast<std::size_t>(std::count_if(names->begin(), names->end(), [](const std::string& name) {
    return name.ends_with(".partial");
  }));
}

std::string labelText(const std::shared_ptr<platform::View>& background, int tag) {
  const auto label = std::dynamic_pointer_cast<platform::Label>(background->viewWithTag(tag));
  return label ? label->text() : "(no label)";
}

Rect labelFrame(const std::shared_ptr<platform::View>& background, int tag) {
  const auto label = background->viewWithTag(tag);
  return label ? label->frame() : Rect{};
}

TEST(DownloadsListTest, EmptyListExplainsItselfAndIsLaidOutAgainAfterARotation) {
  platform::clock::useVirtualTime(platform::Date{1'500'000'000});
  DownloadsTab tab;
  const auto background = tab.table->backgroundView();
  ASSERT_TRUE(background);
  ASSERT_EQ(background, tab.list->tableBackground());
  EXPECT_EQ(tab.list->title(), "Downloads");
  EXPECT_EQ(labelText(background, KLDownloadsViewController::backgroundTitleTag), "No Downloads");
  EXPECT_EQ(labelText(background, KLDownloadsViewController::backgroundHelpTag),
            "You can download files from\nany website using the web browser\nor add a URL manually.\n\n"
            "Downloading video, audio \nor other media is not supported.");
  // Whether the labels sit where a view of that size has them.
  const auto laidOutFor = [&](const Rect& bounds) {
    const double width = bounds.width();
    const double top = bounds.height() * 0.5 - 50;
    return labelFrame(background, KLDownloadsViewController::backgroundTitleTag) == Rect::make(0, top, width, 30) &&
           labelFrame(background, KLDownloadsViewController::backgroundHelpTag) == Rect::make(0, top + 30, width, 140);
  };
  const Rect upright = tab.list->view()->bounds();
  EXPECT_TRUE(laidOutFor(upright)) << platform::describe(labelFrame(background, KLDownloadsViewController::backgroundTitleTag));

  platform::Device::currentDevice().rotateToOrientation(platform::DeviceOrientation::LandscapeLeft);
  testsupport::drainMainLoop();
  const Rect sideways = tab.list->view()->bounds();
  ASSERT_GT(sideways.width(), upright.width());
  platform::clock::advance(0.19);
  testsupport::drainMainLoop();
  EXPECT_TRUE(laidOutFor(upright)) << "not yet";
  platform::clock::advance(0.01);
  EXPECT_TRUE(runMainLoopUntil([&] { return laidOutFor(sideways); })) << "0.2 s after the rotation";
}

class DownloadsListInsetTest : public testing::TestWithParam<platform::UserInterfaceIdiom> {};

TEST_P(DownloadsListInsetTest, LeavesRoomForTheBannerAndShowsIt) {
  platform::Device::currentDevice().setUserInterfaceIdiom(GetParam());
  DownloadsTab tab;
  const double banner = GetParam() == platform::UserInterfaceIdiom::Pad ? 90 : 50;
  EXPECT_EQ(tab.table->contentInset(), (platform::EdgeInsets{banner, 0, banner, 0}));
  EXPECT_EQ(tab.table->contentInsetAdjustmentBehavior(), platform::ScrollViewContentInsetAdjustmentBehavior::Never);
  EXPECT_EQ(KLHelper::sharedInstance().containerView()->superview(), tab.list->navigationController()->view());
  EXPECT_TRUE(KLHelper::sharedInstance().adView()->isAutomaticallyRefreshingContents());
  tab.tabs->tapTabBarItemAtIndex(0);
  EXPECT_FALSE(KLHelper::sharedInstance().adView()->isAutomaticallyRefreshingContents());
}

INSTANTIATE_TEST_SUITE_P(Idioms, DownloadsListInsetTest,
                         testing::Values(platform::UserInterfaceIdiom::Phone, platform::UserInterfaceIdiom::Pad),
                         [](const testing::TestParamInfo<platform::UserInterfaceIdiom>& info) {
                           return info.param == platform::UserInterfaceIdiom::Pad ? "Pad" : "Phone";
                         });

TEST(DownloadsListTest, AddedDownloadShowsItsProgressThenLandsInTheFilesTab) {
  LoopbackServer server;
  server.route("/dir/song.mp3", {.generatedBodySize = kBodySize, .bytesPerSecond = kBodySize});
  DownloadsTab tab;
  const auto& permissions = platform::Application::sharedApplication().userNotificationSettingsRequests();
  EXPECT_TRUE(permissions.empty());

  const auto form = tab.tapAdd();
  ASSERT_TRUE(form);
  downloadstest::type(*form->urlField(), server.url("/dir/song.mp3"));
  form->urlField()->pressReturnKey();
  EXPECT_EQ(form->nameField()->text(), "song.mp3") << "the name comes from the address";
  form->navigationItem()->rightBarButtonItem()->tap();
  testsupport::drainMainLoop();

  ASSERT_EQ(tab.rowTitles(), Names{"song"});
  const auto cell = tab.cell(0);
  EXPECT_EQ(cell->iconView()->image(), KLFileType::iconForFileType(KLFileType::fileTypeForExtension("mp3")));
  EXPECT_EQ(cell->timeRemainingLabel()->text(), "00:00:00");
  EXPECT_EQ(cell->speedLabel()->text(), "");
  EXPECT_EQ(cell->statusLabel()->text(), "Downloading...");
  EXPECT_EQ(tab.table->rectForRowAtIndexPath({0, 0}).height(), 75);
  EXPECT_EQ(tab.badge(), "1");
  ASSERT_EQ(permissions.size(), 1U);
  EXPECT_EQ(permissions.front(), (platform::UserNotificationSettings{.alert = true, .badge = true, .sound = true}));
  EXPECT_TRUE(KLSettings::sharedInstance().firstFileDownloaded());
  EXPECT_EQ(tab.table->backgroundView() == tab.list->tableBackground(), false) << "no empty state over a row";

  ASSERT_TRUE(runMainLoopUntil([&] { return tab.progress(0) > 0 && tab.progress(0) < 1; }, 10)) << "the bar grows";
  EXPECT_NE(cell->downloadedLabel()->text().find(" of 256.00 KB"), std::string::npos) << cell->downloadedLabel()->text();

  tab.waitUntilNoneRuns();
  EXPECT_TRUE(tab.rowTitles().empty());
  EXPECT_EQ(tab.badge(), std::nullopt);
  EXPECT_EQ(tab.table->backgroundView(), tab.list->tableBackground());
  EXPECT_TRUE(LoopbackServer::fileHoldsGeneratedBody(tab.pathOf("song.mp3"), kBodySize));
  const auto& listed = KLFilesViewController::sharedInstance()->dirContents();
  EXPECT_NE(std::find(listed.begin(), listed.end(), "song.mp3"), listed.end()) << "the Files tab read its folder";
  ASSERT_TRUE(runMainLoopUntil([] { return downloadstest::pendingRecords().empty(); })) << "the record goes";

  // The same again while the app is in the background: one notice, and no second question.
  server.route("/dir/song.mp3", {.generatedBodySize = kBodySize});
  tab.addThroughTheForm(server.url("/dir/song.mp3"));
  auto& application = platform::Application::sharedApplication();
  application.moveToBackground();
  tab.waitUntilNoneRuns();
  ASSERT_TRUE(runMainLoopUntil([&] { return !application.deliveredLocalNotifications().empty(); }));
  testsupport::drainMainLoop();
  ASSERT_EQ(application.deliveredLocalNotifications().size(), 1U);
  EXPECT_EQ(application.deliveredLocalNotifications().front().alertBody, "Download Complete: song");
  EXPECT_EQ(permissions.size(), 1U);
  EXPECT_TRUE(LoopbackServer::fileHoldsGeneratedBody(tab.pathOf("song.mp3"), kBodySize));
}

TEST(DownloadsListTest, PauseStopsTheBytesAndResumeContinuesWhereTheyStopped) {
  LoopbackServer server;
  constexpr std::size_t size = 1024 * 1024;
  server.route("/movie.mp4", {.generatedBodySize = size, .etag = ETag::Strong, .stallAfter = 64 * 1024});
  DownloadsTab tab;
  tab.addThroughTheForm(server.url("/movie.mp4"));
  const auto cell = tab.cell(0);
  ASSERT_TRUE(runMainLoopUntil([&] { return cell->downloadedLabel()->text() == "64.00 KB of 1.00 MB"; }));

  EXPECT_EQ(tab.sheetChoices(0), (Names{"Cancel", "Delete", "Pause"}));
  tab.chooseFromSheet(0, "Pause");
  EXPECT_EQ(tab.status(0), "Paused");
  EXPECT_EQ(tab.badge(), "1") << "a paused download still counts";
  ASSERT_TRUE(runMainLoopUntil([&] { return tab.list->downloaders().begin()->second->state() == 1; }));
  server.route("/movie.mp4", {.generatedBodySize = size, .etag = ETag::Strong});
  (void)runMainLoopUntil([] { return false; }, 0.3);
  EXPECT_EQ(cell->downloadedLabel()->text(), "64.00 KB of 1.00 MB") << "no bytes while paused";
  EXPECT_EQ(requestsFor(server, "/movie.mp4").size(), 1U);

  EXPECT_EQ(tab.sheetChoices(0), (Names{"Cancel", "Delete", "Resume"}));
  tab.chooseFromSheet(0, "Resume");
  EXPECT_EQ(tab.status(0), " ");
  tab.waitUntilNoneRuns();

  const auto requests = requestsFor(server, "/movie.mp4");
  ASSERT_EQ(requests.size(), 2U);
  EXPECT_EQ(requests[1].header("Range"), "bytes=65536-");
  EXPECT_EQ(requests[1].header("If-Range"), LoopbackServer::strongETag(0));
  EXPECT_TRUE(LoopbackServer::fileHoldsGeneratedBody(tab.pathOf("movie.mp4"), size));
  EXPECT_TRUE(tab.rowTitles().empty());
}

class DownloadsSheetTest : public testing::TestWithParam<platform::UserInterfaceIdiom> {};

TEST_P(DownloadsSheetTest, OnATabletTheSheetPointsAtTheRow) {
  platform::Device::currentDevice().setUserInterfaceIdiom(GetParam());
  LoopbackServer server;
  server.route("/a.bin", {.generatedBodySize = kBodySize, .stallAfter = 1024});
  DownloadsTab tab;
  tab.addThroughTheForm(server.url("/a.bin"));
  ASSERT_TRUE(tab.table->tapRowAtIndexPath({0, 0}));
  const auto sheet = tab.alert();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->preferredStyle(), platform::AlertControllerStyle::ActionSheet);
  EXPECT_EQ(sheet->title(), std::nullopt);
  EXPECT_EQ(sheet->message(), std::nullopt);
  const auto popover = sheet->popoverPresentationController();
  ASSERT_EQ(popover != nullptr, GetParam() == platform::UserInterfaceIdiom::Pad);
  if (popover) {
    EXPECT_EQ(popover->sourceView(), tab.list->view());
    EXPECT_EQ(popover->sourceRect(), tab.cell(0)->frame());
  }
  EXPECT_TRUE(tab.table->indexPathsForSelectedRows().empty()) << "the tapped row is deselected";
  ASSERT_TRUE(testsupport::tapAlertButton(*sheet, "Cancel"));
  EXPECT_EQ(tab.status(0), "Downloading...") << "Cancel does nothing";
}

INSTANTIATE_TEST_SUITE_P(Idioms, DownloadsSheetTest,
                         testing::Values(platform::UserInterfaceIdiom::Phone, platform::UserInterfaceIdiom::Pad),
                         [](const testing::TestParamInfo<platform::UserInterfaceIdiom>& info) {
                           return info.param == platform::UserInterfaceIdiom::Pad ? "Pad" : "Phone";
                         });

TEST(DownloadsListTest, DeletingStopsTheTransferAndRemovesOnlyWhatTheDownloadMade) {
  LoopbackServer server;
  server.route("/movie.mp4", {.generatedBodySize = kBodySize, .stallAfter = 4096});
  server.route("/clip.mp4", {.generatedBodySize = kBodySize, .stallAfter = 4096});
  DownloadsTab tab;
  // Files the downloads' names point at, there before they started.
  testsupport::writeTextFile(tab.pathOf("clip.avi"), "an earlier clip.avi");
  testsupport::writeTextFile(tab.pathOf("clip.mp4"), "an earlier clip.mp4");
  fs::create_directories(tab.pathOf("Sub/clip.mp4"));
  testsupport::writeTextFile(tab.pathOf("Sub/clip.mp4/inside.txt"), "inside");
  const Tree before = testsupport::describeTree(tab.downloads);

  // clip.avi for movie.mp4 lands as clip.mp4 (its record names clip.avi); the other into
  // Sub, where a folder has the name.
  tab.addThroughTheForm(server.url("/movie.mp4"), "clip.avi");
  tab.list->addDownloadWithURL(*platform::URL::fromString(server.url("/clip.mp4")), "clip.mp4", tab.pathOf("Sub"));
  ASSERT_EQ(tab.rowTitles(), (Names{"clip", "clip"}));
  EXPECT_EQ(tab.badge(), "2");
  ASSERT_TRUE(runMainLoopUntil([&] { return partialFileCount() == 2; }));

  ASSERT_TRUE(tab.table->swipeToDeleteRowAtIndexPath({0, 1}));
  ASSERT_TRUE(tab.table->tapDeleteConfirmationButton());
  EXPECT_EQ(tab.rowTitles(), Names{"clip"});
  tab.chooseFromSheet(0, "Delete");
  EXPECT_TRUE(tab.rowTitles().empty());
  EXPECT_EQ(tab.table->backgroundView(), tab.list->tableBackground());

  ASSERT_TRUE(runMainLoopUntil([&] { return !tab.badge(); })) << "down once the engine reports the ends";
  ASSERT_TRUE(runMainLoopUntil([] { return downloadstest::pendingRecords().empty(); }));
  EXPECT_EQ(partialFileCount(), 0U) << "the partial files go with the transfers";
  EXPECT_EQ(testsupport::describeTree(tab.downloads), before);
}

}  // namespace
