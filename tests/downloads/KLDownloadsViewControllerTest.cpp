// The Downloads tab as a person uses it: the empty state, adding a download and seeing it
// land, the row sheet with pause, resume and delete, failures and retries, and restarts.
#include "downloads/KLDownloadsViewController.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <future>
#include <map>

#include "core/KLSettings.h"
#include "downloads/BZBlobDownloadManager.h"
#include "files/KLFileType.h"
#include "files/KLFilesViewController.h"
#include "platform/base/Clock.h"
#include "platform/base/UUID.h"
#include "platform/kits/AdBannerView.h"
#include "platform/net/URLSession.h"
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

// 256 KiB, shown by the row's size label as "256.00 KB".
constexpr std::size_t kBodySize = 256 * 1024;

// The requests the server received for `target`.
std::vector<LoopbackServer::ReceivedRequest> requestsFor(const LoopbackServer& server, const std::string& target) {
  std::vector<LoopbackServer::ReceivedRequest> found;
  // Keeps the requests in the order the server lists them, so index 1 in a result is the second
  // request for that target.
  for (auto& request : server.receivedRequests()) {
    if (request.target == target) found.push_back(std::move(request));
  }
  return found;
}

// Counts the in-progress files the transfers keep in the app's temporary folder, known by their
// ".partial" ending.
std::size_t partialFileCount() {
  const auto names = platform::files::contentsOfDirectoryAtPath(platform::apphome::temporaryDirectory());
  return static_cast<std::size_t>(std::count_if(names->begin(), names->end(), [](const std::string& name) {
    return name.ends_with(".partial");
  }));
}

// Gives "(no label)" when the tag finds no label, so a failed lookup shows in the assertion
// message instead of crashing.
std::string labelText(const std::shared_ptr<platform::View>& background, int tag) {
  const auto label = std::dynamic_pointer_cast<platform::Label>(background->viewWithTag(tag));
  return label ? label->text() : "(no label)";
}

// An empty Rect when the tag finds nothing; it never equals an expected frame, whose height is 30
// or 140.
Rect labelFrame(const std::shared_ptr<platform::View>& background, int tag) {
  const auto label = background->viewWithTag(tag);
  return label ? label->frame() : Rect{};
}

// A record of a download that has not finished, as an earlier run of the app left it.
void storePendingRecord(const std::string& url, const std::string& relativePath) {
  auto record = std::make_shared<KLFile>();
  // A fresh key for each record, so several records for one address stay separate, as four do for
  // x.bin further down.
  record->setUniqueKey(platform::UUID().UUIDString());
  record->setRemotePath(url);
  record->setRelativePath(relativePath);
  // Name and extension are split from the path's last component: "/Sub/small.bin" gives file
  // "small" and extension "bin".
  record->setFile(platform::path::deletingPathExtension(platform::path::lastPathComponent(relativePath)));
  record->setExtension(platform::path::pathExtension(relativePath));
  record->setStatus(KLFile::statusDownloading);
  const auto store = platform::ObjectStore::defaultStore();
  // Added inside a write; an ASSERT in the inner lambda only returns from that lambda, and the
  // outer ASSERT checks that the write went through.
  ASSERT_TRUE(store->write([&] { ASSERT_TRUE(store->add(record)); }));
}

TEST(DownloadsListTest, EmptyListExplainsItselfAndIsLaidOutAgainAfterARotation) {
  // Virtual time lets the test step to just before and just after the 0.2 s delay of the relayout.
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
    // The title is 30 high with its top at half the height less 50, and the help sits 140 high
    // right below it: for bounds 667 high, top 283.5 and help at 313.5.
    const double width = bounds.width();
    const double top = bounds.height() * 0.5 - 50;
    return labelFrame(background, KLDownloadsViewController::backgroundTitleTag) == Rect::make(0, top, width, 30) &&
           labelFrame(background, KLDownloadsViewController::backgroundHelpTag) == Rect::make(0, top + 30, width, 140);
  };
  const Rect upright = tab.list->view()->bounds();
  EXPECT_TRUE(laidOutFor(upright)) << platform::describe(labelFrame(background, KLDownloadsViewController::backgroundTitleTag));

  // Rotating widens the view; the labels keep their upright frames until the delayed relayout.
  platform::Device::currentDevice().rotateToOrientation(platform::DeviceOrientation::LandscapeLeft);
  testsupport::drainMainLoop();
  const Rect sideways = tab.list->view()->bounds();
  ASSERT_GT(sideways.width(), upright.width());
  // At 0.19 s the labels still sit for the upright bounds; the next 0.01 s reaches 0.2 s, when
  // they move.
  platform::clock::advance(0.19);
  testsupport::drainMainLoop();
  EXPECT_TRUE(laidOutFor(upright)) << "not yet";
  platform::clock::advance(0.01);
  EXPECT_TRUE(runMainLoopUntil([&] { return laidOutFor(sideways); })) << "0.2 s after the rotation";
}

// On a phone and on a tablet.
class DownloadsIdiomTest : public testing::TestWithParam<platform::UserInterfaceIdiom> {};

TEST_P(DownloadsIdiomTest, LeavesRoomForTheBannerAndShowsIt) {
  platform::Device::currentDevice().setUserInterfaceIdiom(GetParam());
  DownloadsTab tab;
  // The banner takes 90 points on a tablet and 50 on a phone; the table is inset by that much at
  // both top and bottom.
  const double banner = GetParam() == platform::UserInterfaceIdiom::Pad ? 90 : 50;
  EXPECT_EQ(tab.table->contentInset(), (platform::EdgeInsets{banner, 0, banner, 0}));
  // With the adjustment set to Never the table adds no inset of its own, so the content offset at
  // rest is exactly the negative banner height.
  EXPECT_EQ(tab.table->contentInsetAdjustmentBehavior(), platform::ScrollViewContentInsetAdjustmentBehavior::Never);
  EXPECT_EQ(tab.table->contentOffset().y, -banner) << "at rest at its top, the room above the first row shows";
  // The shared helper's ad container sits in the list's navigation controller's view, and the ad
  // refreshes only while this tab shows: moving to tab 0 stops it.
  EXPECT_EQ(KLHelper::sharedInstance().containerView()->superview(), tab.list->navigationController()->view());
  EXPECT_TRUE(KLHelper::sharedInstance().adView()->isAutomaticallyRefreshingContents());
  ASSERT_TRUE(testsupport::tapTab(*tab.tabs, 0));
  EXPECT_FALSE(KLHelper::sharedInstance().adView()->isAutomaticallyRefreshingContents());
}

TEST(DownloadsListTest, AddedDownloadShowsItsProgressThenLandsInTheFilesTab) {
  LoopbackServer server;
  // Held back a moment, so that the row shows as it starts.
  server.route("/dir/song.mp3", {.generatedBodySize = kBodySize, .delay = 0.3, .bytesPerSecond = kBodySize});
  DownloadsTab tab;
  const auto& permissions = platform::Application::sharedApplication().userNotificationSettingsRequests();
  // No notification permission is asked before the first download.
  EXPECT_TRUE(permissions.empty());

  const auto form = tab.tapAdd();
  ASSERT_TRUE(form);
  downloadstest::type(*form->urlField(), server.url("/dir/song.mp3"));
  downloadstest::pressReturn(*form->urlField());
  EXPECT_EQ(form->nameField()->text(), "song.mp3") << "the name comes from the address";
  ASSERT_TRUE(testsupport::tap(*form->navigationItem()->rightBarButtonItem()));

  // The row is titled with the file name without its extension.
  ASSERT_EQ(tab.rowTitles(), Names{"song"});
  const auto cell = tab.cell(0);
  EXPECT_EQ(cell->iconView()->image(), KLFileType::iconForFileType(KLFileType::fileTypeForExtension("mp3")));
  EXPECT_EQ(cell->timeRemainingLabel()->text(), "00:00:00");
  EXPECT_EQ(cell->speedLabel()->text(), "");
  EXPECT_EQ(cell->statusLabel()->text(), "Downloading...");
  EXPECT_EQ(tab.table->rectForRowAtIndexPath({0, 0}).height(), 75);
  EXPECT_EQ(tab.badge(), "1");
  // Asked once, at the first Save, for alerts, badges and sounds.
  ASSERT_EQ(permissions.size(), 1U);
  EXPECT_EQ(permissions.front(), (platform::UserNotificationSettings{.alert = true, .badge = true, .sound = true}));
  EXPECT_TRUE(KLSettings::sharedInstance().firstFileDownloaded());
  EXPECT_EQ(tab.table->backgroundView() == tab.list->tableBackground(), false) << "no empty state over a row";

  ASSERT_TRUE(runMainLoopUntil([&] { return tab.progress(0) > 0 && tab.progress(0) < 1; }, 10)) << "the bar grows";
  // The total reads 262144 bytes divided by 1024, "256.00 KB"; only the downloaded part before "
  // of " changes as bytes arrive.
  EXPECT_NE(cell->downloadedLabel()->text().find(" of 256.00 KB"), std::string::npos) << cell->downloadedLabel()->text();

  // Once the download ends, the row leaves, the badge clears, the empty-state background returns
  // and the Files tab lists the stored file.
  tab.waitUntilNoneRuns();
  EXPECT_TRUE(tab.rowTitles().empty());
  EXPECT_EQ(tab.badge(), std::nullopt);
  EXPECT_EQ(tab.table->backgroundView(), tab.list->tableBackground());
  EXPECT_TRUE(LoopbackServer::fileHoldsGeneratedBody(tab.pathOf("song.mp3"), kBodySize));
  const auto& listed = KLFilesViewController::sharedInstance()->dirContents();
  EXPECT_NE(std::find(listed.begin(), listed.end(), "song.mp3"), listed.end()) << "the Files tab read its folder";
  EXPECT_TRUE(platform::Application::sharedApplication().scheduledLocalNotifications().empty())
      << "no notice while the app is active";
  ASSERT_TRUE(runMainLoopUntil([] { return downloadstest::pendingRecords().empty(); })) << "the record goes";

  // The same again while the app is in the background: one notice, and no second question.
  server.route("/dir/song.mp3", {.generatedBodySize = kBodySize});
  tab.addThroughTheForm(server.url("/dir/song.mp3"));
  auto& application = platform::Application::sharedApplication();
  // In the background one notice names the finished file, and the permission count stays at one,
  // so it is not asked for again.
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
  // The server stops sending after 64 KiB, so the label settles at "64.00 KB of 1.00 MB"; the
  // strong ETag lets the resume send If-Range.
  server.route("/movie.mp4", {.generatedBodySize = size, .etag = ETag::Strong, .stallAfter = 64 * 1024});
  DownloadsTab tab;
  tab.addThroughTheForm(server.url("/movie.mp4"));
  const auto cell = tab.cell(0);
  ASSERT_TRUE(runMainLoopUntil([&] { return cell->downloadedLabel()->text() == "64.00 KB of 1.00 MB"; }));

  // A running download offers Pause; a paused one offers Resume in the same place.
  EXPECT_EQ(tab.sheetChoices(0), (Names{"Cancel", "Delete", "Pause"}));
  tab.chooseFromSheet(0, "Pause");
  EXPECT_EQ(tab.status(0), "Paused");
  EXPECT_EQ(tab.badge(), "1") << "a paused download still counts";
  ASSERT_TRUE(runMainLoopUntil([&] { return tab.list->downloaders().begin()->second->state() == 1; }));
  // The route no longer stalls, so any request after this point would be served in full; a second
  // request can only come from Resume.
  server.route("/movie.mp4", {.generatedBodySize = size, .etag = ETag::Strong});
  (void)runMainLoopUntil([] { return false; }, 0.3);
  EXPECT_EQ(cell->downloadedLabel()->text(), "64.00 KB of 1.00 MB") << "no bytes while paused";
  EXPECT_EQ(requestsFor(server, "/movie.mp4").size(), 1U);

  EXPECT_EQ(tab.sheetChoices(0), (Names{"Cancel", "Delete", "Resume"}));
  tab.chooseFromSheet(0, "Resume");
  // Resumed, the status label shows a single space.
  EXPECT_EQ(tab.status(0), " ");
  tab.waitUntilNoneRuns();

  const auto requests = requestsFor(server, "/movie.mp4");
  ASSERT_EQ(requests.size(), 2U);
  // The second request asks from byte 65536 on, 64 × 1024, where the stall stopped; If-Range
  // carries the strong ETag, so a changed file would be sent whole.
  EXPECT_EQ(requests[1].header("Range"), "bytes=65536-");
  EXPECT_EQ(requests[1].header("If-Range"), LoopbackServer::strongETag(0));
  EXPECT_TRUE(LoopbackServer::fileHoldsGeneratedBody(tab.pathOf("movie.mp4"), size));
  EXPECT_TRUE(tab.rowTitles().empty());
}

TEST_P(DownloadsIdiomTest, OnATabletTheSheetPointsAtTheRow) {
  platform::Device::currentDevice().setUserInterfaceIdiom(GetParam());
  LoopbackServer server;
  server.route("/a.bin", {.generatedBodySize = kBodySize, .stallAfter = 1024});
  DownloadsTab tab;
  tab.addThroughTheForm(server.url("/a.bin"));
  ASSERT_TRUE(testsupport::tapRow(*tab.table, {0, 0}));
  const auto sheet = tab.alert();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->preferredStyle(), platform::AlertControllerStyle::ActionSheet);
  EXPECT_EQ(sheet->title(), std::nullopt);
  EXPECT_EQ(sheet->message(), std::nullopt);
  const auto popover = sheet->popoverPresentationController();
  // Only the tablet sheet has a popover, anchored on the tapped cell's frame within the list's
  // view; on a phone there is none.
  ASSERT_EQ(popover != nullptr, GetParam() == platform::UserInterfaceIdiom::Pad);
  if (popover) {
    EXPECT_EQ(popover->sourceView(), tab.list->view());
    EXPECT_EQ(popover->sourceRect(), tab.cell(0)->frame());
  }
  EXPECT_TRUE(tab.table->indexPathsForSelectedRows().empty()) << "the tapped row is deselected";
  ASSERT_TRUE(downloadstest::tapAlertButton(*sheet, "Cancel"));
  EXPECT_EQ(tab.status(0), "Downloading...") << "Cancel does nothing";
}

// The suite runs once per idiom, named "Phone" and "Pad" in the test names.
INSTANTIATE_TEST_SUITE_P(Idioms, DownloadsIdiomTest,
                         testing::Values(platform::UserInterfaceIdiom::Phone, platform::UserInterfaceIdiom::Pad),
                         [](const testing::TestParamInfo<platform::UserInterfaceIdiom>& info) {
                           return info.param == platform::UserInterfaceIdiom::Pad ? "Pad" : "Phone";
                         });

TEST(DownloadsListTest, DeletingStopsTheTransferAndRemovesOnlyWhatTheDownloadMade) {
  LoopbackServer server;
  server.route("/movie.mp4", {.generatedBodySize = kBodySize, .stallAfter = 4096});
  server.route("/clip.mp4", {.generatedBodySize = kBodySize, .stallAfter = 4096});
  server.route("/paused.bin", {.generatedBodySize = kBodySize, .etag = ETag::Strong, .stallAfter = 4096});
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
  // Added straight to the list with a name and folder, without the form; Sub already holds a
  // folder named clip.mp4.
  tab.list->addDownloadWithURL(*platform::URL::fromString(server.url("/clip.mp4")), "clip.mp4", tab.pathOf("Sub"));
  ASSERT_EQ(tab.rowTitles(), (Names{"clip", "clip"}));
  EXPECT_EQ(tab.badge(), "2");
  // Both transfers have started writing, one partial file each.
  ASSERT_TRUE(runMainLoopUntil([&] { return partialFileCount() == 2; }));

  // Swiping removes row 1; the sheet then deletes the one left at row 0.
  tab.swipeToDelete(1);
  EXPECT_EQ(tab.rowTitles(), Names{"clip"});
  tab.chooseFromSheet(0, "Delete");
  EXPECT_TRUE(tab.rowTitles().empty());

  // Paused, its partial file waits for a Resume; deleted, nothing waits any more.
  tab.addThroughTheForm(server.url("/paused.bin"));
  ASSERT_TRUE(runMainLoopUntil([&] { return !tab.cell(0)->downloadedLabel()->text().empty(); }));
  tab.chooseFromSheet(0, "Pause");
  ASSERT_TRUE(runMainLoopUntil([&] { return tab.list->downloaders().begin()->second->state() == 1; }));
  EXPECT_EQ(partialFileCount(), 1U);
  tab.chooseFromSheet(0, "Delete");
  EXPECT_TRUE(tab.rowTitles().empty());
  EXPECT_EQ(tab.table->backgroundView(), tab.list->tableBackground());

  // The badge drops only once the engine reports the transfers' ends, so it is waited for rather
  // than read at once.
  ASSERT_TRUE(runMainLoopUntil([&] { return !tab.badge(); })) << "down once the engine reports the ends";
  ASSERT_TRUE(runMainLoopUntil([] { return downloadstest::pendingRecords().empty(); }));
  EXPECT_EQ(partialFileCount(), 0U) << "the partial files go with the transfers";
  // The files there before, including the folder named clip.mp4, are exactly as they were.
  EXPECT_EQ(testsupport::describeTree(tab.downloads), before);
}

// Keeps a serial queue busy from its making until its end, so that what is queued behind it
// waits: a wide window for what a person does meanwhile.
class QueueHold {
 public:
  // Blocks a serial queue with a task that waits on the promise; everything queued behind it waits
  // until release.
  explicit QueueHold(platform::DispatchQueue& queue) {
    // A shared_future makes the captured lambda copyable, which a captured std::future would not.
    queue.async([released = released_.get_future().share()] { released.wait(); });
  }
  QueueHold(const QueueHold&) = delete;
  QueueHold& operator=(const QueueHold&) = delete;
  // Releasing in the destructor frees the queue even when an ASSERT ends the test early.
  ~QueueHold() { release(); }
  void release() {
    // A promise's value can be set only once, and a second set_value throws, hence the flag.
    if (!releasedOnce_) released_.set_value();
    releasedOnce_ = true;
  }

 private:
  std::promise<void> released_;
  bool releasedOnce_ = false;
};

TEST(DownloadsListTest, ADeleteOrResumeWhileAPauseWaitsForItsResumeDataHoldsForTheNextTask) {
  LoopbackServer server;
  constexpr std::uint64_t offset = 4096;
  server.route("/deleted.bin", {.generatedBodySize = kBodySize, .etag = ETag::Strong, .stallAfter = offset});
  server.route("/resumed.bin", {.generatedBodySize = kBodySize, .etag = ETag::Strong, .stallAfter = offset});
  DownloadsTab tab;
  tab.addThroughTheForm(server.url("/deleted.bin"));
  tab.addThroughTheForm(server.url("/resumed.bin"));
  // Both stalled with their first bytes (the second add reloads the rows, so the first
  // row's text waits for a report that a stalled transfer no longer sends).
  ASSERT_TRUE(runMainLoopUntil([&] {
    const auto& running = tab.list->downloaders();
    return running.size() == 2 && std::all_of(running.begin(), running.end(), [](const auto& entry) {
             return entry.second->progress() == static_cast<double>(offset) / kBodySize;
           });
  }));
  // The resumed download, once restarted, is served in full.
  server.route("/resumed.bin", {.generatedBodySize = kBodySize, .etag = ETag::Strong});

  // While the foreground session's delegate queue is held, the pauses' resume data cannot arrive,
  // so delete and resume are both chosen while both pauses still wait.
  QueueHold hold(tab.list->manager()->foregroundSession()->delegateQueue());
  tab.chooseFromSheet(0, "Pause");
  tab.chooseFromSheet(1, "Pause");
  // Deleting row 0 moves resumed.bin to row 0, which is still pausing and so offers Resume.
  tab.chooseFromSheet(0, "Delete");
  EXPECT_EQ(tab.sheetChoices(0), (Names{"Cancel", "Delete", "Resume"})) << "the other is still pausing";
  tab.chooseFromSheet(0, "Resume");
  hold.release();

  // The deleted download's end is counted first, bringing the badge from 2 to 1, before the
  // resumed one completes.
  ASSERT_TRUE(runMainLoopUntil([&] { return tab.badge() == std::optional<std::string>("1"); }))
      << "the deleted download's end is counted, badge " << tab.badge().value_or("none");
  tab.waitUntilNoneRuns();
  EXPECT_TRUE(tab.rowTitles().empty()) << "the resumed download completed";
  EXPECT_EQ(tab.badge(), std::nullopt);
  EXPECT_TRUE(tab.list->manager()->delegate()->downloads().empty()) << "no task left for the deleted one";
  EXPECT_TRUE(LoopbackServer::fileHoldsGeneratedBody(tab.pathOf("resumed.bin"), kBodySize));
  // The resumed download asks from byte 4096 on, where its pause left it.
  EXPECT_EQ(requestsFor(server, "/resumed.bin").back().header("Range"), "bytes=" + std::to_string(offset) + "-");
  // The deleted download was never asked for again, and left neither a file nor a partial file.
  EXPECT_EQ(requestsFor(server, "/deleted.bin").size(), 1U);
  EXPECT_FALSE(fs::exists(tab.pathOf("deleted.bin")));
  EXPECT_EQ(partialFileCount(), 0U);
}

TEST(DownloadsListTest, ErrorAnswersFailKeepTheEarlierFileAndAPullRetriesThemAlone) {
  LoopbackServer server;
  // Error replies with bodies of their own, a 5000-byte one and a small page, that must never be
  // stored as the report.
  server.route("/404/report.pdf", {.status = 404, .body = std::string(5000, 'x')});
  server.route("/500/report.pdf", {.status = 500, .body = "<html>server error</html>"});
  server.route("/running.bin", {.generatedBodySize = kBodySize, .stallAfter = 1024});
  server.route("/paused.bin", {.generatedBodySize = kBodySize, .etag = ETag::Strong, .stallAfter = 1024});
  DownloadsTab tab;
  testsupport::writeTextFile(tab.pathOf("report.pdf"), "the report from before");
  testsupport::writeTextFile(tab.pathOf("Sub/report.pdf"), "the other report from before");
  const Tree before = testsupport::describeTree(tab.downloads);
  tab.addThroughTheForm(server.url("/running.bin"));
  tab.addThroughTheForm(server.url("/paused.bin"));
  // Waits for bytes in the second row before pausing it, so the pause has a transfer to stop.
  ASSERT_TRUE(runMainLoopUntil([&] { return !tab.cell(1)->downloadedLabel()->text().empty(); }));
  tab.chooseFromSheet(1, "Pause");
  tab.addThroughTheForm(server.url("/404/report.pdf"));
  // No name is given, so the name comes from the address, into Sub beside the earlier report
  // there.
  tab.list->addDownloadWithURL(*platform::URL::fromString(server.url("/500/report.pdf")), std::nullopt, tab.pathOf("Sub"));

  // The two error replies leave the running downloaders, so two remain: the running one and the
  // paused one.
  ASSERT_TRUE(runMainLoopUntil([&] { return tab.list->downloaders().size() == 2; })) << "the errors end";
  EXPECT_EQ(tab.rowTitles(), (Names{"running", "paused", "report", "report"}));
  EXPECT_EQ((Names{tab.status(0), tab.status(1), tab.status(2), tab.status(3)}),
            (Names{"Downloading...", "Paused", "Failed", "Failed"}));
  EXPECT_EQ(tab.badge(), "2");
  // A failed row offers only Cancel and Clear.
  EXPECT_EQ(tab.sheetChoices(2), (Names{"Cancel", "Clear"}));
  EXPECT_EQ(testsupport::describeTree(tab.downloads), before) << "an error page never takes a file's place";
  // All four records stay, the failed ones included, so a pull can retry them.
  EXPECT_EQ(downloadstest::pendingRecords().size(), 4U);

  server.route("/404/report.pdf", {.generatedBodySize = kBodySize});
  server.route("/500/report.pdf", {.generatedBodySize = 2 * kBodySize});
  tab.pullToRefresh();
  // The two retried downloads count again, beside the running and the paused one: 4.
  EXPECT_EQ(tab.badge(), "4");
  // Waits until the retried rows complete and leave, up to 30 s.
  ASSERT_TRUE(runMainLoopUntil([&] { return tab.list->downloads().count() == 2; }, 30));
  EXPECT_EQ(tab.rowTitles(), (Names{"running", "paused"}));
  EXPECT_EQ((Names{tab.status(0), tab.status(1)}), (Names{"Downloading...", "Paused"}));
  EXPECT_TRUE(LoopbackServer::fileHoldsGeneratedBody(tab.pathOf("report.pdf"), kBodySize));
  EXPECT_TRUE(LoopbackServer::fileHoldsGeneratedBody(tab.pathOf("Sub/report.pdf"), 2 * kBodySize));
  for (const char* retried : {"/404/report.pdf", "/500/report.pdf"}) {
    const auto requests = requestsFor(server, retried);
    ASSERT_GE(requests.size(), 2U) << retried;
    // A retry starts again from byte 0, with no Range header.
    EXPECT_FALSE(requests.back().header("Range")) << retried << " starts again from byte 0";
  }
  // A pull leaves the running and the paused downloads alone: one request each.
  EXPECT_EQ(requestsFor(server, "/running.bin").size(), 1U) << "left alone";
  EXPECT_EQ(requestsFor(server, "/paused.bin").size(), 1U) << "left alone";
}

TEST(DownloadsListTest, BodiesWithoutALengthCompleteShowingNoRemainingTime) {
  LoopbackServer server;
  // Chunked and close-delimited replies carry no Content-Length; the rate keeps the chunked one
  // running long enough to be seen.
  server.route("/chunked.bin", {.generatedBodySize = kBodySize, .framing = Framing::Chunked, .bytesPerSecond = kBodySize});
  server.route("/closed.bin", {.generatedBodySize = kBodySize, .framing = Framing::CloseDelimited});
  server.route("/empty.bin", {.body = ""});
  DownloadsTab tab;
  for (const char* path : {"/chunked.bin", "/closed.bin", "/empty.bin"}) tab.addThroughTheForm(server.url(path));
  // Waits for the chunked row's time label to show dashes; no time remaining can be told without a
  // length.
  ASSERT_TRUE(runMainLoopUntil([&] {
    const auto cell = tab.cell(0);
    return cell && cell->titleLabel()->text() == "chunked" && cell->timeRemainingLabel()->text() == "--:--:--";
  })) << "no time can be told without a length";
  EXPECT_EQ(tab.progress(0), 0) << "nor a share of it";

  tab.waitUntilNoneRuns();
  EXPECT_TRUE(tab.rowTitles().empty());
  EXPECT_TRUE(LoopbackServer::fileHoldsGeneratedBody(tab.pathOf("chunked.bin"), kBodySize));
  EXPECT_TRUE(LoopbackServer::fileHoldsGeneratedBody(tab.pathOf("closed.bin"), kBodySize));
  // An empty reply still lands, as an empty file.
  EXPECT_EQ(testsupport::readTextFile(tab.pathOf("empty.bin")), "");
}

TEST(DownloadsListTest, SizesSpeedsAndTimesReadAsARowShowsThem) {
  using List = KLDownloadsViewController;
  const double infinity = std::numeric_limits<double>::infinity();
  const double notANumber = std::numeric_limits<double>::quiet_NaN();
  const struct {
    std::optional<std::string> shown;
    const char* expected;
  } cases[] = {
      {List::formatBytes(1022), "1022 bytes"},
      {List::formatBytes(1023), "1.00 KB"},
      {List::formatBytes(1536), "1.50 KB"},
      {List::formatBytes(1048576), "1.00 MB"},
      {List::formatBytes(std::int64_t{5} << 30), "5.00 GB"},
      {List::speedText(2048.9), "2.00 KB/s"},
      {List::timeRemainingText(3725, true), "01:02:05"},
      {List::timeRemainingText(0, true), "00:00:00"},
      {List::timeRemainingText(359999, true), "99:59:59"},
      {List::timeRemainingText(360000, true), "--:--:--"},
      {List::timeRemainingText(infinity, true), "--:--:--"},
      {List::timeRemainingText(notANumber, true), "--:--:--"},
      {List::timeRemainingText(10, false), "--:--:--"},
  };
  for (std::size_t row = 0; row < std::size(cases); ++row) {
    EXPECT_EQ(cases[row].shown, cases[row].expected) << "row " << row;
  }
  // A negative time and a NaN speed give no text at all, so the caller keeps the label's earlier
  // text.
  EXPECT_EQ(List::timeRemainingText(-1, true), std::nullopt) << "leaves the label as it is";
  EXPECT_EQ(List::speedText(notANumber), std::nullopt);
}

TEST(DownloadsListTest, BadgeCountsTheTransfersUnderWay) {
  LoopbackServer server;
  // At twice kBodySize per second each body takes about half a second, long enough for the badge
  // to read 2 right after both adds.
  server.route("/a.bin", {.generatedBodySize = kBodySize, .bytesPerSecond = 2 * kBodySize});
  server.route("/b.bin", {.generatedBodySize = kBodySize, .bytesPerSecond = 2 * kBodySize});
  DownloadsTab tab;
  EXPECT_EQ(tab.badge(), std::nullopt);
  tab.addThroughTheForm(server.url("/a.bin"));
  tab.addThroughTheForm(server.url("/b.bin"));
  EXPECT_EQ(tab.badge(), "2");
  tab.waitUntilNoneRuns();
  EXPECT_EQ(tab.badge(), std::nullopt);
  EXPECT_TRUE(tab.rowTitles().empty());
}

TEST(DownloadsListTest, ACellShowsOnlyItsOwnRowAndALongPressDoesNothing) {
  platform::clock::useVirtualTime(platform::Date{1'500'000'000});
  LoopbackServer server;
  // More rows than fit on screen, so scrolling hands cells out again.
  constexpr std::size_t rows = 12;
  for (std::size_t index = 0; index < rows; ++index) {
    server.route("/" + std::to_string(index) + ".bin", {.generatedBodySize = kBodySize, .etag = ETag::Strong,
                                                         .stallAfter = 1024});
  }
  DownloadsTab tab;
  for (std::size_t index = 0; index < rows; ++index) {
    // Added without a name, so each row is titled with its number, "0" to "11".
    tab.list->addDownloadWithURL(*platform::URL::fromString(server.url("/" + std::to_string(index) + ".bin")),
                                 std::nullopt, std::nullopt);
  }
  ASSERT_TRUE(runMainLoopUntil([&] { return !tab.cell(0)->downloadedLabel()->text().empty(); }));
  tab.chooseFromSheet(0, "Pause");
  ASSERT_EQ(tab.status(0), "Paused");
  const auto pausedCell = tab.cell(0);
  ASSERT_LT(tab.table->visibleCells().size(), rows) << "some rows out of view";

  // Scrolled to the end, the cell of row 0 comes back for another row.
  tab.table->setContentOffset({0, tab.table->contentSize().height - tab.table->bounds().height()});
  tab.table->layoutIfNeeded();
  const auto reused = tab.table->indexPathForCell(*pausedCell);
  ASSERT_TRUE(reused) << "the cell was handed out again";
  // The reused cell shows its new row's number and status, with no sizes or speed left from the
  // paused row.
  EXPECT_EQ(pausedCell->titleLabel()->text(), std::to_string(reused->row));
  EXPECT_EQ(pausedCell->statusLabel()->text(), "Downloading...");
  EXPECT_EQ(pausedCell->downloadedLabel()->text(), "") << "no sizes of its former row";
  EXPECT_EQ(pausedCell->speedLabel()->text(), "");

  // Back to the top, the rest position is the negative top inset.
  tab.table->setContentOffset({0, -tab.table->contentInset().top});
  tab.table->layoutIfNeeded();
  EXPECT_EQ(tab.status(0), "Paused") << "the paused row shows so again";

  // A finger held on the row for half a second.
  const auto held = tab.cell(1);
  const platform::Point point = testsupport::middleInWindow(*held);
  ASSERT_TRUE(testsupport::touchReaches(*held, point));
  held->window()->sendTouch(platform::TouchPhase::Began, point);
  platform::clock::advance(0.5);
  testsupport::drainMainLoop();
  held->window()->sendTouch(platform::TouchPhase::Ended, point);
  testsupport::drainMainLoop();
  EXPECT_EQ(tab.tabs->presentedViewController(), nullptr) << "a long press opens nothing";
}

// Four pending records, each naming a folder that does not stay inside the downloads folder: one
// climbs out, one goes through a link outward, one does not exist, and one is a link even though
// it points inside.
TEST(DownloadsListTest, ARecordWhoseFolderIsNotInsideTheDownloadsFolderIsNeverStarted) {
  LoopbackServer server;
  server.route("/x.bin", {.generatedBodySize = 1024});
  const std::string downloads = KLHelper::downloadsDirectory();
  const std::string outside = platform::apphome::documentsDirectory() + "/Outside";
  fs::create_directories(outside);
  fs::create_directory_symlink(outside, downloads + "/Link");
  fs::create_directories(downloads + "/Sub");
  fs::create_directory_symlink(downloads + "/Sub", downloads + "/Inner");
  storePendingRecord(server.url("/x.bin"), "../Outside/x.bin");
  storePendingRecord(server.url("/x.bin"), "/Link/x.bin");
  storePendingRecord(server.url("/x.bin"), "/Gone/x.bin");
  storePendingRecord(server.url("/x.bin"), "/Inner/x.bin");  // a link, though to a folder inside

  DownloadsTab tab;
  // All four show as Failed at launch and are not counted on the badge.
  EXPECT_EQ(tab.rowTitles(), (Names{"x", "x", "x", "x"}));
  EXPECT_EQ((Names{tab.status(0), tab.status(1), tab.status(2), tab.status(3)}),
            (Names{"Failed", "Failed", "Failed", "Failed"}));
  EXPECT_EQ(tab.badge(), std::nullopt);
  // No request was made, and nothing was written in either folder.
  EXPECT_TRUE(server.receivedRequests().empty()) << "nothing fetched that cannot be stored";
  EXPECT_TRUE(fs::is_empty(outside));
  EXPECT_TRUE(fs::is_empty(downloads + "/Sub"));
}

// A person who keeps their downloads on another disk links the downloads folder there.
TEST(DownloadsListTest, ADownloadsFolderThatIsALinkStoresWhereItLeads) {
  // The downloads folder itself is a link to the "disk" folder; downloads land there through the
  // link.
  LoopbackServer server;
  server.route("/x.bin", {.body = "x"});
  const std::string downloads = KLHelper::downloadsDirectory();
  const std::string disk = platform::apphome::homeDirectory() + "/Disk";
  fs::create_directories(disk + "/Sub");
  fs::remove_all(downloads);
  fs::create_directory_symlink(disk, downloads);

  DownloadsTab tab;
  tab.addThroughTheForm(server.url("/x.bin"));
  tab.list->addDownloadWithURL(*platform::URL::fromString(server.url("/x.bin")), "y.bin", tab.pathOf("Sub"));
  tab.waitUntilNoneRuns();
  EXPECT_TRUE(tab.rowTitles().empty()) << "both completed";
  EXPECT_EQ(testsupport::describeTree(disk),
            (Tree{{"Sub", "folder 0755"}, {"Sub/y.bin", "file 0644 x"}, {"x.bin", "file 0644 x"}}));
  // Each address was fetched exactly once, once for x.bin and once for y.bin.
  EXPECT_EQ(server.receivedRequests().size(), 2U) << "each fetched once";
}

TEST(DownloadsListTest, APullBeforeARecordsDeletionLandsNeitherShowsNorStartsItAgain) {
  LoopbackServer server;
  server.route("/done.bin", {.generatedBodySize = 1024, .delay = 0.3});
  server.route("/deleted.bin", {.generatedBodySize = kBodySize, .stallAfter = 1024});
  DownloadsTab tab;
  tab.addThroughTheForm(server.url("/deleted.bin"));
  tab.addThroughTheForm(server.url("/done.bin"));
  // While the test writes, the record deletions on the global queue wait.
  const auto store = platform::ObjectStore::defaultStore();
  // Holds a write open on the store, so the deletions the list queues wait behind it.
  ASSERT_TRUE(store->beginWrite());
  ASSERT_TRUE(runMainLoopUntil([&] { return tab.list->downloads().count() == 1; })) << "done.bin completes";
  // Deleting the stalled download while done.bin's record deletion is also waiting.
  tab.chooseFromSheet(0, "Delete");
  ASSERT_TRUE(runMainLoopUntil([&] { return tab.list->downloaders().empty(); }));
  const std::size_t requests = server.receivedRequests().size();

  // A pull while both deletions wait: the records are still in the store, but neither shows nor
  // starts again.
  tab.pullToRefresh();
  EXPECT_EQ(downloadstest::pendingRecords().size(), 2U) << "both deletions are still on their way";
  EXPECT_TRUE(tab.rowTitles().empty());
  EXPECT_EQ(tab.badge(), std::nullopt);

  // Gives up the test's write, letting the queued deletions go through.
  store->cancelWrite();
  ASSERT_TRUE(runMainLoopUntil([] { return downloadstest::pendingRecords().empty(); }));
  tab.pullToRefresh();
  EXPECT_TRUE(tab.rowTitles().empty());
  (void)runMainLoopUntil([] { return false; }, 0.3);
  // Waits a fixed 0.3 s and checks that no request followed the second pull.
  EXPECT_EQ(server.receivedRequests().size(), requests) << "nothing started again";
  EXPECT_TRUE(LoopbackServer::fileHoldsGeneratedBody(tab.pathOf("done.bin"), 1024));
}

// A launch of the app that starts a download of big.bin and runs until it is killed.
VEXMO_CHILD_STEP(ListDownloadUntilKilled) {
  // Runs in a separate process that startChildStep starts; the address comes from the environment.
  DownloadsTab tab;
  tab.list->addDownloadWithURL(*platform::URL::fromString(std::getenv("VEXMO_TEST_DOWNLOAD_URL")), "big.bin",
                               std::nullopt);
  if (!runMainLoopUntil(
          [&] {
            const auto cell = tab.cell(0);
            return cell && !cell->downloadedLabel()->text().empty();
          },
          30)) {
    return 1;
  }
  // Printed once the first bytes show, the cue the parent waits for before the kill.
  std::printf("downloading\n");
  std::fflush(stdout);
  (void)runMainLoopUntil([] { return false; }, 60);
  // Returns 1 both when no bytes show within 30 s and when no kill comes within 60 s; the parent
  // expects -1 after its kill, not this 1.
  return 1;
}

TEST(DownloadsRestartTest, AKilledDownloadStartsAgainFromTheBeginningAtTheNextLaunch) {
  LoopbackServer server;
  constexpr std::size_t size = 8 * 1024 * 1024;
  // 8 MiB at 1 MiB per second takes about 8 s, so the kill lands in the middle of the transfer.
  server.route("/big.bin", {.generatedBodySize = size, .etag = ETag::Strong, .bytesPerSecond = 1024 * 1024});
  const std::string downloads = KLHelper::downloadsDirectory();
  testsupport::writeTextFile(downloads + "/big.bin", "the big.bin from before");
  testsupport::keepConfigurationServiceOnLoopback();

  const auto killed =
      testsupport::startChildStep("ListDownloadUntilKilled", {"VEXMO_TEST_DOWNLOAD_URL=" + server.url("/big.bin")});
  ASSERT_TRUE(killed->readUntil("downloading", 30)) << killed->output();
  killed->sendSignal(SIGKILL);
  EXPECT_EQ(killed->wait(), -1);
  // After the kill, the earlier big.bin is untouched, and no half file sits beside it.
  EXPECT_EQ(testsupport::describeTree(downloads), (Tree{{"big.bin", "file 0644 the big.bin from before"}}))
      << "no half file in the folder";

  // Served fast this time, four times the size per second, so the relaunch completes quickly.
  server.route("/big.bin", {.generatedBodySize = size, .etag = ETag::Strong, .bytesPerSecond = 4 * size});
  DownloadsTab tab;
  // The relaunch picks the record up and counts it from the start.
  EXPECT_EQ(tab.badge(), "1") << "counted from the launch on";
  EXPECT_EQ(tab.rowTitles(), Names{"big"});
  EXPECT_EQ(tab.status(0), "Downloading...");
  EXPECT_EQ(testsupport::readTextFile(downloads + "/big.bin"), "the big.bin from before") << "until it completes";
  tab.waitUntilNoneRuns();

  const auto requests = requestsFor(server, "/big.bin");
  ASSERT_EQ(requests.size(), 2U);
  // The second request has no Range header, so the relaunched download starts at byte 0.
  EXPECT_FALSE(requests[1].header("Range")) << "from the beginning";
  EXPECT_TRUE(tab.rowTitles().empty());
  EXPECT_TRUE(LoopbackServer::fileHoldsGeneratedBody(downloads + "/big.bin", size));
}

// A folder on another file system than the app's home, with room for a few downloads,
// removed with everything in it at the end; none when the machine offers none.
class FolderOnAnotherFileSystem {
 public:
  // Tries the candidates in order and keeps the first that sits on another device than the app's
  // home, has 64 MiB free and lets a temporary folder be made in it; path_ stays empty when none
  // fits.
  FolderOnAnotherFileSystem() {
    struct stat home {};
    if (::stat(platform::apphome::homeDirectory().c_str(), &home) != 0) return;
    for (const std::string& candidate :
         std::vector<std::string>{"/dev/shm", "/run/user/" + std::to_string(::getuid()), "/var/tmp", "/tmp"}) {
      struct stat status {};
      struct statvfs room {};
      if (::stat(candidate.c_str(), &status) != 0 || status.st_dev == home.st_dev ||
          ::statvfs(candidate.c_str(), &room) != 0 || room.f_bavail * room.f_frsize < kRoomNeeded) {
        continue;
      }
      std::string folder = candidate + "/vexmo-test-XXXXXX";
      // mkdtemp replaces the XXXXXX in place, so the string's own buffer is passed.
      if (!::mkdtemp(folder.data())) continue;
      path_ = folder;
      return;
    }
  }
  FolderOnAnotherFileSystem(const FolderOnAnotherFileSystem&) = delete;
  FolderOnAnotherFileSystem& operator=(const FolderOnAnotherFileSystem&) = delete;
  ~FolderOnAnotherFileSystem() {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing when removal fails.
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }

  // Empty when there is none.
  [[nodiscard]] const std::string& path() const { return path_; }

 private:
  static constexpr std::uint64_t kRoomNeeded = 64 * 1024 * 1024;
  std::string path_;
};

// Tells when the first entry since its making appears in a folder.
class FolderWatch {
 public:
  // IN_CREATE and IN_MOVED_TO catch files made in the folder and files renamed into it; IN_CLOEXEC
  // keeps the descriptor out of child processes.
  explicit FolderWatch(const std::string& folder) : descriptor_(::inotify_init1(IN_CLOEXEC)) {
    // Stays false when either call fails, and waitForEntry then answers false without polling.
    watching_ = descriptor_ >= 0 && ::inotify_add_watch(descriptor_, folder.c_str(), IN_CREATE | IN_MOVED_TO) >= 0;
  }
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;
  ~FolderWatch() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }

  // Whether an entry appeared within `milliseconds` of real time.
  [[nodiscard]] bool waitForEntry(int milliseconds) const {
    // The events are never read, so after the first one the descriptor stays readable; this only
    // tells that something appeared since the watch was made.
    pollfd entry{descriptor_, POLLIN, 0};
    return watching_ && ::poll(&entry, 1, milliseconds) > 0;
  }

 private:
  int descriptor_;
  bool watching_ = false;
};

// The downloads folder on another disk, linked there: a store copies the file over. A kill
// at the first sign of the store leaves what the copy made, which the next launch removes.
TEST(DownloadsRestartTest, AStoreOntoAnotherFileSystemThatAKillInterruptsLeavesNothingAfterTheNextLaunch) {
  const FolderOnAnotherFileSystem other;
  if (other.path().empty()) {
    GTEST_SKIP() << "no folder with room on another file system than " << platform::apphome::homeDirectory();
  }
  LoopbackServer server;
  // 16 MiB with no rate limit, large enough that the store onto the other disk is still under way
  // when the kill lands.
  constexpr std::size_t size = 16 * 1024 * 1024;
  server.route("/big.bin", {.generatedBodySize = size, .etag = ETag::Strong});
  const std::string disk = other.path() + "/Downloads";
  fs::create_directories(disk);
  const std::string downloads = KLHelper::downloadsDirectory();
  fs::remove_all(downloads);
  // The downloads folder becomes a link to the folder on the other file system.
  fs::create_directory_symlink(disk, downloads);
  testsupport::keepConfigurationServiceOnLoopback();

  // Made before the child starts, so the first entry the store makes is not missed.
  const FolderWatch watch(disk);
  const auto killed =
      testsupport::startChildStep("ListDownloadUntilKilled", {"VEXMO_TEST_DOWNLOAD_URL=" + server.url("/big.bin")});
  // Waits up to 30 s of real time for the first entry in the linked folder, the first sign of the
  // store, and kills at once.
  ASSERT_TRUE(watch.waitForEntry(30000)) << "nothing was stored: " << killed->output();
  killed->sendSignal(SIGKILL);
  EXPECT_EQ(killed->wait(), -1);
  // Where a disk cannot make a nameless copy, the copy has its name while it fills: one left
  // by a kill, and one that a live process is still making, beside another pending download.
  server.route("/small.bin", {.body = "small"});
  fs::create_directories(disk + "/Sub");
  storePendingRecord(server.url("/small.bin"), "/Sub/small.bin");
  // Two names of the ".<uuid>.replacing" form: one left as a kill would leave it, and one kept
  // open below.
  const std::string abandoned = "." + platform::UUID().UUIDString() + ".replacing";
  const std::string inUse = "." + platform::UUID().UUIDString() + ".replacing";
  testsupport::writeTextFile(disk + "/Sub/" + abandoned, "half");
  testsupport::writeTextFile(disk + "/Sub/" + inUse, "half");
  const int held = ::open((disk + "/Sub/" + inUse).c_str(), O_RDONLY | O_CLOEXEC);
  // A nonblocking exclusive lock held, as a live process making the copy would hold it; the
  // relaunch removes the abandoned copy and keeps this one.
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

  DownloadsTab tab;
  tab.waitUntilNoneRuns();
  // Lists every entry, the dot-named ones included, sorted for comparison.
  const auto namesIn = [](const std::string& folder) {
    Names names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  };
  EXPECT_EQ(namesIn(disk), (Names{"Sub", "big.bin"}));
  EXPECT_EQ(namesIn(disk + "/Sub"), (Names{inUse, "small.bin"}));
  // The interrupted big.bin was stored whole at the relaunch, and small.bin landed in Sub.
  EXPECT_TRUE(LoopbackServer::fileHoldsGeneratedBody(disk + "/big.bin", size));
  Names shown = KLFilesViewController::sharedInstance()->dirContents();
  std::sort(shown.begin(), shown.end());
  // The Files tab lists only Sub and big.bin, with nothing left by the interrupted copy.
  EXPECT_EQ(shown, (Names{"Sub", "big.bin"}));
  ::close(held);
}

}  // namespace
