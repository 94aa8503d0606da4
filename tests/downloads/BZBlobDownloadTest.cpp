#include "downloads/BZBlobDownload.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/net/URLSession.h"
#include "platform/net/URLSessionDownloadTask.h"
#include "platform/runtime/RunLoop.h"
#include "platform/storage/AppHome.h"
#include "tests/support/MainLoop.h"

namespace {

using platform::URL;

// What reached the delegate on the main queue.
struct Report {
  double progress = 0;
  double speed = 0;
  double remainingTime = 0;
  std::int64_t written = 0;
  std::int64_t expected = 0;
  bool onMainThread = false;
};

class RecordingDelegate : public BZBlobDownloadDelegate {
 public:
  void didProgress(const std::shared_ptr<BZBlobDownload>&, double progress, double speed, double remainingTime,
                   std::int64_t written, std::int64_t expected) override {
    reports.push_back({progress, speed, remainingTime, written, expected, platform::RunLoop::isMainThread()});
  }
  void didFinishWithError(const std::shared_ptr<BZBlobDownload>&, const std::optional<platform::Error>&,
                          const std::optional<URL>&) override {}

  std::vector<Report> reports;
};

class BZBlobDownloadTest : public testing::Test {
 protected:
  // From 0, so that sums of short steps land exactly on whole seconds.
  void SetUp() override { platform::clock::useVirtualTime(platform::Date{0}); }

  std::shared_ptr<BZBlobDownload> makeDownload(std::optional<std::string> name = "file.bin") {
    return BZBlobDownload::make(nullptr, URL::fileURLWithPath(folder_), std::move(name), delegate_);
  }

  const std::string folder_ = platform::apphome::documentsDirectory() + "/Downloads";
  std::shared_ptr<RecordingDelegate> delegate_ = std::make_shared<RecordingDelegate>();
  std::shared_ptr<platform::URLSession> session_ = platform::URLSession::make();
};

TEST_F(BZBlobDownloadTest, SpeedIsTheMeanOfAtMostSixSamplesTakenASecondApart) {
  struct Step {
    double advance;  // seconds of virtual time before the report
    std::int64_t written;
    double speed;
    std::size_t samples;
  };
  struct Scenario {
    const char* name;
    std::vector<Step> steps;
  };
  const Scenario scenarios[] = {
      {"no sample in the first second", {{0.5, 100, 0, 0}, {0.499, 200, 0, 0}, {0.001, 300, 300, 1}}},
      {"0.999 s after a sample is too soon", {{1.0, 1000, 1000, 1}, {0.999, 5000, 1000, 1}, {0.001, 5000, 2500, 2}}},
      {"the six newest after the seventh",
       {{1, 1000, 1000, 1},
        {1, 3000, 1500, 2},
        {1, 6000, 2000, 3},
        {1, 10000, 2500, 4},
        {1, 15000, 3000, 5},
        {1, 21000, 3500, 6},
        {0.5, 21000, 3500, 5},
        {0.5, 28000, 4500, 6}}},
      {"a restart starts afresh, without a giant speed",
       {{1, 4000, 4000, 1}, {0.5, 100, 0, 0}, {0.5, 600, 0, 0}, {0.5, 1100, 1000, 1}}},
      {"a resume at the same count keeps the sample over the pause",
       {{1, 1000, 1000, 1}, {10, 1000, 500, 2}, {1, 2000, 2000.0 / 3, 3}}},
  };
  for (const Scenario& scenario : scenarios) {
    SCOPED_TRACE(scenario.name);
    platform::clock::useVirtualTime(platform::Date{0});
    const auto download = makeDownload();
    for (std::size_t index = 0; index < scenario.steps.size(); ++index) {
      const Step& step = scenario.steps[index];
      platform::clock::advance(step.advance);
      download->didWriteData(*session_, nullptr, 0, step.written, 100000);
      EXPECT_DOUBLE_EQ(download->speedRate(), step.speed) << "step " << index;
      EXPECT_EQ(download->samplesOfDownloadedBytes().size(), step.samples) << "step " << index;
    }
    // Every scenario ends on a new sample, which also sets the remaining time.
    const Step& last = scenario.steps.back();
    EXPECT_DOUBLE_EQ(download->remainingTime(), (100000.0 - static_cast<double>(last.written)) / last.speed);
  }
}

TEST_F(BZBlobDownloadTest, ProgressIsTheShareWrittenOrMinusOneWithoutALength) {
  struct Case {
    std::int64_t written;
    std::int64_t expected;
    double progress;
  };
  const Case cases[] = {
      {0, 1000, 0.0}, {250, 1000, 0.25}, {1000, 1000, 1.0}, {999999999999, 999999999999, 1.0},
      {0, 0, 1.0},  // an empty body is complete
      {5000, -1, -1.0},
  };
  for (const Case& testCase : cases) {
    const auto download = makeDownload();
    platform::clock::advance(2);
    download->didWriteData(*session_, nullptr, 0, testCase.written, testCase.expected);
    EXPECT_EQ(download->progress(), testCase.progress) << testCase.written << " of " << testCase.expected;
    if (testCase.expected == -1) {
      EXPECT_EQ(download->expectedDataLength(), UINT64_MAX);
      EXPECT_GT(download->remainingTime(), 1e15) << "a very large remaining time";
    }
  }
}

TEST_F(BZBlobDownloadTest, ReportsReachTheDelegateAndTheClosureOnTheMainQueueInOrder) {
  std::vector<Report> handled;
  const auto download = BZBlobDownload::make(
      nullptr, std::nullopt, "file.bin",
      [&](double progress, double speed, double remaining, std::int64_t written, std::int64_t expected) {
        handled.push_back({progress, speed, remaining, written, expected, platform::RunLoop::isMainThread()});
      },
      nullptr);
  download->setDelegate(delegate_);
  platform::clock::advance(1);
  download->didWriteData(*session_, nullptr, 400, 400, 800);
  download->didWriteData(*session_, nullptr, 400, 800, 800);
  EXPECT_TRUE(delegate_->reports.empty()) << "deliveries go through the main queue";
  testsupport::drainMainLoop();

  ASSERT_EQ(delegate_->reports.size(), 2U);
  ASSERT_EQ(handled.size(), 2U);
  for (const auto* reports : {&delegate_->reports, &handled}) {
    EXPECT_EQ((*reports)[0].progress, 0.5);
    EXPECT_EQ((*reports)[1].progress, 1.0);
    EXPECT_EQ((*reports)[1].written, 800);
    EXPECT_EQ((*reports)[1].expected, 800);
    EXPECT_EQ((*reports)[0].speed, 400) << "the speed as it is when the delivery runs";
    EXPECT_TRUE((*reports)[1].onMainThread);
  }
}

TEST_F(BZBlobDownloadTest, AReleasedDelegateIsNotCalledAndValuesStillCount) {
  const auto download = makeDownload();
  delegate_.reset();
  platform::clock::advance(1);
  download->didWriteData(*session_, nullptr, 10, 10, 20);
  testsupport::drainMainLoop();
  EXPECT_EQ(download->progress(), 0.5);
  EXPECT_EQ(download->speedRate(), 10);
}

// `count` times U+FFFD.
std::string replacements(std::size_t count) {
  std::string text;
  for (std::size_t index = 0; index < count; ++index) text += "\xEF\xBF\xBD";
  return text;
}

TEST_F(BZBlobDownloadTest, DestinationIsOneSafeNameDirectlyInsideTheFolder) {
  const std::string longStem(300, 'a');
  std::string longUnicode;
  for (int index = 0; index < 200; ++index) longUnicode += "\xC3\xA9";  // é, two bytes each
  const struct {
    std::string name;
    std::string stored;
  } cases[] = {
      {"song with spaces.mp3", "song with spaces.mp3"},
      {"../x", ".._x"},
      {"a/b", "a_b"},
      {"/", "_"},
      {std::string("nul\0.txt", 8), "nul_.txt"},
      {"", "download"},
      {".", "download"},
      {"..", "download"},
      {longStem + ".mp4", std::string(251, 'a') + ".mp4"},
      {longUnicode + ".mp3", longUnicode.substr(0, 250) + ".mp3"},
      {longStem, std::string(255, 'a')},
      // Bytes that are no UTF-8 are replaced, one U+FFFD each, never cut at.
      {"caf\xE9.txt", "caf\xEF\xBF\xBD.txt"},
      {"\xC0\xAF.txt", "\xEF\xBF\xBD\xEF\xBF\xBD.txt"},  // an overlong "/"
      {"end\xE2\x82", "end\xEF\xBF\xBD\xEF\xBF\xBD"},
      {std::string(300, '\x85'), replacements(85)},
      {std::string(300, '\x85') + ".mp3", replacements(83) + ".mp3"},
  };
  for (const auto& [name, stored] : cases) {
    const auto destination = makeDownload(name)->destinationURL();
    ASSERT_TRUE(destination) << name;
    EXPECT_EQ(destination->path(), folder_ + "/" + stored) << name;
  }

  const auto dotted =
      BZBlobDownload::make(nullptr, URL::fileURLWithPath(folder_ + "/./sub/../other/"), "x.bin", delegate_);
  EXPECT_EQ(dotted->destinationURL()->path(), folder_ + "/other/x.bin");
  const auto inTmp = BZBlobDownload::make(nullptr, std::nullopt, "x.bin", delegate_);
  EXPECT_EQ(inTmp->destinationURL()->path(), platform::apphome::temporaryDirectory() + "/x.bin");
}

TEST_F(BZBlobDownloadTest, WithoutANameOrAResponseThereIsNoDestination) {
  const auto unanswered = session_->downloadTaskWithURL(URL::fromString("http://127.0.0.1:9/file.zip"));
  const auto download = BZBlobDownload::make(unanswered, URL::fileURLWithPath(folder_), std::nullopt, delegate_);
  EXPECT_FALSE(download->fileName());
  EXPECT_FALSE(download->destinationURL());
}

TEST_F(BZBlobDownloadTest, DescriptionNamesTheURLWithoutItsPassword) {
  const auto task = session_->downloadTaskWithURL(URL::fromString("http://ann:secret@example.test:8080/a/b.zip?x=1"));
  const auto download = BZBlobDownload::make(task, URL::fileURLWithPath("/tmp/some folder"), "b.zip", delegate_);
  EXPECT_EQ(download->description(),
            "BZBlobDownload URL: http://ann@example.test:8080/a/b.zip?x=1 Download task state: suspended "
            "destinationPath: file:///tmp/some%20folder fileName: b.zip");
  task->cancel();
  EXPECT_EQ(BZBlobDownload::make(nullptr, std::nullopt, std::nullopt, delegate_)->description(),
            "BZBlobDownload URL: (null) Download task state: running destinationPath: (null) fileName: (null)");
}

}  // namespace
