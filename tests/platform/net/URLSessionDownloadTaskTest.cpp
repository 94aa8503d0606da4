/*
 * Runs download tasks against a LoopbackServer with a RecordingDelegate that logs each task's
 * delegate calls, filed by task identifier, from the session's serial queue. The tests read those
 * logs from the main thread to check event order, progress totals, errors and the stored body.
 * They cover resuming with Range and If-Range, when resume data exists at all, failures, cancels,
 * redirects, per-host limits and task lists. Files named download-* in the temporary folder are
 * the partial bodies; the tests expect them removed whenever nothing is left to resume.
 */
#include "platform/net/URLSessionDownloadTask.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <map>
#include <mutex>

#include "platform/base/Path.h"
#include "platform/net/URLError.h"
#include "platform/net/URLSession.h"
#include "platform/net/URLSessionDelegate.h"
#include "platform/runtime/DispatchQueue.h"
#include "platform/storage/AppHome.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/MainLoop.h"
#include "tests/support/fixtures/FileTree.h"

namespace platform {
namespace {

using testsupport::LoopbackServer;
using testsupport::runMainLoopUntil;
using Reply = LoopbackServer::Reply;
using Framing = LoopbackServer::Framing;
using Ranges = LoopbackServer::Ranges;
using ETag = LoopbackServer::ETag;

// One delegate call, as seen on the delegate queue.
struct Event {
  // Within one task's log, the expected order is an optional Resumed, Wrote reports, Finished,
  // then Completed last, or Completed without Finished on failure.
  enum class Kind { Resumed, Wrote, Finished, Completed };
  Kind kind;
  // Resumed: offset and expected; Wrote: bytes, total and expected.
  std::int64_t first = 0;
  std::int64_t second = 0;
  std::int64_t third = 0;
  std::optional<Error> error{};
  // Set when record runs on the session's delegate queue. The tests expect this for every call.
  bool onDelegateQueue = false;
  // Set when the task's state was already Completed as the call arrived. The tests check this for
  // the final call.
  bool taskCompleted = false;
};

// Records every event by task, and keeps each finished body under <home>/kept-<task id>.
class RecordingDelegate : public URLSessionDownloadDelegate {
 public:
  explicit RecordingDelegate(std::shared_ptr<DispatchQueue> queue) : queue_(std::move(queue)) {}

  void didResumeAtOffset(URLSession&, const std::shared_ptr<URLSessionDownloadTask>& task, std::int64_t offset,
                         std::int64_t expected) override {
    record(*task, {.kind = Event::Kind::Resumed, .first = offset, .second = expected});
  }
  void didWriteData(URLSession&, const std::shared_ptr<URLSessionDownloadTask>& task, std::int64_t bytes,
                    std::int64_t total, std::int64_t expected) override {
    record(*task, {.kind = Event::Kind::Wrote, .first = bytes, .second = total, .third = expected});
  }
  // The handed file must be in the temporary folder. It is moved out during the call, because it
  // is removed once the call returns.
  void didFinishDownloadingToURL(URLSession&, const std::shared_ptr<URLSessionDownloadTask>& task,
                                 const URL& location) override {
    EXPECT_EQ(path::deletingLastPathComponent(location.path()), apphome::temporaryDirectory());
    std::filesystem::rename(location.path(), keptPath(*task));
    record(*task, {.kind = Event::Kind::Finished});
  }
  void didCompleteWithError(URLSession&, const std::shared_ptr<URLSessionTask>& task,
                            const std::optional<Error>& error) override {
    record(*task, {.kind = Event::Kind::Completed, .error = error});
  }

  // Returns a copy taken under the lock, so the caller can read it while delegate calls keep
  // arriving. An unknown task gives an empty list.
  [[nodiscard]] std::vector<Event> events(const URLSessionTask& task) const {
    const std::lock_guard lock(mutex_);
    const auto found = events_.find(task.taskIdentifier());
    return found == events_.end() ? std::vector<Event>{} : found->second;
  }
  [[nodiscard]] bool hasCompleted(const URLSessionTask& task) const {
    const auto all = events(task);
    return !all.empty() && all.back().kind == Event::Kind::Completed;
  }
  // Gives the running total from the latest Wrote report, or −1 before the first report. Tests use
  // it to wait until a stalled body has reached a set offset.
  [[nodiscard]] std::int64_t lastTotal(const URLSessionTask& task) const {
    std::int64_t total = -1;
    for (const Event& event : events(task)) {
      if (event.kind == Event::Kind::Wrote) total = event.second;
    }
    return total;
  }
  // The kept body is placed in the home folder, outside the temporary folder, so partialFiles()
  // never counts it.
  [[nodiscard]] static std::string keptPath(const URLSessionTask& task) {
    return apphome::homeDirectory() + "/kept-" + std::to_string(task.taskIdentifier());
  }

 private:
  // The queue check happens on the calling thread, before the lock, so it records where the call
  // ran.
  void record(const URLSessionTask& task, Event event) {
    event.onDelegateQueue = queue_->isCurrent();
    event.taskCompleted = task.state() == URLSessionTask::State::Completed;
    const std::lock_guard lock(mutex_);
    events_[task.taskIdentifier()].push_back(std::move(event));
  }

  const std::shared_ptr<DispatchQueue> queue_;
  // The delegate queue writes the logs while the main thread reads them.
  mutable std::mutex mutex_;
  std::map<std::uint64_t, std::vector<Event>> events_;
};

// Lists only names starting with "download-", which are the partial files of the session's
// downloads.
std::vector<std::string> partialFiles() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(apphome::temporaryDirectory())) {
    const std::string name = entry.path().filename();
    if (name.starts_with("download-")) names.push_back(name);
  }
  return names;
}

// The members are built in declaration order: queue_, then delegate_ which uses it, then session_
// which uses both, so their order must not change.
class URLSessionDownloadTaskTest : public testing::Test {
 protected:
  // A session on its own queue; `configure` adjusts its configuration first.
  std::shared_ptr<URLSession> makeSession(
      const std::function<void(URLSessionConfiguration&)>& configure = [](URLSessionConfiguration&) {}) {
    URLSessionConfiguration configuration = URLSessionConfiguration::defaultSessionConfiguration();
    configure(configuration);
    return URLSession::make(configuration, delegate_, queue_);
  }

  std::shared_ptr<URLSessionDownloadTask> start(const std::string& url) {
    auto task = session_->downloadTaskWithURL(URL::fromString(url));
    task->resume();
    return task;
  }

  // Runs the main loop for up to 30 seconds until the task's last recorded call is Completed.
  void waitForEnd(const URLSessionTask& task) {
    ASSERT_TRUE(runMainLoopUntil([&] { return delegate_->hasCompleted(task); }, 30)) << "the task never ended";
  }

  // Starts a download of `path` that stalls after `offset` bytes, pauses it there and
  // gives the resume data.
  std::optional<Data> pauseAt(const std::string& path, std::uint64_t offset) {
    // Waits until the server has sent exactly offset bytes, the point where the route stalls, then
    // cancels there for resume data.
    auto task = start(server_.url(path));
    EXPECT_TRUE(runMainLoopUntil([&] { return delegate_->lastTotal(*task) == static_cast<std::int64_t>(offset); }))
        << "the body never reached " << offset;
    return cancelForResumeData(task);
  }

  // Cancels the task for resume data, waits for its end and gives the data handed over.
  std::optional<Data> cancelForResumeData(const std::shared_ptr<URLSessionDownloadTask>& task) {
    // The outer optional records that the handler ran at all; the inner one is the resume data, or
    // none.
    std::optional<std::optional<Data>> handed;
    std::mutex mutex;
    // The handler may run on another thread, so the mutex guards handed.
    task->cancelByProducingResumeData([&](std::optional<Data> data) {
      const std::lock_guard lock(mutex);
      handed = std::move(data);
    });
    waitForEnd(*task);
    const std::lock_guard lock(mutex);
    // The resume data must be handed over before the task's Completed call.
    EXPECT_TRUE(handed) << "the resume data came after the end";
    const auto events = delegate_->events(*task);
    // A cancel that produces resume data still ends the task with URLErrorCancelled.
    EXPECT_EQ(events.back().error->code, URLErrorCancelled);
    return handed.value_or(std::nullopt);
  }

  LoopbackServer server_;
  std::shared_ptr<DispatchQueue> queue_ = DispatchQueue::makeSerial("test delegate queue");
  std::shared_ptr<RecordingDelegate> delegate_ = std::make_shared<RecordingDelegate>(queue_);
  std::shared_ptr<URLSession> session_ = makeSession();
};

// A 3 MiB + 5 byte body is sent with a set length, chunked, or delimited by closing the
// connection. The expected length is −1 when no length is known. An empty body and a 404 with a
// body must also end with no error.
TEST_F(URLSessionDownloadTaskTest, EventsArriveInOrderOnTheDelegateQueue) {
  struct Case {
    const char* name;
    Reply reply;
    std::uint64_t size;
    std::int64_t expected;
  };
  constexpr std::size_t size = 3 * 1024 * 1024 + 5;
  const Case cases[] = {
      {"sized", {.generatedBodySize = size}, size, size},
      {"chunked", {.generatedBodySize = size, .framing = Framing::Chunked}, size, -1},
      {"close-delimited", {.generatedBodySize = size, .framing = Framing::CloseDelimited}, size, -1},
      {"empty", {.generatedBodySize = 0}, 0, 0},
      {"404 with a body", {.status = 404, .generatedBodySize = 100}, 100, 100},
  };
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    server_.route("/file", testCase.reply);
    const auto task = start(server_.url("/file"));
    waitForEnd(*task);

    const auto events = delegate_->events(*task);
    ASSERT_GE(events.size(), 3U);
    std::int64_t total = 0;
    // Every call except the last two must be a Wrote report.
    for (std::size_t index = 0; index + 2 < events.size(); ++index) {
      const Event& event = events[index];
      ASSERT_EQ(event.kind, Event::Kind::Wrote) << "event " << index;
      // Each total is the previous total plus this report's bytes. For example, totals of 0, then
      // 16384 with 16384 bytes, then 32768.
      EXPECT_EQ(event.second, total + event.first) << "totals add up the bytes of each report";
      // Adding 1 at index 0 lets only the first report carry zero bytes, which the empty body
      // needs.
      EXPECT_GT(event.first + (index == 0 ? 1 : 0), 0) << "only the first report may be empty";
      EXPECT_EQ(event.third, testCase.expected);
      total = event.second;
    }
    EXPECT_EQ(total, static_cast<std::int64_t>(testCase.size)) << "the last report counts every byte";
    EXPECT_EQ(events[events.size() - 2].kind, Event::Kind::Finished);
    EXPECT_EQ(events.back().kind, Event::Kind::Completed);
    EXPECT_FALSE(events.back().error);
    for (const Event& event : events) EXPECT_TRUE(event.onDelegateQueue);
    EXPECT_TRUE(events.back().taskCompleted) << "the end comes once the task has completed";
    // The file moved aside during the Finished call must hold the whole body the server generated.
    EXPECT_TRUE(LoopbackServer::fileHoldsGeneratedBody(RecordingDelegate::keptPath(*task), testCase.size));
    EXPECT_TRUE(partialFiles().empty()) << "the handed file is removed after the call";
    // Downloads must ask for the body with no encoding applied.
    EXPECT_EQ(server_.receivedRequests().back().header("Accept-Encoding"), "identity");
  }
}

// Resuming must send Range from the stored offset. If-Range carries a strong ETag when there is
// one, or else the Last-Modified date; a weak ETag is never used. The file left after the resume
// must be the body byte for byte, with no gap at the seam.
TEST_F(URLSessionDownloadTaskTest, ResumeAppendsTheRestAskedForWithRangeAndIfRange) {
  struct Case {
    const char* name;
    ETag etag;
    bool lastModified;
    std::string ifRange;
  };
  const Case cases[] = {
      {"strong ETag", ETag::Strong, true, LoopbackServer::strongETag(0)},
      {"Last-Modified only", ETag::None, true, LoopbackServer::lastModifiedDate(0)},
      {"weak ETag and Last-Modified", ETag::Weak, true, LoopbackServer::lastModifiedDate(0)},
  };
  constexpr std::size_t size = 2 * 1024 * 1024;
  // An offset of 716803 bytes, not on any power-of-two boundary, so an off-by-one at the seam
  // would show.
  constexpr std::uint64_t offset = 700 * 1024 + 3;
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    server_.route("/file", {.generatedBodySize = size, .etag = testCase.etag,
                            .lastModified = testCase.lastModified, .stallAfter = offset});
    const std::optional<Data> resumeData = pauseAt("/file", offset);
    ASSERT_TRUE(resumeData);
    EXPECT_EQ(partialFiles().size(), 1U) << "the partial file stays for the resume";

    // The route is set again without a stall, so the resumed request can run to the end.
    server_.route("/file", {.generatedBodySize = size, .etag = testCase.etag, .lastModified = testCase.lastModified});
    const auto resumed = session_->downloadTaskWithResumeData(*resumeData);
    EXPECT_EQ(resumed->originalRequest()->url().absoluteString(), server_.url("/file"));
    resumed->resume();
    waitForEnd(*resumed);

    const auto events = delegate_->events(*resumed);
    ASSERT_GE(events.size(), 4U);
    EXPECT_EQ(events.front().kind, Event::Kind::Resumed);
    EXPECT_EQ(events.front().first, static_cast<std::int64_t>(offset));
    EXPECT_EQ(events.front().second, static_cast<std::int64_t>(size));
    // events[1] is the first Wrote report, so its total minus its bytes is where progress started:
    // the offset.
    EXPECT_EQ(events[1].second - events[1].first, static_cast<std::int64_t>(offset))
        << "progress goes on from the offset";
    EXPECT_FALSE(events.back().error);
    const auto request = server_.receivedRequests().back();
    EXPECT_EQ(request.header("Range"), "bytes=" + std::to_string(offset) + "-");
    EXPECT_EQ(request.header("If-Range"), testCase.ifRange);
    EXPECT_TRUE(LoopbackServer::fileHoldsGeneratedBody(RecordingDelegate::keptPath(*resumed), size))
        << "the file is byte for byte the body";
    EXPECT_TRUE(partialFiles().empty());
  }
}

// Resume data from a 1 MiB download paused at one third meets a changed or refusing server. Each
// case must start the body over: Resumed reports offset 0 and the new size, and the kept file is
// the whole new body. A row with a count of 2 expects a second request without Range after the
// first answer cannot be appended.
TEST_F(URLSessionDownloadTaskTest, ResumeStartsOverWhenTheRestCannotBeAppended) {
  struct Case {
    const char* name;
    Reply reply;  // what the resume gets; the first request got version 0
    bool removePartial = false;
    std::size_t requestsForResume = 1;
  };
  constexpr std::size_t size = 1024 * 1024;
  constexpr std::size_t newSize = size + 999;
  const Case cases[] = {
      {"changed body", {.generatedBodySize = newSize, .bodyVersion = 1, .etag = ETag::Strong}},
      {"changed body, If-Range not honoured",
       {.generatedBodySize = newSize, .bodyVersion = 1, .ranges = Ranges::IfRangeIgnored, .etag = ETag::Strong},
       false,
       2},
      {"same ETag, other size", {.generatedBodySize = newSize, .etag = ETag::Strong}, false, 2},
      {"200 to the range", {.generatedBodySize = newSize, .bodyVersion = 1, .ranges = Ranges::Ignored}},
      {"416", {.generatedBodySize = newSize, .bodyVersion = 1, .ranges = Ranges::Refused, .etag = ETag::Strong},
       false,
       2},
      {"partial file gone", {.generatedBodySize = newSize, .bodyVersion = 1, .etag = ETag::Strong}, true},
  };
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    server_.route("/file", {.generatedBodySize = size, .etag = ETag::Strong, .stallAfter = size / 3});
    const std::optional<Data> resumeData = pauseAt("/file", size / 3);
    ASSERT_TRUE(resumeData);
    // With the partial file gone there is nothing to append to, so the resume must ask for the
    // whole body.
    if (testCase.removePartial) {
      for (const std::string& name : partialFiles()) std::filesystem::remove(apphome::temporaryDirectory() + "/" + name);
    }
    server_.route("/file", testCase.reply);
    const std::size_t requestsBefore = server_.receivedRequests().size();

    const auto resumed = session_->downloadTaskWithResumeData(*resumeData);
    resumed->resume();
    waitForEnd(*resumed);

    const auto events = delegate_->events(*resumed);
    ASSERT_GE(events.size(), 3U);
    EXPECT_EQ(events.front().kind, Event::Kind::Resumed);
    EXPECT_EQ(events.front().first, 0) << "the body starts over";
    EXPECT_EQ(events.front().second, static_cast<std::int64_t>(newSize));
    EXPECT_FALSE(events.back().error);
    const auto requests = server_.receivedRequests();
    ASSERT_EQ(requests.size() - requestsBefore, testCase.requestsForResume);
    // Range is present only when one request was enough and a partial file was there to send it
    // for.
    EXPECT_EQ(requests.back().header("Range").has_value(), testCase.requestsForResume == 1 && !testCase.removePartial)
        << "a request made after a refused range asks for the whole body";
    EXPECT_TRUE(
        LoopbackServer::fileHoldsGeneratedBody(RecordingDelegate::keptPath(*resumed), newSize,
                                               testCase.reply.bodyVersion))
        << "the new body whole, never spliced onto the old one";
    EXPECT_TRUE(partialFiles().empty());
  }
}

// Cancelling for resume data must hand over none, and keep no partial file, in these cases: the
// server gave no usable validator; it gave only a weak ETag; it refused ranges; it answered with
// an error status; its Last-Modified falls within the same second as its Date; or it has not
// answered yet.
TEST_F(URLSessionDownloadTaskTest, NoResumeDataWithoutSomethingToResumeFrom) {
  struct Case {
    const char* name;
    Reply reply;
    bool waitForBytes;
  };
  constexpr std::size_t size = 64 * 1024;
  const Case cases[] = {
      {"no validator", {.generatedBodySize = size, .stallAfter = 1000}, true},
      {"weak ETag only", {.generatedBodySize = size, .etag = ETag::Weak, .stallAfter = 1000}, true},
      {"Accept-Ranges: none",
       {.headers = {{"Accept-Ranges", "none"}}, .generatedBodySize = size, .etag = ETag::Strong, .stallAfter = 1000},
       true},
      {"error status", {.status = 503, .generatedBodySize = size, .etag = ETag::Strong, .stallAfter = 1000}, true},
      {"Last-Modified within the second of Date",
       {.headers = {{"Date", LoopbackServer::lastModifiedDate(0)}},
        .generatedBodySize = size,
        .lastModified = true,
        .stallAfter = 1000},
       true},
      {"no answer yet", {.generatedBodySize = size, .delay = 30, .etag = ETag::Strong}, false},
  };
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    server_.route("/file", testCase.reply);
    const std::size_t requestsBefore = server_.receivedRequests().size();
    auto task = start(server_.url("/file"));
    // The last row waits only for the request to reach the server; the others wait until 1000
    // bytes have arrived.
    ASSERT_TRUE(runMainLoopUntil([&] {
      return testCase.waitForBytes ? delegate_->lastTotal(*task) == 1000
                                   : server_.receivedRequests().size() > requestsBefore;
    }));
    std::optional<std::optional<Data>> handed;
    task->cancelByProducingResumeData([&](std::optional<Data> data) { handed = std::move(data); });
    waitForEnd(*task);
    ASSERT_TRUE(handed);
    EXPECT_FALSE(*handed);
    EXPECT_TRUE(partialFiles().empty()) << "nothing to resume, so nothing kept";
  }
}

// Its partial file is the download's progress: a task made from resume data keeps it for
// the next one until it has taken it up, and a cancel that wants no resume data removes it.
TEST_F(URLSessionDownloadTaskTest, ATaskMadeFromResumeDataHandsItBackUntilItsServerAnswers) {
  constexpr std::size_t size = 1024 * 1024;
  constexpr std::uint64_t offset = 300 * 1024;
  server_.route("/file", {.generatedBodySize = size, .etag = ETag::Strong, .stallAfter = offset});
  std::optional<Data> resumeData = pauseAt("/file", offset);
  ASSERT_TRUE(resumeData);
  const auto neverStarted = session_->downloadTaskWithResumeData(*resumeData);
  EXPECT_EQ(cancelForResumeData(neverStarted), resumeData) << "not started";
  server_.route("/file", {.generatedBodySize = size, .delay = 30, .etag = ETag::Strong});
  const std::size_t requestsBefore = server_.receivedRequests().size();
  const auto unanswered = session_->downloadTaskWithResumeData(*resumeData);
  unanswered->resume();
  ASSERT_TRUE(runMainLoopUntil([&] { return server_.receivedRequests().size() > requestsBefore; }));
  EXPECT_EQ(cancelForResumeData(unanswered), resumeData) << "its Range not answered yet";
  EXPECT_EQ(partialFiles().size(), 1U);

  server_.route("/file", {.generatedBodySize = size, .etag = ETag::Strong});
  const auto resumed = session_->downloadTaskWithResumeData(*resumeData);
  resumed->resume();
  waitForEnd(*resumed);
  EXPECT_FALSE(delegate_->events(*resumed).back().error);
  EXPECT_EQ(server_.receivedRequests().back().header("Range"), "bytes=" + std::to_string(offset) + "-");
  EXPECT_TRUE(LoopbackServer::fileHoldsGeneratedBody(RecordingDelegate::keptPath(*resumed), size));

  server_.route("/file", {.generatedBodySize = size, .etag = ETag::Strong, .stallAfter = offset});
  resumeData = pauseAt("/file", offset);
  ASSERT_TRUE(resumeData);
  const auto cancelled = session_->downloadTaskWithResumeData(*resumeData);
  cancelled->cancel();
  waitForEnd(*cancelled);
  EXPECT_TRUE(partialFiles().empty()) << "cancelled without resume data, it takes the partial file with it";
}

// Asking an ended task for resume data gives none, and leaves the task's error unset. The promise
// waits up to 10 seconds for the handler, whichever thread calls it.
TEST_F(URLSessionDownloadTaskTest, ResumeDataForAnEndedTaskIsNone) {
  server_.route("/file", {.body = "done", .etag = ETag::Strong});
  auto task = start(server_.url("/file"));
  waitForEnd(*task);
  std::promise<std::optional<Data>> handed;
  task->cancelByProducingResumeData([&](std::optional<Data> data) { handed.set_value(std::move(data)); });
  auto handedData = handed.get_future();
  ASSERT_EQ(handedData.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_FALSE(handedData.get());
  EXPECT_FALSE(task->error()) << "the task's own end stands";

  // Resume data that cannot be read ends the task with URLErrorBadURL.
  const auto fromGarbage = session_->downloadTaskWithResumeData(Data{'x', 'y'});
  fromGarbage->resume();
  waitForEnd(*fromGarbage);
  EXPECT_EQ(delegate_->events(*fromGarbage).back().error->code, URLErrorBadURL);
}

// Requests time out after 0.3 seconds of silence, so the stall case fails fast. Each failure must
// end with its URL error code, no Finished call, the same error on the task as in the delegate
// call, and no partial file left.
TEST_F(URLSessionDownloadTaskTest, FailuresEndWithTheirCodesAndLeaveNoPartialFile) {
  session_ = makeSession([](URLSessionConfiguration& configuration) { configuration.setTimeoutIntervalForRequest(0.3); });
  constexpr std::size_t size = 512 * 1024;
  server_.route("/drop-sized", {.generatedBodySize = size, .dropAfter = size / 2});
  server_.route("/drop-chunked", {.generatedBodySize = size, .framing = Framing::Chunked, .dropAfter = size / 2});
  server_.route("/stall", {.generatedBodySize = size, .stallAfter = size / 2});
  server_.route("/loop", {.status = 302, .headers = {{"Location", "/loop"}}});
  server_.route("/to-ftp", {.status = 307, .headers = {{"Location", "ftp://127.0.0.1/x"}}});
  server_.route("/part-unasked", {.status = 206, .headers = {{"Content-Range", "bytes 0-99/1000"}},
                                  .generatedBodySize = 100});
  // The server adds its own Content-Length of 10.
  server_.route("/two-lengths", {.headers = {{"Content-Length", "5"}}, .body = "0123456789"});
  struct Case {
    std::optional<std::string> url;
    URLErrorCode code;
  };
  const Case cases[] = {
      {server_.url("/drop-sized"), URLErrorNetworkConnectionLost},
      {server_.url("/drop-chunked"), URLErrorNetworkConnectionLost},
      {server_.url("/stall"), URLErrorTimedOut},
      {"http://127.0.0.1:" + std::to_string(LoopbackServer::closedPort()) + "/file", URLErrorCannotConnectToHost},
      {server_.url("/loop"), URLErrorHTTPTooManyRedirects},
      {"ftp://127.0.0.1/file", URLErrorUnsupportedURL},
      {server_.url("/to-ftp"), URLErrorUnsupportedURL},
      {server_.url("/part-unasked"), URLErrorBadServerResponse},
      {server_.url("/two-lengths"), URLErrorBadServerResponse},
      {std::nullopt, URLErrorBadURL},
  };
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.url.value_or("no URL"));
    // A URL that is missing altogether must end with URLErrorBadURL.
    auto task = session_->downloadTaskWithURL(testCase.url ? URL::fromString(*testCase.url) : std::nullopt);
    task->resume();
    waitForEnd(*task);
    const auto events = delegate_->events(*task);
    ASSERT_TRUE(events.back().error);
    EXPECT_EQ(events.back().error->domain, URLErrorDomain);
    EXPECT_EQ(events.back().error->code, testCase.code);
    EXPECT_TRUE(std::none_of(events.begin(), events.end(),
                             [](const Event& event) { return event.kind == Event::Kind::Finished; }));
    EXPECT_EQ(task->error(), events.back().error);
    EXPECT_TRUE(partialFiles().empty());
  }
}

// Cancelling after 5000 bytes ends with URLErrorCancelled and removes the partial file. A task
// that was never resumed also ends with URLErrorCancelled when cancelled.
TEST_F(URLSessionDownloadTaskTest, CancelEndsWithCancelledAndRemovesThePartialFile) {
  server_.route("/file", {.generatedBodySize = 100000, .etag = ETag::Strong, .stallAfter = 5000});
  auto task = start(server_.url("/file"));
  ASSERT_TRUE(runMainLoopUntil([&] { return delegate_->lastTotal(*task) == 5000; }));
  EXPECT_EQ(partialFiles().size(), 1U);
  task->cancel();
  waitForEnd(*task);
  EXPECT_EQ(delegate_->events(*task).back().error->code, URLErrorCancelled);
  EXPECT_TRUE(partialFiles().empty());

  auto suspended = session_->downloadTaskWithURL(URL::fromString(server_.url("/file")));
  suspended->cancel();
  waitForEnd(*suspended);
  EXPECT_EQ(delegate_->events(*suspended).back().error->code, URLErrorCancelled);
}

// The temporary folder is replaced by a plain file, so creating a partial file inside it fails
// with ENOTDIR. That errno must be in the error's userInfo, and the server must receive no
// request.
TEST_F(URLSessionDownloadTaskTest, AFileThatCannotBeWrittenEndsWithItsErrno) {
  const std::string temporary = apphome::temporaryDirectory();
  std::filesystem::remove_all(temporary);
  testsupport::writeTextFile(temporary, "a file where the tmp folder belongs");
  server_.route("/file", {.body = "body"});
  auto task = start(server_.url("/file"));
  waitForEnd(*task);
  const auto error = delegate_->events(*task).back().error;
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, URLErrorCannotWriteToFile);
  EXPECT_EQ(error->userInfo.at(URLErrorPOSIXCodeKey), Value(ENOTDIR));
  EXPECT_TRUE(server_.receivedRequests().empty()) << "nothing is asked for that cannot be stored";
}

// Relative Locations, with or without a leading slash, are resolved against the current URL. The
// last hop changes the host name, and the response reports the final URL.
TEST_F(URLSessionDownloadTaskTest, RedirectsAreFollowedToTheBody) {
  server_.route("/body", {.generatedBodySize = 1000});
  server_.route("/relative", {.status = 302, .headers = {{"Location", "/temporary"}}});
  server_.route("/temporary", {.status = 307, .headers = {{"Location", "permanent"}}});
  server_.route("/permanent",
                {.status = 308, .headers = {{"Location", "http://localhost:" + std::to_string(server_.port()) + "/body"}}});
  auto task = start(server_.url("/relative"));
  waitForEnd(*task);
  EXPECT_FALSE(delegate_->events(*task).back().error);
  EXPECT_EQ(task->response()->url().absoluteString(), "http://localhost:" + std::to_string(server_.port()) + "/body");
  EXPECT_TRUE(LoopbackServer::fileHoldsGeneratedBody(RecordingDelegate::keptPath(*task), 1000));
}

// Identifiers must be unique across all four tasks, including the one from the other session. The
// listing, made on the delegate queue, must hold this session's suspended and running tasks, in
// the order they were made, and not the ended one or the other session's.
TEST_F(URLSessionDownloadTaskTest, TaskListsHoldRunningAndSuspendedTasksWithIdentifiersUniqueAcrossSessions) {
  server_.route("/stall", {.generatedBodySize = 1000, .stallAfter = 10});
  server_.route("/quick", {.body = "quick"});
  const auto other = makeSession();
  const auto suspended = session_->downloadTaskWithURL(URL::fromString(server_.url("/stall")));
  const auto running = start(server_.url("/stall"));
  const auto ended = start(server_.url("/quick"));
  const auto elsewhere = other->downloadTaskWithURL(URL::fromString(server_.url("/stall")));
  waitForEnd(*ended);

  std::vector<std::uint64_t> identifiers;
  for (const auto& task : {suspended, running, ended, elsewhere}) identifiers.push_back(task->taskIdentifier());
  std::sort(identifiers.begin(), identifiers.end());
  EXPECT_EQ(std::adjacent_find(identifiers.begin(), identifiers.end()), identifiers.end());

  std::promise<std::vector<std::uint64_t>> listed;
  session_->getTasksWithCompletionHandler(
      [&](std::vector<std::shared_ptr<URLSessionDataTask>> dataTasks,
          std::vector<std::shared_ptr<URLSessionDownloadTask>> downloadTasks) {
        EXPECT_TRUE(dataTasks.empty());
        EXPECT_TRUE(queue_->isCurrent());
        std::vector<std::uint64_t> ids;
        for (const auto& task : downloadTasks) ids.push_back(task->taskIdentifier());
        listed.set_value(ids);
      });
  auto listedIdentifiers = listed.get_future();
  ASSERT_EQ(listedIdentifiers.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(listedIdentifiers.get(),
            (std::vector<std::uint64_t>{suspended->taskIdentifier(), running->taskIdentifier()}));
  // The stalled task is cancelled and waited for, so it does not outlive the test.
  running->cancel();
  waitForEnd(*running);
}

// With at most two connections per host, only two of the four stalled requests reach the server.
// Cancelling one lets the third through. The fourth, cancelled while still waiting, ends with
// Cancelled and is never sent, so the count stays at 3.
TEST_F(URLSessionDownloadTaskTest, TransfersBeyondTheLimitPerHostWait) {
  session_ = makeSession([](URLSessionConfiguration& configuration) {
    configuration.setHTTPMaximumConnectionsPerHost(2);
  });
  server_.route("/stall", {.generatedBodySize = 1000, .stallAfter = 0});
  server_.route("/quick", {.body = "quick"});
  std::vector<std::shared_ptr<URLSessionDownloadTask>> stalled;
  for (int index = 0; index < 4; ++index) stalled.push_back(start(server_.url("/stall")));
  const auto countStalled = [&] {
    const auto requests = server_.receivedRequests();
    return std::count_if(requests.begin(), requests.end(), [](const auto& request) { return request.target == "/stall"; });
  };
  ASSERT_TRUE(runMainLoopUntil([&] { return countStalled() == 2; }));
  // Another host name is another slot: its answer comes while the two wait.
  auto other = start("http://localhost:" + std::to_string(server_.port()) + "/quick");
  waitForEnd(*other);
  EXPECT_EQ(countStalled(), 2);

  stalled[0]->cancel();
  ASSERT_TRUE(runMainLoopUntil([&] { return countStalled() == 3; }));
  stalled[3]->cancel();  // still waiting: it ends without being sent
  waitForEnd(*stalled[3]);
  EXPECT_EQ(delegate_->events(*stalled[3]).back().error->code, URLErrorCancelled);
  // Cancels every task, including those already ended, then waits for each before the final count.
  for (const auto& task : stalled) task->cancel();
  for (const auto& task : stalled) waitForEnd(*task);
  EXPECT_EQ(countStalled(), 3);
}

// Before any session of this process exists: partial files left by others, one of them still
// locked by a live task elsewhere.
TEST(URLSessionOrphansTest, TheFirstSessionRemovesPartialFilesNoTaskHolds) {
  const std::string temporary = apphome::temporaryDirectory();
  for (const char* name : {"download-orphan.partial", "download-living.partial", "other.txt"}) {
    testsupport::writeTextFile(temporary + "/" + name, "bytes");
  }
  const int living = ::open((temporary + "/download-living.partial").c_str(), O_RDWR | O_CLOEXEC);
  // LOCK_NB makes the lock fail at once rather than wait; the assertion requires that it was
  // taken.
  ASSERT_EQ(::flock(living, LOCK_EX | LOCK_NB), 0);

  const auto session = URLSession::make();
  EXPECT_FALSE(std::filesystem::exists(temporary + "/download-orphan.partial"));
  EXPECT_TRUE(std::filesystem::exists(temporary + "/download-living.partial"));
  EXPECT_TRUE(std::filesystem::exists(temporary + "/other.txt"));
  ::close(living);
}

}  // namespace
}  // namespace platform
