// The player's rules, on the simulated engine and virtual time.
#include "platform/media/Player.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/base/Path.h"
#include "platform/media/PlaybackEngines.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/storage/AppHome.h"
#include "tests/support/MainLoop.h"
#include "tests/support/fixtures/MediaFixtures.h"

namespace platform {
namespace {

// Builds a MediaTime at 1'000'000'000 units per second, so 7.5 seconds is 7'500'000'000 units;
// every expected player time in this file is made this way.
MediaTime seconds(double value) { return MediaTime::fromSeconds(value, 1'000'000'000); }

// The fixture sets virtual time for each test and records the object of every end-of-item
// notification posted while the test runs.
class PlayerTest : public testing::Test {
 protected:
  void SetUp() override {
    // From here on, only clock::advance moves time. A second of playback is then exactly one
    // advance(1), whatever the machine's speed.
    clock::useVirtualTime(Date{1'000'000});
    // A nullptr object observes the notification from any item. The pointers kept in endedItems_
    // are compared with item.get() in the tests, and ends_ keeps the observation alive as long as
    // the fixture.
    ends_ = NotificationCenter::defaultCenter().addObserver(
        PlayerItem::didPlayToEndTimeNotification, nullptr,
        [this](const Notification& notification) { endedItems_.push_back(notification.object); });
  }

  // An item for a file (which need not exist) that lasts `duration` seconds.
  std::shared_ptr<PlayerItem> itemLasting(double duration, const std::string& name = "song.mp3") {
    // The path is made under the app's temporary folder. The declared duration is keyed by this
    // same string, so the simulated engine reports it without reading the file.
    const std::string path = path::appendingPathComponent(apphome::temporaryDirectory(), name);
    playback::declareSimulatedDuration(path, duration);
    return PlayerItem::make(URL::fileURLWithPath(path));
  }

  // A player playing an item of `duration` seconds from its start.
  std::shared_ptr<Player> playing(const std::shared_ptr<PlayerItem>& item) {
    // play() is called before the loop is drained, so the item loads with a rate already set. The
    // EXPECT then checks that one drain was enough to make it ready.
    auto player = make<Player>();
    player->replaceCurrentItemWithPlayerItem(item);
    player->play();
    testsupport::drainMainLoop();
    EXPECT_EQ(item->status(), PlayerItemStatus::ReadyToPlay);
    return player;
  }

  // Moves virtual time first and then drains the loop, so timers, observers and notifications that
  // fall due within those seconds run before the caller checks anything.
  static void advance(double seconds) {
    clock::advance(seconds);
    testsupport::drainMainLoop();
  }

  // Holds raw addresses only, used for identity. They are never dereferenced.
  std::vector<const void*> endedItems_;

 private:
  Subscription ends_;
};

// Names with a space, '#', '%' and non-ASCII letters must survive the trip through a file URL. The
// item stays Unknown with an indefinite duration until one turn of the main loop, then reports the
// declared 7.5 seconds.
TEST_F(PlayerTest, ItemsOfOddFileNamesLoadOneTurnLaterWithTheirDuration) {
  for (const char* name : {"with space.mp3", "hash#1.mp3", "100% done.mp3", "ünï €.mp3"}) {
    SCOPED_TRACE(name);
    const auto item = itemLasting(7.5, name);
    const auto player = make<Player>();

    player->replaceCurrentItemWithPlayerItem(item);

    EXPECT_EQ(item->status(), PlayerItemStatus::Unknown);
    EXPECT_TRUE(item->duration().isIndefinite());
    EXPECT_EQ(player->status(), PlayerStatus::Unknown);
    testsupport::drainMainLoop();
    EXPECT_EQ(item->status(), PlayerItemStatus::ReadyToPlay);
    EXPECT_EQ(item->duration(), seconds(7.5));
    EXPECT_EQ(player->status(), PlayerStatus::ReadyToPlay);
  }
}

// No duration is declared for this fixture file, so the length must be read from the file itself.
// The check allows 0.1 seconds either way.
TEST_F(PlayerTest, UndeclaredFilesTakeTheirDurationFromTheirHeaders) {
  const std::string path =
      testsupport::makeMediaFixture(testsupport::MediaFixture::ToneMP3, apphome::temporaryDirectory());
  const auto item = PlayerItem::make(URL::fileURLWithPath(path));

  playing(item);

  EXPECT_NEAR(item->duration().seconds(), testsupport::toneDuration, 0.1);
}

// A path with no file must fail with ResourceNotFound, and a text file named .mp3 with
// UnsupportedFormat. In both cases the player stays Unknown and no end is posted, even after 10
// seconds of play.
TEST_F(PlayerTest, MissingAndNonMediaFilesFailTheirItemAndNeverEnd) {
  const std::string folder = apphome::temporaryDirectory();
  const std::string text = path::appendingPathComponent(folder, "notes.mp3");
  // The temporary stream writes the text and closes at the end of the statement, so the file is
  // complete before any item opens it.
  std::ofstream(text) << "not a song";
  struct Case {
    std::string path;
    PlayerItem::ErrorCode code;
  };
  for (const Case& row : {Case{path::appendingPathComponent(folder, "gone.mp3"), PlayerItem::ErrorCode::ResourceNotFound},
                          Case{text, PlayerItem::ErrorCode::UnsupportedFormat}}) {
    SCOPED_TRACE(row.path);
    const auto item = PlayerItem::make(URL::fileURLWithPath(row.path));
    const auto player = make<Player>();
    player->replaceCurrentItemWithPlayerItem(item);
    player->play();

    advance(10);

    EXPECT_EQ(item->status(), PlayerItemStatus::Failed);
    ASSERT_TRUE(item->error());
    EXPECT_EQ(item->error()->domain, PlayerItem::errorDomain);
    EXPECT_EQ(item->error()->code, static_cast<std::int64_t>(row.code));
    EXPECT_EQ(player->status(), PlayerStatus::Unknown);
    EXPECT_TRUE(endedItems_.empty());
  }
}

// ObserveInitial::Yes produces the first three entries from the starting values, with no item yet
// and so no duration. The expected order is then: the duration turns indefinite when the item is
// set, the rate goes to 1 on play, the real duration arrives on load, and status turns ready last.
TEST_F(PlayerTest, ObserversSeeStatusRateAndTheCurrentItemsDurationFromTheStart) {
  const auto player = make<Player>();
  std::vector<std::string> seen;
  std::vector<Subscription> observations;
  for (const char* keyPath : {"status", "rate", "currentItem.duration"}) {
    observations.push_back(player->observeValueForKeyPath(
        keyPath,
        [&seen, keyPath](const KeyValueChange& change) {
          seen.push_back(std::string(keyPath) + " " + (change.newValue ? change.newValue->description() : "none"));
        },
        ObserveInitial::Yes));
  }
  // The expected strings are built with the same description() call the observer uses, so they
  // match the exact printed form.
  const std::string indefinite = Value(MediaTime::indefinite().asDictionary()).description();
  const std::string duration = Value(seconds(3).asDictionary()).description();

  player->replaceCurrentItemWithPlayerItem(itemLasting(3));
  player->play();
  testsupport::drainMainLoop();

  EXPECT_EQ(seen, (std::vector<std::string>{"status 0", "rate 0", "currentItem.duration none",
                                            "currentItem.duration " + indefinite, "rate 1",
                                            "currentItem.duration " + duration, "status 1"}));
}

// On a 3-second item, two advances of 2 seconds would reach 4, but time stops at 3. The rate falls
// to 0 while currentTime still reads 3, and the end is posted after that and only once.
TEST_F(PlayerTest, AtTheEndTimeIsTheDurationTheRateFallsAndTheEndIsPostedOnce) {
  const auto item = itemLasting(3);
  // The rate observer is added after playing() without an initial value, so only later changes are
  // recorded.
  const auto player = playing(item);
  std::vector<std::string> events;
  const auto rateObservation = player->observeValueForKeyPath("rate", [&](const KeyValueChange& change) {
    events.push_back("rate " + change.newValue->description() + " at " +
                     std::to_string(player->currentTime().wholeSeconds()));
  });
  const auto endObservation = NotificationCenter::defaultCenter().addObserver(
      PlayerItem::didPlayToEndTimeNotification, nullptr, [&](const Notification&) { events.push_back("end"); });

  advance(2);
  advance(2);

  EXPECT_EQ(events, (std::vector<std::string>{"rate 0 at 3", "end"}));
  EXPECT_EQ(endedItems_, std::vector<const void*>{item.get()});
  EXPECT_EQ(player->currentTime(), seconds(3));

  // Play at the end sets the rate and plays nothing, until a seek moves back.
  player->play();
  advance(5);
  EXPECT_EQ(player->rate(), 1);
  EXPECT_EQ(player->currentTime(), seconds(3));
  EXPECT_EQ(endedItems_.size(), 1U);

  // The seek moves back to 2, and the pending play rate of 1 carries on. Two seconds later the
  // item reaches 3 again, so a second end is posted.
  player->seekToTime(seconds(2));
  testsupport::drainMainLoop();
  advance(2);
  EXPECT_EQ(endedItems_.size(), 2U);
}

// After 2 seconds of play, a rate of -2 for 0.5 seconds gives 2 − 1 = 1. Another second would give
// −1, but time stops at zero, the rate drops to 0, and no end is posted for reaching the start.
TEST_F(PlayerTest, PlayingBackwardsLowersTheTimeAndStopsAtTheStartWithoutAnEnd) {
  const auto player = playing(itemLasting(10));
  advance(2);

  player->setRate(-2);
  testsupport::drainMainLoop();
  advance(0.5);
  EXPECT_EQ(player->currentTime(), seconds(1));

  advance(1);
  EXPECT_EQ(player->currentTime(), MediaTime::zero());
  EXPECT_EQ(player->rate(), 0);
  EXPECT_TRUE(endedItems_.empty());

  // Forwards again from the start.
  player->play();
  testsupport::drainMainLoop();
  advance(1);
  EXPECT_EQ(player->currentTime(), seconds(1));
}

// A rate set with no item waits. Time stays at zero until the item is ready, and then one clock
// second at rate 2 moves it to 2 seconds.
TEST_F(PlayerTest, ARateSetBeforeTheItemIsReadyAppliesOnceItIs) {
  const auto player = make<Player>();
  player->setRate(2);
  player->replaceCurrentItemWithPlayerItem(itemLasting(10));
  EXPECT_EQ(player->currentTime(), MediaTime::zero());

  testsupport::drainMainLoop();
  advance(1);

  EXPECT_EQ(player->currentTime(), seconds(2));
}

// Seek handlers never run inside seekToTime; they run on the main loop. A seek with no item, or
// one overtaken by a newer seek, reports false. A seek past the end lands at the duration (10) and
// reports true.
TEST_F(PlayerTest, SeeksLandInOrderAndANewerOneEndsTheOlderUnfinished) {
  const auto player = make<Player>();
  std::vector<std::string> results;
  const auto record = [&results](const char* name) {
    return [&results, name](bool finished) { results.push_back(std::string(name) + (finished ? " landed" : " ended")); };
  };

  player->seekToTime(seconds(1), record("without item"));
  player->replaceCurrentItemWithPlayerItem(itemLasting(10));
  player->seekToTime(seconds(4), record("before ready"));
  player->seekToTime(seconds(50), record("past the end"));
  EXPECT_TRUE(results.empty()) << "never inline";
  testsupport::drainMainLoop();

  EXPECT_EQ(results, (std::vector<std::string>{"without item ended", "before ready ended", "past the end landed"}));
  EXPECT_EQ(player->currentTime(), seconds(10));

  player->seekToTime(seconds(2), record("replaced"));
  // Replacing the item, here with nothing, ends the pending seek unfinished.
  player->replaceCurrentItemWithPlayerItem(nullptr);
  testsupport::drainMainLoop();
  EXPECT_EQ(results.back(), "replaced ended");
}

// The first item is replaced before it loads and stays Unknown. After the current item is removed,
// time reads zero and a 3-second item posts no end. A destroyed player's item posts no end either.
TEST_F(PlayerTest, AReplacedItemAndADroppedPlayerAreNeverHeardOfAgain) {
  const auto loading = itemLasting(3, "first.mp3");
  const auto replaced = itemLasting(3, "second.mp3");
  auto player = make<Player>();
  player->replaceCurrentItemWithPlayerItem(loading);
  player->replaceCurrentItemWithPlayerItem(replaced);
  player->play();
  testsupport::drainMainLoop();
  EXPECT_EQ(loading->status(), PlayerItemStatus::Unknown);

  advance(1);
  player->replaceCurrentItemWithPlayerItem(nullptr);
  advance(5);
  EXPECT_TRUE(endedItems_.empty());
  EXPECT_EQ(player->currentTime(), MediaTime::zero());

  player->replaceCurrentItemWithPlayerItem(itemLasting(3, "third.mp3"));
  testsupport::drainMainLoop();
  advance(1);
  player.reset();
  advance(5);
  EXPECT_TRUE(endedItems_.empty());
}

// With a 1-second interval, a tick fires on each real rate change and each seek, then once per
// interval of media time from the last tick. After the seek's tick at 0.5, 0.5 clock seconds at
// rate 2 add one interval, giving the tick at 1.5. A paused player gives no ticks.
TEST_F(PlayerTest, PeriodicObserversTickWhileTimeMovesAndOnEveryRateChangeAndSeek) {
  const auto player = make<Player>();
  std::vector<double> ticks;
  const auto observation = player->addPeriodicTimeObserverForInterval(
      MediaTime::make(1, 1), [&ticks](MediaTime time) { ticks.push_back(time.seconds()); });
  player->replaceCurrentItemWithPlayerItem(itemLasting(10));
  testsupport::drainMainLoop();
  advance(2);
  EXPECT_TRUE(ticks.empty()) << "paused";

  player->play();
  advance(1);
  advance(1);
  player->play();  // the same rate: nothing
  player->pause();
  advance(3);
  player->seekToTime(seconds(0.5));
  testsupport::drainMainLoop();
  player->setRate(2);
  advance(0.5);

  EXPECT_EQ(ticks, (std::vector<double>{0, 1, 2, 2, 0.5, 0.5, 1.5}));
}

// The boundary sits at 1/3 second. Reaching 0.3 does not cross it, and 0.34 does. Going backwards
// from 1.34 at rate −1 for 1.2 seconds reaches 0.14 and crosses again. A seek from 0.14 to 0 does
// not cross, and the next second forwards does.
TEST_F(PlayerTest, BoundaryObserversFireAtEachCrossingInEitherDirection) {
  const auto player = playing(itemLasting(10));
  int crossings = 0;
  const auto observation =
      player->addBoundaryTimeObserverForTimes({MediaTime::make(1, 3)}, [&crossings] { ++crossings; });

  advance(0.3);
  EXPECT_EQ(crossings, 0);
  advance(0.04);
  EXPECT_EQ(crossings, 1);
  advance(1);
  EXPECT_EQ(crossings, 1);

  player->setRate(-1);
  advance(1.2);
  EXPECT_EQ(crossings, 2);

  player->seekToTime(MediaTime::zero());
  player->play();
  testsupport::drainMainLoop();
  advance(1);
  EXPECT_EQ(crossings, 3);
}

// When the engine fails, the player turns Failed with an error. The item never loads and stays
// Unknown, and nothing reaches an end.
TEST_F(PlayerTest, APlayerWhoseEngineCannotRunFailsAndPlaysNothing) {
  playback::setSimulatedEngineFails(true);
  const auto item = itemLasting(3);

  const auto player = make<Player>();
  player->replaceCurrentItemWithPlayerItem(item);
  player->play();
  advance(5);

  EXPECT_EQ(player->status(), PlayerStatus::Failed);
  EXPECT_TRUE(player->error());
  EXPECT_EQ(item->status(), PlayerItemStatus::Unknown);
  EXPECT_TRUE(endedItems_.empty());
}

}  // namespace
}  // namespace platform
