// The player on GStreamer, with media files made at test time and real time.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "platform/base/Path.h"
#include "platform/media/PlaybackEngines.h"
#include "platform/media/Player.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/storage/AppHome.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/MainLoop.h"
#include "tests/support/fixtures/MediaFixtures.h"

namespace platform {
namespace {

using testsupport::MediaFixture;
using testsupport::runMainLoopUntil;

// What sox measures of a sound file: its length in seconds and its rough frequency in Hz.
struct SoundStatistics {
  double length = 0;
  double frequency = 0;
};

// Any field whose line is missing from sox's output stays 0, so a failed measurement shows up as a
// far-off value in the caller's EXPECT_NEAR rather than as an exception. For example, "Length
// (seconds):  1.000000" gives 1.0. The frequency pattern takes only whole digits.
SoundStatistics measure(const std::string& path) {
  // sox reports on standard error; the path goes in as an argument, never as shell syntax.
  testsupport::RunningProgram sox("/bin/sh", {"-c", "exec sox \"$0\" -n stat 2>&1", path});
  EXPECT_EQ(sox.wait(), 0) << sox.output();
  SoundStatistics statistics;
  std::smatch match;
  const std::string& output = sox.output();
  if (std::regex_search(output, match, std::regex(R"(Length \(seconds\):\s*([0-9.]+))"))) {
    statistics.length = std::stod(match[1]);
  }
  if (std::regex_search(output, match, std::regex(R"(Rough\s+frequency:\s*([0-9]+))"))) {
    statistics.frequency = std::stod(match[1]);
  }
  return statistics;
}

class GStreamerPlayerTest : public testing::Test {
 protected:
  // Runs before each test, so every player the test makes uses GStreamer and plays silently unless
  // the test redirects the output. The observer has a null sender, so it counts did-play-to-end
  // from every item. It stays registered through ends_ for as long as the fixture lives.
  void SetUp() override {
    playback::useEngine(playback::Engine::GStreamer);
    playback::setAudioOutput(playback::AudioOutput::Silent);
    ends_ = NotificationCenter::defaultCenter().addObserver(PlayerItem::didPlayToEndTimeNotification, nullptr,
                                                            [this](const Notification&) { ++ends_count_; });
  }

  // The fixture under a name with a space, "#", "%" and a letter outside ASCII.
  static std::string oddlyNamed(MediaFixture fixture) {
    // The file is renamed within the same temporary folder and keeps the extension of the file
    // that was made, so only the name around it becomes awkward.
    const std::string folder = apphome::temporaryDirectory();
    const std::string made = testsupport::makeMediaFixture(fixture, folder);
    const std::string renamed =
        path::appendingPathComponent(folder, "tone #1 100% \u00fc." + path::pathExtension(made));
    std::filesystem::rename(made, renamed);
    return renamed;
  }

  // Replaces the item first and only then sets the rate, so the rate applies to the new item. With
  // the default of 1 the tone plays to its end.
  static std::shared_ptr<Player> playerOf(const std::string& path, float rate = 1) {
    auto player = make<Player>();
    player->replaceCurrentItemWithPlayerItem(PlayerItem::make(URL::fileURLWithPath(path)));
    player->setRate(rate);
    return player;
  }

  // Counts end notifications from SetUp's observer. Tests that make several players in a loop
  // reset it before each one.
  int ends_count_ = 0;

 private:
  Subscription ends_;
};

TEST_F(GStreamerPlayerTest, OddlyNamedTonesPlayToTheirEndWhereTheTimeIsTheDuration) {
  for (const MediaFixture fixture : {MediaFixture::ToneMP3, MediaFixture::ToneM4A}) {
    const std::string path = oddlyNamed(fixture);
    SCOPED_TRACE(path);
    // Reset for each format, so each tone must post exactly one end of its own.
    ends_count_ = 0;
    const auto player = playerOf(path);
    const auto item = player->currentItem();

    ASSERT_TRUE(runMainLoopUntil([&] { return ends_count_ == 1; }, 10));

    EXPECT_EQ(player->status(), PlayerStatus::ReadyToPlay);
    EXPECT_NEAR(item->duration().seconds(), testsupport::toneDuration, 0.1);
    // Once the end is reached, the position must sit exactly on the duration and the rate must
    // have dropped to 0.
    EXPECT_EQ(player->currentTime(), item->duration());
    EXPECT_EQ(player->rate(), 0);
  }
}

TEST_F(GStreamerPlayerTest, AtTwiceTheRateTheSoundLastsHalfAsLongAtTheSamePitch) {
  const std::string capture = path::appendingPathComponent(apphome::temporaryDirectory(), "capture.wav");
  // Sends the audio into a WAV file instead of the silent output chosen in SetUp, so that sox can
  // measure what was actually played.
  playback::setAudioOutput(playback::AudioOutput::File, capture);
  auto player = playerOf(oddlyNamed(MediaFixture::ToneM4A), 2);

  ASSERT_TRUE(runMainLoopUntil([&] { return ends_count_ == 1; }, 10));
  player.reset();  // closes the file

  const SoundStatistics sound = measure(capture);
  // At rate 2, a tone of toneDuration seconds should fill half that time. A frequency within 15 Hz
  // of toneFrequency shows the pitch did not rise with the speed.
  EXPECT_NEAR(sound.length, testsupport::toneDuration / 2, 0.1);
  EXPECT_NEAR(sound.frequency, testsupport::toneFrequency, 15);
}

TEST_F(GStreamerPlayerTest, ANegativeRateLowersThePositionDownToTheStartWithoutAnEnd) {
  const auto player = playerOf(oddlyNamed(MediaFixture::ToneMP3));
  // Lets 1.2 s play first, so there is room to see the position fall by 0.3 s after turning
  // around.
  ASSERT_TRUE(runMainLoopUntil([&] { return player->currentTime().seconds() >= 1.2; }, 10));

  player->setRate(-1);
  const double turned = player->currentTime().seconds();
  // Measures from the position at the moment of reversal. With turned at 1.25, the wait succeeds
  // once the time reads 0.95 or less.
  ASSERT_TRUE(runMainLoopUntil([&] { return player->currentTime().seconds() <= turned - 0.3; }, 5));

  // Reaching the start must stop playback (rate 0) at exactly zero, and it must not count as
  // playing to the end.
  ASSERT_TRUE(runMainLoopUntil([&] { return player->rate() == 0; }, 5));
  EXPECT_EQ(player->currentTime(), MediaTime::zero());
  EXPECT_EQ(ends_count_, 0);
}

TEST_F(GStreamerPlayerTest, BadAndMissingFilesFailTheirItemWithinASecondWithoutAnEnd) {
  // Loaded once first, so that the second measures the failing, not the loading of plugins.
  const auto warmUp = playerOf(testsupport::makeMediaFixture(MediaFixture::ToneMP3, apphome::temporaryDirectory()), 0);
  ASSERT_TRUE(runMainLoopUntil([&] { return warmUp->status() == PlayerStatus::ReadyToPlay; }, 10));
  const std::string folder = apphome::temporaryDirectory();
  const std::string text = path::appendingPathComponent(folder, "notes.mp3");
  // Plain text under an .mp3 name must fail as UnsupportedFormat. gone.mp3 is never written, so it
  // must fail as ResourceNotFound.
  std::ofstream(text) << "not a song";
  struct Case {
    std::string path;
    PlayerItem::ErrorCode code;
  };
  for (const Case& row : {Case{text, PlayerItem::ErrorCode::UnsupportedFormat},
                          Case{path::appendingPathComponent(folder, "gone.mp3"), PlayerItem::ErrorCode::ResourceNotFound}}) {
    SCOPED_TRACE(row.path);
    const auto player = make<Player>();
    const auto item = PlayerItem::make(URL::fileURLWithPath(row.path));

    player->replaceCurrentItemWithPlayerItem(item);
    player->play();
    // The one-second limit is the bound being tested. The warm-up above keeps plugin loading out
    // of it.
    ASSERT_TRUE(runMainLoopUntil([&] { return item->status() != PlayerItemStatus::Unknown; }, 1));

    EXPECT_EQ(item->status(), PlayerItemStatus::Failed);
    EXPECT_EQ(item->error()->code, static_cast<std::int64_t>(row.code)) << item->error()->localizedDescription();
    // Waits the full half second and requires that no end notification arrived for the failed
    // item.
    EXPECT_FALSE(runMainLoopUntil([&] { return ends_count_ > 0; }, 0.5));
  }
}

TEST_F(GStreamerPlayerTest, VideoFramesComeAsRGBAPixels) {
  const auto player =
      playerOf(testsupport::makeMediaFixture(MediaFixture::RedVideo, apphome::temporaryDirectory()));

  // The first decoded frame can take a while to arrive, so the test waits for it before reading
  // anything.
  ASSERT_TRUE(runMainLoopUntil([&] { return player->currentVideoFrame() != nullptr; }, 10));

  const Bitmap frame = *player->currentVideoFrame();
  EXPECT_EQ(frame.width, 32U);
  EXPECT_EQ(frame.height, 24U);
  ASSERT_EQ(frame.pixels.size(), 32U * 24 * 4);
  // The offset is (12 × 32 + 16) × 4 = 1600, which is row 12, column 16: the middle of the 32 × 24
  // frame. Red, green and blue get loose bounds for lossy encoding, while alpha must be exactly
  // 255.
  const std::uint8_t* middle = &frame.pixels[(12 * 32 + 16) * 4];
  EXPECT_GT(middle[0], 200);
  EXPECT_LT(middle[1], 60);
  EXPECT_LT(middle[2], 60);
  EXPECT_EQ(middle[3], 255);
}

}  // namespace
}  // namespace platform
