/*
 * Runs BZBlobDownloadManager against a loopback HTTP server, with files going to a Downloads
 * folder under the documents directory. Most tests give each download a RecordingClient as
 * delegate, which logs every progress and end report per download, and then run the main loop
 * until one end arrives. Pauses and moves between the foreground and background sessions are
 * checked through the task each download holds and through the manager delegate's table of task
 * identifiers. Failures are checked by error domain, code and info, and by the folder and the
 * temporary directory being left without new files. Two child-process steps check what a killed
 * download leaves behind and that a new process then stores the file.
 */
#include "downloads/BZBlobDownloadManager.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "platform/base/Log.h"
#include "platform/net/URLError.h"
#include "platform/net/URLSession.h"
#include "platform/net/URLSessionDownloadTask.h"
#include "platform/runtime/DispatchQueue.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/RunLoop.h"
#include "platform/storage/AppHome.h"
#include "platform/storage/FileManager.h"
#include "platform/ui/Application.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/MainLoop.h"
#include "tests/support/fixtures/FileTree.h"

namespace {

using platform::Error;
using platform::URL;
using testsupport::LoopbackServer;
using testsupport::runMainLoopUntil;
using ETag = LoopbackServer::ETag;
using Framing = LoopbackServer::Framing;
using Tree = std::map<std::string, std::string>;

// One progress report: the fraction, the bytes written and expected, and whether it came on the
// main thread.
struct Progress {
  double progress = 0;
  std::int64_t written = 0;
  std::int64_t expected = 0;
  bool onMainThread = false;
};

// One end report: an error on failure or a location on success, and the thread it came on.
struct End {
  std::optional<Error> error;
  std::optional<URL> location;
  bool onMainThread = false;
};

// The downloads list's part: what each download reported, by download. Keeps every download
// it heard from, so that no later one takes its address.
class RecordingClient : public BZBlobDownloadDelegate {
 public:
  void didProgress(const std::shared_ptr<BZBlobDownload>& download, double progress, double, double,
                   std::int64_t written, std::int64_t expected) override {
    heard_.insert(download);
    // The thread is recorded so that tests can check the reports come on the main thread.
    progress_[download.get()].push_back({progress, written, expected, platform::RunLoop::isMainThread()});
  }
  void didFinishWithError(const std::shared_ptr<BZBlobDownload>& download, const std::optional<Error>& error,
                          const std::optional<URL>& location) override {
    heard_.insert(download);
    ends_[download.get()].push_back({error, location, platform::RunLoop::isMainThread()});
  }

  // operator[] adds an empty list for a download that was never heard from, so these return an
  // empty list instead of failing.
  [[nodiscard]] std::vector<Progress> progress(const BZBlobDownload& download) { return progress_[&download]; }
  [[nodiscard]] std::vector<End> ends(const BZBlobDownload& download) { return ends_[&download]; }
  [[nodiscard]] std::int64_t written(const BZBlobDownload& download) {
    const auto& reports = progress_[&download];
    // -1 stands for no report yet, so a wait for a byte count is never met before the first
    // report.
    return reports.empty() ? -1 : reports.back().written;
  }

 private:
  std::set<std::shared_ptr<BZBlobDownload>> heard_;
  // The maps are keyed by raw address so lookups can take a plain reference. heard_ keeps those
  // addresses from being reused.
  std::map<const BZBlobDownload*, std::vector<Progress>> progress_;
  std::map<const BZBlobDownload*, std::vector<End>> ends_;
};

std::string downloadsFolder() { return platform::apphome::documentsDirectory() + "/Downloads"; }

std::size_t partialFileCount() {
  // Counts the "download-*.partial" files in the temporary directory. A download that ended or
  // failed should leave none.
  const auto names = platform::files::contentsOfDirectoryAtPath(platform::apphome::temporaryDirectory());
  return static_cast<std::size_t>(std::count_if(names->begin(), names->end(), [](const std::string& name) {
    return name.starts_with("download-") && name.ends_with(".partial");
  }));
}

// Runs everything already queued on a session's delegate queue.
void flush(const platform::URLSession& session) {
  // The empty block does no work: submitting it with sync only waits until the blocks queued
  // before it have run.
  session.delegateQueue().sync([] {});
}

class BZBlobDownloadManagerTest : public testing::Test {
 protected:
  // The folder is created up front, since every download is given it as its destination.
  void SetUp() override { std::filesystem::create_directories(folder_); }

  // As the downloads list starts one: closures that do nothing, then itself as delegate.
  std::shared_ptr<BZBlobDownload> start(const std::string& path, std::optional<std::string> name) {
    // Both closures are null, so only the delegate hears reports. It is set after the call
    // returns, and the reports are recorded on the main thread.
    auto download = manager_->downloadFileAtURL(URL::fromString(server_.url(path)), URL::fileURLWithPath(folder_),
                                                std::move(name), nullptr, nullptr);
    download->setDelegate(client_);
    return download;
  }

  End waitForEnd(const BZBlobDownload& download) {
    // Waits up to 30 for an end. A second end for the same download fails the size check.
    EXPECT_TRUE(runMainLoopUntil([&] { return !client_->ends(download).empty(); }, 30)) << "the download never ended";
    const auto ends = client_->ends(download);
    EXPECT_EQ(ends.size(), 1U);
    return ends.empty() ? End{} : ends.front();
  }

  void waitForWritten(const BZBlobDownload& download, std::int64_t written) {
    // Exact equality works because the stalling routes stop at the offset, so the last report
    // stays there.
    ASSERT_TRUE(runMainLoopUntil([&] { return client_->written(download) == written; }))
        << "the download never reached " << written << " bytes";
  }

  // Pauses the download and waits for its new, suspended task.
  void pause(const std::shared_ptr<BZBlobDownload>& download) {
    // Suspending replaces the download's task with a new, suspended one. The test waits for that
    // swap, then drains both session queues and the main loop so the old task's late callbacks
    // have run before the state is checked.
    const auto oldTask = download->downloadTask();
    manager_->suspendDownload(download);
    ASSERT_TRUE(runMainLoopUntil([&] { return download->downloadTask() != oldTask; }));
    flush(*manager_->foregroundSession());
    flush(*manager_->backgroundSession());
    testsupport::drainMainLoop();
    EXPECT_EQ(download->state(), 1) << "paused";
  }

  LoopbackServer server_;
  const std::string folder_ = downloadsFolder();
  std::shared_ptr<BZBlobDownloadManager> manager_ = BZBlobDownloadManager::make();
  std::shared_ptr<RecordingClient> client_ = std::make_shared<RecordingClient>();
};

TEST_F(BZBlobDownloadManagerTest, SessionsAreMadeAsTheEngineNeedsThem) {
  const auto& foreground = *manager_->foregroundSession();
  const auto& background = *manager_->backgroundSession();
  // Only the background session has an identifier. Both allow 40 connections per host, and each
  // has its own delegate queue.
  EXPECT_FALSE(foreground.configuration().identifier());
  EXPECT_EQ(background.configuration().identifier(), "bzblobdownloadmanager_downloads_background");
  EXPECT_EQ(foreground.configuration().HTTPMaximumConnectionsPerHost(), 40);
  EXPECT_EQ(background.configuration().HTTPMaximumConnectionsPerHost(), 40);
  EXPECT_EQ(foreground.sessionDescription(), "BZBlobDownloadManger Foreground session");
  EXPECT_EQ(background.sessionDescription(), "BZBlobDownloadManger Background session");
  EXPECT_NE(&foreground.delegateQueue(), &background.delegateQueue());
  // New tasks start in the foreground session.
  EXPECT_EQ(manager_->activeSession(), manager_->foregroundSession());
  EXPECT_TRUE(manager_->startImmediatly());

  server_.route("/file", {.body = "body"});
  // With immediate start off, the new task is made but not started, leaving state 1 as for a pause
  // until resumeDownload.
  manager_->setStartImmediatly(false);
  const auto download = start("/file", "file.txt");
  EXPECT_EQ(download->state(), 1) << "left suspended";
  manager_->resumeDownload(download);
  EXPECT_FALSE(waitForEnd(*download).error);
  EXPECT_EQ(testsupport::readTextFile(folder_ + "/file.txt"), "body");
}

TEST_F(BZBlobDownloadManagerTest, TheFileIsStoredAfterTheLastProgressOnTheMainQueue) {
  // One byte over 3 MiB, so the body spans many reports and does not end on a round size.
  constexpr std::size_t size = 3 * 1024 * 1024 + 1;
  // With a Content-Length the last fraction is 1.0. Chunked and close-delimited bodies have no
  // known length, so the fraction is -1 while written still counts the bytes.
  const struct {
    const char* name;
    LoopbackServer::Reply reply;
    double lastProgress;
  } cases[] = {
      {"sized", {.generatedBodySize = size}, 1.0},
      {"chunked", {.generatedBodySize = size, .framing = Framing::Chunked}, -1.0},
      {"close-delimited", {.generatedBodySize = size, .framing = Framing::CloseDelimited}, -1.0},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    server_.route("/file", testCase.reply);
    const auto download = start("/file", std::string(testCase.name) + ".bin");
    const End end = waitForEnd(*download);
    EXPECT_FALSE(end.error);
    // The end comes on the main thread, after the file is in the folder and after the last
    // progress report.
    EXPECT_TRUE(end.onMainThread);
    const std::string stored = folder_ + "/" + testCase.name + ".bin";
    EXPECT_EQ(end.location, URL::fileURLWithPath(stored));
    EXPECT_EQ(download->resultingURL(), end.location);
    EXPECT_TRUE(LoopbackServer::fileHoldsGeneratedBody(stored, size));

    const auto reports = client_->progress(*download);
    ASSERT_FALSE(reports.empty());
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end(),
                               [](const Progress& a, const Progress& b) { return a.written < b.written; }));
    EXPECT_TRUE(std::all_of(reports.begin(), reports.end(), [](const Progress& report) { return report.onMainThread; }));
    EXPECT_EQ(reports.back().progress, testCase.lastProgress);
    EXPECT_EQ(reports.back().written, static_cast<std::int64_t>(size));
    // A finished download is dropped from the delegate's table.
    EXPECT_TRUE(manager_->delegate()->downloads().empty());
  }

  // A client that keeps only its closure still hears the end.
  std::optional<std::optional<URL>> location;
  (void)manager_->downloadFileAtURL(URL::fromString(server_.url("/file")), URL::fileURLWithPath(folder_), "kept.bin",
                                    nullptr, [&](const std::optional<Error>&, const std::optional<URL>& stored) {
                                      location = stored;
                                    });
  ASSERT_TRUE(runMainLoopUntil([&] { return location.has_value(); }));
  EXPECT_EQ(*location, URL::fileURLWithPath(folder_ + "/kept.bin"));
}

TEST_F(BZBlobDownloadManagerTest, PauseAndResumeContinueTheSameDownload) {
  constexpr std::size_t size = 4 * 1024 * 1024;
  // 1 MiB + 17 bytes, so the pause point is not a round size.
  constexpr std::int64_t offset = 1024 * 1024 + 17;
  const struct {
    const char* name;
    ETag etag;
    // With a strong ETag, the resumed request sends Range and If-Range and goes on from the
    // offset. Without one, the body is fetched from byte 0, and the file still ends up whole.
    bool resumable;
  } cases[] = {
      {"with a validator", ETag::Strong, true},
      {"without one", ETag::None, false},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    // stallAfter makes the server stop sending after `offset` bytes, which holds the download
    // mid-body at a known point.
    server_.route("/file", {.generatedBodySize = size, .etag = testCase.etag, .stallAfter = offset});
    const auto download = start("/file", "file.bin");
    waitForWritten(*download, offset);
    const auto firstTask = download->downloadTask();

    pause(download);
    // The first task ends when it is replaced, but that end is not passed on, so the client hears
    // no end.
    EXPECT_TRUE(client_->ends(*download).empty()) << "the replaced task's end never reaches the client";
    EXPECT_EQ(download->downloadTask()->originalRequest()->url(), firstTask->originalRequest()->url());
    // The table maps the new task to the same download object and no longer knows the first task.
    EXPECT_EQ(manager_->delegate()->downloadForTask(*download->downloadTask()), download);
    EXPECT_FALSE(manager_->delegate()->downloadForTask(*firstTask));

    // Routed again without the stall, so the resumed request runs to the end.
    server_.route("/file", {.generatedBodySize = size, .etag = testCase.etag});
    const std::size_t reportsBefore = client_->progress(*download).size();
    manager_->resumeDownload(download);
    EXPECT_FALSE(waitForEnd(*download).error);
    EXPECT_TRUE(LoopbackServer::fileHoldsGeneratedBody(folder_ + "/file.bin", size)) << "byte for byte the body";
    const auto request = server_.receivedRequests().back();
    EXPECT_EQ(request.header("Range").has_value(), testCase.resumable);
    EXPECT_EQ(request.header("If-Range").has_value(), testCase.resumable);
    const auto reports = client_->progress(*download);
    ASSERT_GT(reports.size(), reportsBefore);
    if (testCase.resumable) {
      // Only a resumed download starts its new reports past the offset. A restart counts from zero
      // again.
      EXPECT_GT(reports[reportsBefore].written, offset) << "progress goes on from the offset";
    }

    // Its task has ended by itself: a late pause makes nothing again.
    manager_->suspendDownload(download);
    flush(*manager_->foregroundSession());
    testsupport::drainMainLoop();
    EXPECT_EQ(download->state(), 3);
    EXPECT_TRUE(manager_->delegate()->downloads().empty());
    EXPECT_EQ(client_->ends(*download).size(), 1U);
  }
}

TEST_F(BZBlobDownloadManagerTest, MovingToTheBackgroundAndBackResumesOnlyWhatWasRunning) {
  constexpr std::size_t size = 2 * 1024 * 1024;
  constexpr std::int64_t offset = 256 * 1024;
  // Both routes stall at the offset, so both downloads are mid-body when one is paused.
  for (const char* path : {"/running", "/paused"}) {
    server_.route(path, {.generatedBodySize = size, .etag = ETag::Strong, .stallAfter = offset});
  }
  const auto running = start("/running", "running.bin");
  const auto paused = start("/paused", "paused.bin");
  waitForWritten(*running, offset);
  waitForWritten(*paused, offset);
  pause(paused);
  // Slow enough to be still running after both moves.
  server_.route("/running", {.generatedBodySize = size, .etag = ETag::Strong, .bytesPerSecond = 1024 * 1024});
  // Clears the log, so the counts below only see this move.
  platform::clearLoggedMessages();

  // Each move rebuilds both tasks in the other session, so this waits until both belong to
  // `session`. The running download must still be running (0), the paused one still paused (1),
  // and both must be in the table.
  const auto expectIn = [&](const std::shared_ptr<platform::URLSession>& session, const char* when) {
    SCOPED_TRACE(when);
    ASSERT_TRUE(runMainLoopUntil([&] {
      return &running->downloadTask()->session() == session.get() && &paused->downloadTask()->session() == session.get();
    }));
    flush(*manager_->foregroundSession());
    flush(*manager_->backgroundSession());
    EXPECT_EQ(manager_->activeSession(), session);
    EXPECT_EQ(running->state(), 0);
    EXPECT_EQ(paused->state(), 1);
    EXPECT_EQ(manager_->delegate()->downloads().size(), 2U);
  };
  platform::Application& application = platform::Application::sharedApplication();
  application.moveToBackground();
  expectIn(manager_->backgroundSession(), "in the background");
  const auto movedTask = running->downloadTask();
  // A second background notification while already in the background moves no task.
  platform::NotificationCenter::defaultCenter().post(platform::Application::didEnterBackgroundNotification);
  flush(*manager_->foregroundSession());
  EXPECT_EQ(running->downloadTask(), movedTask) << "a second notification moves nothing";
  const auto logged = platform::loggedMessages();
  // One log line per moved task, each giving its task state: one line per state shows each
  // download was moved exactly once.
  EXPECT_EQ(std::count(logged.begin(), logged.end(), "switchToBackground: URLSessionTaskState: 0"), 1);
  EXPECT_EQ(std::count(logged.begin(), logged.end(), "switchToBackground: URLSessionTaskState: 1"), 1);

  application.moveToForeground();
  expectIn(manager_->foregroundSession(), "back in the foreground");

  server_.route("/paused", {.generatedBodySize = size, .etag = ETag::Strong});
  manager_->resumeDownload(paused);
  for (const auto& download : {running, paused}) EXPECT_FALSE(waitForEnd(*download).error);
  EXPECT_TRUE(LoopbackServer::fileHoldsGeneratedBody(folder_ + "/running.bin", size));
  EXPECT_TRUE(LoopbackServer::fileHoldsGeneratedBody(folder_ + "/paused.bin", size));
  auto requests = server_.receivedRequests();
  // Only /paused requests are kept: one to start it and one to resume it. The two moves sent none
  // for the paused download.
  std::erase_if(requests, [](const auto& request) { return request.target != "/paused"; });
  ASSERT_EQ(requests.size(), 2U) << "one to start, one to resume after both moves";
  const auto& resumedRequest = requests.back();
  // The resume asks from the offset where the download stalled, and sends body 0's strong ETag, so
  // its progress survived both moves.
  EXPECT_EQ(resumedRequest.header("Range"), "bytes=" + std::to_string(offset) + "-") << "it kept its progress";
  EXPECT_EQ(resumedRequest.header("If-Range"), LoopbackServer::strongETag(0));
  // Both downloads finished, so no partial file is left.
  EXPECT_EQ(partialFileCount(), 0U);
}

TEST_F(BZBlobDownloadManagerTest, APauseDuringAMoveMakesOneNewTask) {
  constexpr std::size_t size = 1024 * 1024;
  server_.route("/file", {.generatedBodySize = size, .etag = ETag::Strong, .stallAfter = 64 * 1024});
  const auto download = start("/file", "file.bin");
  waitForWritten(*download, 64 * 1024);
  const auto firstTask = download->downloadTask();

  platform::Application::sharedApplication().moveToBackground();
  // The pause comes right after the move begins, so both would replace the task. The checks show
  // that only one new task results, in the background session, with one table entry.
  manager_->suspendDownload(download);
  ASSERT_TRUE(runMainLoopUntil([&] { return download->downloadTask() != firstTask; }));
  flush(*manager_->foregroundSession());
  flush(*manager_->backgroundSession());
  testsupport::drainMainLoop();

  const auto downloads = manager_->delegate()->downloads();
  ASSERT_EQ(downloads.size(), 1U);
  // The table is keyed by task identifier, and its only key is the current task's.
  EXPECT_EQ(downloads.begin()->first, download->downloadTask()->taskIdentifier());
  EXPECT_EQ(download->state(), 1) << "the pause holds";
  EXPECT_EQ(&download->downloadTask()->session(), manager_->backgroundSession().get());
  EXPECT_TRUE(client_->ends(*download).empty());

  server_.route("/file", {.generatedBodySize = size, .etag = ETag::Strong});
  manager_->resumeDownload(download);
  EXPECT_FALSE(waitForEnd(*download).error);
  EXPECT_TRUE(LoopbackServer::fileHoldsGeneratedBody(folder_ + "/file.bin", size));
}

TEST_F(BZBlobDownloadManagerTest, AnErrorAnswerOrAFailureStoresNothing) {
  // A file with the target name already exists, and every failing case must leave it holding
  // "old".
  testsupport::writeTextFile(folder_ + "/report.pdf", "old");
  server_.route("/error", {.status = 500, .generatedBodySize = 100000});
  server_.route("/drop", {.generatedBodySize = 100000, .dropAfter = 5000});
  const struct {
    const char* name;
    std::optional<std::string> url;
    std::string domain;
    std::int64_t code;
    std::optional<int> status;
  } cases[] = {
      {"500 with a body", server_.url("/error"), BZBlobDownloadErrorDomain, 1, 500},
      {"refused scheme", "ftp://127.0.0.1/report.pdf", BZBlobDownloadErrorDomain, 1, 0},
      {"no URL", std::nullopt, BZBlobDownloadErrorDomain, 1, 0},
      {"dropped after a 200", server_.url("/drop"), platform::URLErrorDomain, platform::URLErrorNetworkConnectionLost,
       std::nullopt},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    const auto download = manager_->downloadFileAtURL(testCase.url ? URL::fromString(*testCase.url) : std::nullopt,
                                                      URL::fileURLWithPath(folder_), "report.pdf", nullptr, nullptr);
    download->setDelegate(client_);
    const End end = waitForEnd(*download);
    ASSERT_TRUE(end.error);
    EXPECT_EQ(end.error->domain, testCase.domain);
    EXPECT_EQ(end.error->code, testCase.code);
    EXPECT_FALSE(end.location);
    if (testCase.status) {
      const auto& info = end.error->userInfo;
      EXPECT_EQ(info.at(BZBlobDownloadErrorDescriptionKey),
                platform::Value("Erroneous HTTP status code: " + std::to_string(*testCase.status)));
      EXPECT_EQ(info.at(BZBlobDownloadErrorHTTPStatusKey), platform::Value(*testCase.status));
      // The failing URL key is present only when the download had a URL.
      EXPECT_EQ(info.contains(BZBlobDownloadFailingURLKey), testCase.url.has_value());
      if (testCase.url) {
        EXPECT_EQ(info.at(BZBlobDownloadFailingURLKey), platform::Value(*testCase.url));
      }
    }
    if (testCase.status == 500) {
      // The body of an error answer is never reported as progress.
      EXPECT_TRUE(client_->progress(*download).empty()) << "an error page is no progress";
    }
    // describeTree gives each entry's kind, mode and content.
    EXPECT_EQ(testsupport::describeTree(folder_), (Tree{{"report.pdf", "file 0644 old"}}));
    EXPECT_EQ(partialFileCount(), 0U);
  }
}

TEST_F(BZBlobDownloadManagerTest, TheFileReplacesAFileOfItsNameButNeverAFolder) {
  testsupport::writeTextFile(folder_ + "/same.txt", "old");
  testsupport::writeTextFile(folder_ + "/taken.txt/inside.txt", "inside");
  server_.route("/file", {.body = "new"});

  const auto replacing = start("/file", "same.txt");
  EXPECT_FALSE(waitForEnd(*replacing).error);
  // A folder has this name, so storing fails with EISDIR in the POSIX domain, and the folder and
  // its content stay as they were.
  const auto refused = start("/file", "taken.txt");
  const End end = waitForEnd(*refused);
  ASSERT_TRUE(end.error);
  EXPECT_EQ(end.error->domain, platform::files::POSIXErrorDomain);
  EXPECT_EQ(end.error->code, EISDIR);
  EXPECT_FALSE(end.location);
  EXPECT_EQ(testsupport::describeTree(folder_), (Tree{{"same.txt", "file 0644 new"},
                                                       {"taken.txt", "folder 0755"},
                                                       {"taken.txt/inside.txt", "file 0644 inside"}}));
}

TEST_F(BZBlobDownloadManagerTest, AStoredFileGetsTheModeTheUmaskGivesANewFile) {
  server_.route("/file", {.body = "body"});
  testsupport::writeTextFile(folder_ + "/replaced.txt", "old");
  // The replaced file is 0600, yet the stored one gets 0644 under umask 022: the stored file takes
  // the mode of a new file, not of the file it replaces.
  ASSERT_EQ(::chmod((folder_ + "/replaced.txt").c_str(), 0600), 0);
  const struct {
    mode_t umask;
    const char* name;
    const char* stored;
  } cases[] = {
      {022, "replaced.txt", "file 0644 body"},
      {027, "group.txt", "file 0640 body"},
      {077, "private.txt", "file 0600 body"},
  };
  // Keeps the process umask so it can be restored once the cases have set their own.
  const mode_t before = ::umask(022);
  for (const auto& testCase : cases) {
    ::umask(testCase.umask);
    EXPECT_FALSE(waitForEnd(*start("/file", testCase.name)).error) << testCase.name;
    EXPECT_EQ(testsupport::describeTree(folder_)[testCase.name], testCase.stored);
  }
  ::umask(before);
}

// Played as the session would: a file handed over for a download that has no name and whose
// task has no response to suggest one.
TEST_F(BZBlobDownloadManagerTest, AFileWithNoNameToGoUnderEndsWithTheNoDestinationError) {
  // The task is never started, so it reaches no server and gets no response. The test then plays
  // the session's callbacks itself, handing over a file and a clean completion.
  manager_->setStartImmediatly(false);
  const auto download = manager_->downloadFileAtURL(URL::fromString(server_.url("/file")),
                                                    URL::fileURLWithPath(folder_), std::nullopt, nullptr, nullptr);
  download->setDelegate(client_);
  const auto task = download->downloadTask();
  testsupport::writeTextFile(platform::apphome::temporaryDirectory() + "/handed", "body");
  DownloadDelegate& delegate = *manager_->delegate();
  // There is no response, no Content-Disposition and no given name, so nothing can name the file.
  delegate.didFinishDownloadingToURL(*manager_->foregroundSession(), task,
                                     URL::fileURLWithPath(platform::apphome::temporaryDirectory() + "/handed"));
  delegate.didCompleteWithError(*manager_->foregroundSession(), task, std::nullopt);
  const End end = waitForEnd(*download);
  // The error carries code 0 and empty info, and nothing is written to the folder.
  EXPECT_EQ(end.error, (Error{BZBlobDownloadNoDestinationErrorDomain, 0, {}}));
  EXPECT_FALSE(end.location);
  EXPECT_EQ(testsupport::describeTree(folder_), Tree{});
}

TEST_F(BZBlobDownloadManagerTest, NamesFromTheServerStayInsideTheFolder) {
  const std::string tooLong(300, 'n');
  const struct {
    std::string path;
    std::optional<std::string> disposition;
    std::string stored;
  } cases[] = {
      {"/named.bin", "attachment; filename=\"../x\"", "x"},
      {"/named.bin", "attachment; filename=\"a/b\"", "b"},
      {"/named.bin", "attachment; filename=\"\"", "named.bin"},
      {"/named.bin", "attachment; filename=\"..\"", "named.bin"},
      {"/named.bin", "attachment; filename=" + tooLong, "named.bin"},
      {"/named.bin", "attachment; filename*=UTF-8''..%2F..%2Fescape.txt", "escape.txt"},
      {"/..%2F..%2Furl.txt", std::nullopt, "url.txt"},
      {"/", std::nullopt, "download"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.path + " " + testCase.disposition.value_or(""));
    LoopbackServer::Reply reply{.body = "named"};
    if (testCase.disposition) reply.headers.emplace_back("Content-Disposition", *testCase.disposition);
    server_.route(testCase.path, reply);
    // No name is given, so the headers or the URL path decide it.
    const auto download = start(testCase.path, std::nullopt);
    const End end = waitForEnd(*download);
    EXPECT_FALSE(end.error);
    EXPECT_EQ(end.location, URL::fileURLWithPath(folder_ + "/" + testCase.stored))
        << (end.location ? end.location->absoluteString() : "no location");
  }
  // Every regular file under the app home must sit directly in the Downloads folder, so no name
  // led outside it.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(platform::apphome::homeDirectory())) {
    if (entry.is_regular_file()) {
      EXPECT_EQ(entry.path().parent_path(), folder_) << entry.path();
    }
  }
}

// The parent test passes the server URL through this environment variable.
std::string childDownloadURL() { return std::getenv("VEXMO_TEST_DOWNLOAD_URL"); }

// Prints "progressing" once the first progress report comes, then keeps running the loop until it
// is killed. Returning 1 means no report came, or no kill came within the wait.
VEXMO_CHILD_STEP(DownloadUntilKilled) {
  const auto manager = BZBlobDownloadManager::make();
  bool progressed = false;
  (void)manager->downloadFileAtURL(
      URL::fromString(childDownloadURL()), URL::fileURLWithPath(downloadsFolder()), "same.bin",
      [&](double, double, double, std::int64_t, std::int64_t) { progressed = true; }, nullptr);
  if (!runMainLoopUntil([&] { return progressed; }, 30)) return 1;
  std::printf("progressing\n");
  std::fflush(stdout);
  (void)runMainLoopUntil([] { return false; }, 60);
  return 1;
}

// A new process with a new manager prints the partial files it sees, then downloads to the same
// name and prints the outcome.
VEXMO_CHILD_STEP(DownloadAgain) {
  const auto manager = BZBlobDownloadManager::make();
  // It prints 0 even though the parent counted 1 after the kill, so the leftover partial file is
  // gone by this point, after BZBlobDownloadManager::make().
  std::printf("partial files %zu\n", partialFileCount());
  std::optional<std::optional<Error>> ended;
  (void)manager->downloadFileAtURL(URL::fromString(childDownloadURL()), URL::fileURLWithPath(downloadsFolder()),
                                   "same.bin", nullptr,
                                   [&](const std::optional<Error>& error, const std::optional<URL>&) { ended = error; });
  if (!runMainLoopUntil([&] { return ended.has_value(); }, 30)) return 1;
  std::printf(*ended ? "failed\n" : "stored\n");
  return 0;
}

TEST(BZBlobDownloadKillTest, AKilledDownloadLeavesTheFolderAsItWasAndStartsAgainCleanly) {
  LoopbackServer server;
  constexpr std::size_t size = 64 * 1024 * 1024;
  // At 2 MiB/s the 64 MiB body takes about 32 seconds, so the child is still downloading when it
  // is killed.
  server.route("/big", {.generatedBodySize = size, .bytesPerSecond = 2 * 1024 * 1024});
  testsupport::writeTextFile(downloadsFolder() + "/same.bin", "kept");
  const std::vector<std::string> environment{"VEXMO_TEST_DOWNLOAD_URL=" + server.url("/big")};

  const auto killed = testsupport::startChildStep("DownloadUntilKilled", environment);
  ASSERT_TRUE(killed->readUntil("progressing", 30)) << killed->output();
  killed->sendSignal(SIGKILL);
  // wait gives -1 for a child ended by a signal.
  EXPECT_EQ(killed->wait(), -1);
  // The killed download never touched same.bin, and its partial file stays in the temporary
  // directory.
  EXPECT_EQ(testsupport::describeTree(downloadsFolder()), (Tree{{"same.bin", "file 0644 kept"}}));
  EXPECT_EQ(partialFileCount(), 1U) << "the killed process's partial file is left";

  // Routed again at full speed, so the second child finishes the download.
  server.route("/big", {.generatedBodySize = size});
  const auto again = testsupport::startChildStep("DownloadAgain", environment);
  EXPECT_EQ(again->wait(), 0);
  EXPECT_EQ(again->output(), "partial files 0\nstored\n");
  EXPECT_TRUE(LoopbackServer::fileHoldsGeneratedBody(downloadsFolder() + "/same.bin", size));
}

}  // namespace
