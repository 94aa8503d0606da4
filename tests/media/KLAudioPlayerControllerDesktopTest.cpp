// The audio player as the desktop meets it: its media controls over a session bus of the
// test's own, and real playback through GStreamer.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/media/PlaybackEngines.h"
#include "tests/media/MusicQueueFixture.h"
#include "tests/support/SessionBus.h"
#include "tests/support/SoundServerSink.h"
#include "tests/support/fixtures/MediaFixtures.h"

namespace {

using testsupport::MediaFixture;
using testsupport::runMainLoopUntil;

// MPRIS names the player is expected to use on the bus; the test waits for busName to gain an
// owner before it reads any property.
constexpr const char* busName = "org.mpris.MediaPlayer2.vexmo";
constexpr const char* objectPath = "/org/mpris/MediaPlayer2";
constexpr const char* playerInterface = "org.mpris.MediaPlayer2.Player";

// The fixture in the downloads folder as `name`, with a record; the simulated engine reads
// its duration from the file.
class KLAudioPlayerControllerDesktopTest : public testsupport::MusicQueueTest {
 protected:
  // Renaming lets a test pick file names with spaces, symbols and accented letters; the record is
  // stored with std::nullopt as its declared duration.
  std::shared_ptr<KLFile> trackOf(MediaFixture fixture, const std::string& name) {
    const std::string folder = KLHelper::downloadsDirectory();
    std::filesystem::rename(testsupport::makeMediaFixture(fixture, folder), folder + "/" + name);
    return storedTrack(name, std::nullopt);
  }
};

// The private bus is a fixture member, so it exists before the test body calls setUpMediaServices
// and goes away with the test.
class KLAudioPlayerControllerMprisTest : public KLAudioPlayerControllerDesktopTest {
 protected:
  testsupport::PrivateSessionBus bus_;
};

// Two tracks are queued from index 0 after the media services are set up; the bus name gains an
// owner only asynchronously, hence the wait.
TEST_F(KLAudioPlayerControllerMprisTest, TheDesktopSeesTheTrackAndSendsNextAndPlayPause) {
  ASSERT_TRUE(bus_.isConnected());
  player().setUpMediaServices();
  startPlaying({trackOf(MediaFixture::TaggedMP3, "tagged.mp3"), trackOf(MediaFixture::ToneM4A, "tone.m4a")}, 0);
  ASSERT_TRUE(bus_.waitForOwner(busName));

  EXPECT_TRUE(bus_.waitForStringProperty(busName, objectPath, playerInterface, "PlaybackStatus", "Playing"));
  const auto metadata = bus_.property(busName, objectPath, playerInterface, "Metadata");
  ASSERT_TRUE(metadata);
  const gchar* title = nullptr;
  gint64 length = 0;
  EXPECT_TRUE(g_variant_lookup(metadata.get(), "xesam:title", "&s", &title));
  EXPECT_STREQ(title, testsupport::fixtureTitle);
  EXPECT_TRUE(g_variant_lookup(metadata.get(), "mpris:length", "x", &length));
  // mpris:length is in microseconds, so the fixture's duration in seconds is scaled by 1e6, with a
  // tolerance of 0.2 s.
  EXPECT_NEAR(static_cast<double>(length), testsupport::taggedDuration * 1e6, 0.2e6);

  // Next and PlayPause arrive as bus method calls that take effect only as the main loop runs, so
  // each is followed by a wait for its effect.
  ASSERT_TRUE(bus_.call(busName, objectPath, playerInterface, "Next"));
  ASSERT_TRUE(runMainLoopUntil([] { return player().selectedIndex() == 1; }));
  ASSERT_TRUE(bus_.call(busName, objectPath, playerInterface, "PlayPause"));
  ASSERT_TRUE(runMainLoopUntil([] { return !manager().isPlaying(); }));
  EXPECT_TRUE(bus_.waitForStringProperty(busName, objectPath, playerInterface, "PlaybackStatus", "Paused"));
}

TEST_F(KLAudioPlayerControllerDesktopTest, WithoutASessionBusPlaybackGoesOnAsBefore) {
  // The bus address names a socket that does not exist, so setUpMediaServices cannot connect;
  // queue and playback must behave as they do with a bus.
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
  player().setUpMediaServices();
  startPlaying({storedTrack("one.mp3", 3), storedTrack("two.mp3", 3)}, 0);

  // Three seconds end the first 3 s track, so the queue must have moved to index 1 and still be
  // playing.
  advance(3);

  EXPECT_EQ(player().selectedIndex(), 1U);
  EXPECT_TRUE(manager().isPlaying());
}

class KLAudioPlayerControllerGStreamerTest : public KLAudioPlayerControllerDesktopTest {
 protected:
  // These tests play through GStreamer, so the fixture's virtual clock is switched off and the
  // waits carry explicit timeouts instead.
  KLAudioPlayerControllerGStreamerTest() { virtualTime_ = false; }
};

TEST_F(KLAudioPlayerControllerGStreamerTest, OddlyNamedTracksPlayOnToTheNextWithTheTimeAtTheDurationAtEachEnd) {
  // The real engine is chosen, with its output set to Silent.
  platform::playback::useEngine(platform::playback::Engine::GStreamer);
  platform::playback::setAudioOutput(platform::playback::AudioOutput::Silent);
  // Registered before the manager's own observer, so it sees each end before the queue moves.
  std::vector<bool> timeIsDuration;
  // Each end records whether currentTime equals the item's duration exactly at that moment; two
  // true values mean both tracks ended with their time at their duration.
  const auto ends = platform::NotificationCenter::defaultCenter().addObserver(
      platform::PlayerItem::didPlayToEndTimeNotification, nullptr, [&](const platform::Notification&) {
        const auto& currentPlayer = player().player();
        timeIsDuration.push_back(currentPlayer->currentTime() == currentPlayer->currentItem()->duration());
      });
  // Names with '#', '%', spaces and accented letters check that the paths reach the real engine
  // intact and play in order.
  const auto tracks = std::vector{trackOf(MediaFixture::ToneMP3, "tone #1 100% \u00fc.mp3"),
                                  trackOf(MediaFixture::ToneM4A, "tone #2 \u00e9t\u00e9.m4a")};

  startPlaying(tracks, 0);

  ASSERT_TRUE(runMainLoopUntil([] { return player().selectedIndex() == 1; }, 10));
  EXPECT_EQ(playingPath(), tracks[1]->localPath());
  ASSERT_TRUE(runMainLoopUntil([&] { return timeIsDuration.size() == 2; }, 10));
  EXPECT_EQ(timeIsDuration, (std::vector<bool>{true, true}));
  // After the second and last track ends, the manager reports that nothing is playing.
  EXPECT_FALSE(manager().isPlaying());
}

TEST_F(KLAudioPlayerControllerGStreamerTest, TheSoundServerHoldingTheStreamBackPausesAndLettingItGoResumes) {
  // The test sound server's sink is installed first, so Desktop output goes to a server the test
  // can tell to hold back or let go of streams.
  ASSERT_TRUE(testsupport::installSoundServerSink());
  platform::playback::useEngine(platform::playback::Engine::GStreamer);
  platform::playback::setAudioOutput(platform::playback::AudioOutput::Desktop);
  player().setUpMediaServices();
  startPlaying({trackOf(MediaFixture::LongTaggedMP3, "long.mp3")}, 0);
  const auto timeNow = [] { return player().player()->currentTime().seconds(); };
  // Waits for more than 0.2 s of playback, so there is a position to compare against after the
  // pause.
  ASSERT_TRUE(runMainLoopUntil([&] { return timeNow() > 0.2; }, 20));

  // Holding the streams back must mark the player interrupted and stop the manager's playback.
  testsupport::soundServerHoldsStreamsBack();
  ASSERT_TRUE(runMainLoopUntil([] { return player().interrupted(); }));
  EXPECT_FALSE(manager().isPlaying());
  // The position at the pause is kept; after the streams are let go, the time must pass it by 0.3
  // s within the wait.
  const double pausedAt = timeNow();

  testsupport::soundServerLetsStreamsGo();
  ASSERT_TRUE(runMainLoopUntil([] { return !player().interrupted() && manager().isPlaying(); }));
  EXPECT_TRUE(runMainLoopUntil([&] { return timeNow() > pausedAt + 0.3; }, 10)) << "playing on from where it stopped";
}

}  // namespace
