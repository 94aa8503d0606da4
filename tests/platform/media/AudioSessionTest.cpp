/*
 * Tests the shared audio session: which categories it accepts, activation with an injected
 * failure, and how interruptions are posted as notifications. A fixture then plays real files
 * through GStreamer into a test sink for the sound server. It makes that sink hold streams back
 * and let them go, and collects the interruption notifications the session posts in answer. The
 * session is a singleton, so state set in one test carries into the next.
 */
#include "platform/media/AudioSession.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/media/PlaybackEngines.h"
#include "platform/media/Player.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/storage/AppHome.h"
#include "tests/support/MainLoop.h"
#include "tests/support/SoundServerSink.h"
#include "tests/support/fixtures/MediaFixtures.h"

namespace platform {
namespace {

TEST(AudioSessionTest, TakesKnownCategoriesAndActivatesUntilAFailureIsInjected) {
  auto& session = AudioSession::sharedInstance();
  // Checked before any setCategory call, since the singleton keeps whatever category is set later.
  EXPECT_EQ(session.category(), AudioSession::categorySoloAmbient);

  Error error;
  EXPECT_TRUE(session.setCategory(AudioSession::categoryPlayback, &error));
  // An unknown category is refused, keeps the previous category and fills error with a
  // description.
  EXPECT_FALSE(session.setCategory("AudioSessionCategoryKaraoke", &error));
  EXPECT_EQ(session.category(), AudioSession::categoryPlayback);
  EXPECT_FALSE(error.localizedDescription().empty());

  EXPECT_TRUE(session.setActive(true));
  EXPECT_TRUE(session.setActive(false));
  const Error refusal{"TestDomain", 7, {}};
  // While a failure is injected, activation returns that exact error and the session stays
  // inactive; passing nullopt restores normal activation.
  session.setActivationFailure(refusal);
  EXPECT_FALSE(session.setActive(true, &error));
  EXPECT_EQ(error, refusal);
  EXPECT_FALSE(session.isActive());
  session.setActivationFailure(std::nullopt);
  EXPECT_TRUE(session.setActive(true));
}

TEST(AudioSessionTest, InterruptionsArePostedWithTheirTypeAndOptions) {
  auto& session = AudioSession::sharedInstance();
  std::vector<Notification> posted;
  const auto observation = NotificationCenter::defaultCenter().addObserver(
      AudioSession::interruptionNotification, nullptr,
      [&posted](const Notification& notification) { posted.push_back(notification); });

  // Began is posted as type 1 with no options; Ended as type 0 plus the option value, here 1.
  session.postInterruption(AudioSession::InterruptionType::Began);
  session.postInterruption(AudioSession::InterruptionType::Ended, AudioSession::interruptionOptionShouldResume);

  ASSERT_EQ(posted.size(), 2U);
  // Each notification's object is the shared session, which is what the fixture below observes.
  EXPECT_EQ(posted[0].object, &session);
  EXPECT_EQ(posted[0].userInfo, (Dictionary{{AudioSession::interruptionTypeKey, 1}}));
  EXPECT_EQ(posted[1].userInfo,
            (Dictionary{{AudioSession::interruptionTypeKey, 0}, {AudioSession::interruptionOptionKey, 1}}));
}

// Players on GStreamer playing into the test's stand-in for the sound server's sink, in real
// time; the interruptions the session posts, with their user info.
class SoundServerInterruptionTest : public testing::Test {
 protected:
  // The sink is installed and the engine and output are chosen before any player exists, so the
  // players made later play into that sink.
  void SetUp() override {
    ASSERT_TRUE(testsupport::installSoundServerSink());
    playback::useEngine(playback::Engine::GStreamer);
    playback::setAudioOutput(playback::AudioOutput::Desktop);
    track = testsupport::makeMediaFixture(testsupport::MediaFixture::LongTaggedMP3, apphome::temporaryDirectory());
  }

  [[nodiscard]] std::shared_ptr<Player> playingPlayer() const {
    auto player = make<Player>();
    player->replaceCurrentItemWithPlayerItem(PlayerItem::make(URL::fileURLWithPath(track)));
    player->play();
    // Waits, with a limit of 20, until playback passes 0.2 seconds, which shows audio is really
    // flowing.
    EXPECT_TRUE(testsupport::runMainLoopUntil([&] { return player->currentTime().seconds() > 0.2; }, 20));
    return player;
  }

  // Each player hands the sound server's requests to the app from its own bus thread, so the
  // two players' requests may come in any order. A seek of `player`, whose end comes through
  // the same bus, lands after what its sink asked before it.
  [[nodiscard]] static bool requestsHaveCome(Player& player) {
    bool landed = false;
    // Seeking to the current time changes nothing audible; its completion only marks that earlier
    // requests from this player's bus have landed.
    player.seekToTime(player.currentTime(), [&](bool) { landed = true; });
    return testsupport::runMainLoopUntil([&] { return landed; }, 10);
  }

  // Runs the main loop until `count` interruptions were posted.
  [[nodiscard]] bool posted(std::size_t count) {
    return testsupport::runMainLoopUntil([&] { return interruptions.size() >= count; }, 10);
  }

  std::string track;
  std::vector<Dictionary> interruptions;
  // Declared after interruptions, so the vector exists before the observer can append to it; it
  // takes only notifications from the shared session.
  Subscription observation = NotificationCenter::defaultCenter().addObserver(
      AudioSession::interruptionNotification, &AudioSession::sharedInstance(),
      [this](const Notification& notification) { interruptions.push_back(notification.userInfo); });
};

TEST_F(SoundServerInterruptionTest, HeldBackStreamsBeginOneInterruptionThatEndsWithResumeWhenAllAreLetGo) {
  const auto first = playingPlayer();
  const auto second = playingPlayer();

  testsupport::soundServerHoldsStreamsBack();
  // Both players' requests must have arrived, since each comes from its own bus thread in any
  // order.
  ASSERT_TRUE(requestsHaveCome(*first) && requestsHaveCome(*second));
  // Two held-back streams post only one Began.
  ASSERT_TRUE(posted(1));
  // Holding back again while already held, then letting go, must add exactly one Ended carrying
  // shouldResume.
  testsupport::soundServerHoldsStreamsBack();
  testsupport::soundServerLetsStreamsGo();
  ASSERT_TRUE(posted(2));
  // Draining lets any extra notification reach interruptions before the exact comparison below.
  testsupport::drainMainLoop();

  EXPECT_EQ(interruptions, (std::vector<Dictionary>{
                               {{AudioSession::interruptionTypeKey, 1}},
                               {{AudioSession::interruptionTypeKey, 0},
                                {AudioSession::interruptionOptionKey, AudioSession::interruptionOptionShouldResume}},
                           }));
  // Players keep playing, since the session only posts notifications.
  EXPECT_EQ(first->rate(), 1) << "the session only tells: pausing is for who listens";
}

TEST_F(SoundServerInterruptionTest, APlayerGoneWhileHeldBackEndsTheInterruptionWithoutResume) {
  auto player = playingPlayer();
  testsupport::soundServerHoldsStreamsBack();
  ASSERT_TRUE(posted(1));

  // Releasing the player while its stream is held back must end the interruption without the
  // resume option.
  player.reset();

  ASSERT_TRUE(posted(2));
  EXPECT_EQ(interruptions.back(), (Dictionary{{AudioSession::interruptionTypeKey, 0}}));
}

}  // namespace
}  // namespace platform
