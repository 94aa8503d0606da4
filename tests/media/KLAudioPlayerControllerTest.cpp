// The audio player driven as the playlist screen drives it, through the music playlist
// manager, on the simulated engine and virtual time.
#include "media/KLAudioPlayerController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Log.h"
#include "platform/media/AudioSession.h"
#include "platform/media/NowPlayingInfoCenter.h"
#include "platform/media/Player.h"
#include "platform/media/RemoteControl.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "tests/media/MusicQueueFixture.h"

namespace {

using platform::NowPlayingInfoCenter;
using testsupport::drainMainLoop;

using Strings = std::vector<std::string>;

class KLAudioPlayerControllerTest : public testsupport::MusicQueueTest {
 protected:
  // Reads one key of the now-playing info; nullopt when nothing is published or the key is absent,
  // so a comparison with a Value fails instead of throwing.
  static std::optional<platform::Value> published(const char* key) {
    const auto& info = NowPlayingInfoCenter::defaultCenter().nowPlayingInfo();
    if (!info || !info->contains(key)) return std::nullopt;
    return info->at(key);
  }
  // Both read the underlying player; the exact comparisons made with them, such as a time of 3 or
  // 1, rely on the virtual clock stepping exactly.
  static float rate() { return player().player()->rate(); }
  static double time() { return player().player()->currentTime().seconds(); }
};

TEST_F(KLAudioPlayerControllerTest, TracksPlayOneAfterAnotherAndTheLastPausesAtItsEnd) {
  const auto tracks = threeTracks();
  int started = 0;
  // Counts PlaybackStartedNotification posts across the whole test, one for each track that
  // starts.
  const auto startedObservation = platform::NotificationCenter::defaultCenter().addObserver(
      "PlaybackStartedNotification", nullptr, [&started](const platform::Notification&) { ++started; });

  // Setting a queue without choosing a track already gives one stop and one start, yet nothing
  // plays.
  manager().setFilesWithRecordList(tracks);
  EXPECT_EQ(notifications, (Strings{"stop", "start"})) << "the new player's first status moves the queue on";
  EXPECT_FALSE(manager().isPlaying());
  notifications.clear();

  // Choosing index 0 loads the first track and titles the screen by position and count.
  manager().playTrackAtIndex(0);
  EXPECT_EQ(notifications, (Strings{"stop", "start"}));
  EXPECT_EQ(playingPath(), tracks[0]->localPath());
  EXPECT_EQ(player().title(), "1 of 3");
  notifications.clear();
  drainMainLoop();
  // The started notification has not come by 0.25 s of play but has by 0.375 s, so it comes in
  // between.
  advance(0.25);
  EXPECT_EQ(started, 0);
  advance(0.125);
  EXPECT_EQ(started, 1);

  // 0.25 + 0.125 + 0.625 = 1 s of play, published as a whole 1, and after one more second as 2.
  advance(0.625);
  EXPECT_EQ(published(NowPlayingInfoCenter::nowPlayingInfoPropertyElapsedPlaybackTime), platform::Value(1));
  advance(1);
  EXPECT_EQ(published(NowPlayingInfoCenter::nowPlayingInfoPropertyElapsedPlaybackTime), platform::Value(2));

  // The fourth second ends the first 3 s track, so the queue moves to index 1 with one stop and
  // start.
  advance(1);
  EXPECT_EQ(player().selectedIndex(), 1U);
  EXPECT_EQ(playingPath(), tracks[1]->localPath());
  EXPECT_EQ(notifications, (Strings{"stop", "start"}));

  // Two 3 s steps, with the loop drained between them, end the second track and then the third;
  // the last end adds no stop, pauses the manager and leaves the time at 3 s.
  advance(3);
  drainMainLoop();
  advance(3);
  EXPECT_EQ(player().selectedIndex(), 2U);
  EXPECT_EQ(notifications, (Strings{"stop", "start", "stop", "start"})) << "no stop at the last end";
  EXPECT_FALSE(manager().isPlaying());
  EXPECT_EQ(time(), 3);
  EXPECT_EQ(started, 3);
}

TEST_F(KLAudioPlayerControllerTest, ModesChooseTheNextTrackAndIndexesOutsideTheQueueAreIgnored) {
  enum class Action { Next, Previous, EndOfTrack, PlayPastTheCount };
  struct Case {
    const char* name;
    bool shuffle;
    int repeatToggles;  // 1 repeats all, 2 repeats one
    std::uint64_t from;
    Action action;
    std::optional<std::uint64_t> to;  // none: as the shuffle says
    bool loads;
  };
  // repeatToggles counts presses of the repeat button from no repeat; `to` left empty means the
  // shuffle's pick, and `loads` means a stop and start pair is expected.
  const Case cases[] = {
      {"no mode, end of the last", false, 0, 2, Action::EndOfTrack, 2, false},
      {"repeat all, next at the last", false, 1, 2, Action::Next, 0, true},
      {"repeat all, end of the last", false, 1, 2, Action::EndOfTrack, 0, true},
      {"repeat one, next", false, 2, 1, Action::Next, 1, true},
      {"repeat one, end", false, 2, 1, Action::EndOfTrack, 1, true},
      {"shuffle, next", true, 0, 0, Action::Next, std::nullopt, true},
      {"shuffle and repeat one, end", true, 2, 2, Action::EndOfTrack, std::nullopt, true},
      {"previous at the first", false, 0, 0, Action::Previous, 0, false},
      {"previous", false, 0, 2, Action::Previous, 1, true},
      {"an index past the count", false, 0, 1, Action::PlayPastTheCount, 1, false},
  };
  // Each row restarts the same three tracks from its `from` index before the modes are set.
  const auto tracks = threeTracks();
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    startPlaying(tracks, row.from);
    // Repeat is toggled until the mode matches the row, since presses cycle through all, one and
    // none.
    if (row.shuffle != player().shuffle()) player().toggleShuffle();
    while ((player().repeatAll() ? 1 : player().repeatOne() ? 2 : 0) != row.repeatToggles) player().toggleRepeat();
    // The expected shuffle index is drawn from rand seeded with 7, modulo the count; reseeding
    // with 7 leaves the player to draw that same value, provided it draws from rand the same way.
    std::srand(7);
    const std::uint64_t shuffled = static_cast<std::uint64_t>(std::rand()) % tracks.size();
    std::srand(7);

    switch (row.action) {
      case Action::Next:
        player().next();
        break;
      case Action::Previous:
        player().previous();
        break;
      case Action::EndOfTrack:
        // Enough virtual time for the current track to end, as the first test showed with 3 s.
        advance(3);
        break;
      case Action::PlayPastTheCount:
        // tracks.size() is one past the last index, so the request must leave the selection and
        // playback as they were.
        manager().playTrackAtIndex(tracks.size());
        break;
    }
    drainMainLoop();

    // value_or takes the precomputed shuffle pick wherever the row gives no fixed index.
    EXPECT_EQ(player().selectedIndex(), row.to.value_or(shuffled));
    EXPECT_EQ(notifications, (row.loads ? Strings{"stop", "start"} : Strings{}));
    // Whatever the action, the playing path must be that of the selected track.
    EXPECT_EQ(playingPath(), tracks[player().selectedIndex()]->localPath());
  }
}

TEST_F(KLAudioPlayerControllerTest, TheSameQueueKeepsThePlaybackAndAnotherSilencesItUntilATrackIsChosen) {
  const auto tracks = threeTracks();
  startPlaying(tracks, 1);
  advance(1);
  // Held weakly, so the test does not keep the first player alive; expired() later shows that the
  // manager dropped it.
  const std::weak_ptr<KLAVPlayer> firstPlayer = player().player();

  // Other handles to the same stored records.
  std::vector<std::shared_ptr<KLFile>> fetched;
  // objectForPrimaryKey gives new handles to the same records; the same keys in the same order
  // count as the same queue, so the player, its time of 1 s and the notifications stay as they
  // were.
  for (const auto& track : tracks) fetched.push_back(store_->objectForPrimaryKey<KLFile>(*track->uniqueKey()));
  manager().setFilesWithRecordList(fetched);
  EXPECT_EQ(player().player(), firstPlayer.lock());
  EXPECT_TRUE(manager().isPlaying());
  EXPECT_EQ(time(), 1);
  EXPECT_TRUE(notifications.empty());

  // The same playlist in another order is another queue.
  manager().setFilesWithRecordList({tracks[2], tracks[1], tracks[0]});
  // Reversed order is a new queue: the old player is released, the new one has no item, and even 5
  // s later nothing plays until a track is chosen.
  EXPECT_TRUE(firstPlayer.expired()) << "dropped, so silent at once";
  EXPECT_EQ(notifications, (Strings{"stop", "start"})) << "the new player's first status";
  EXPECT_EQ(player().player()->currentItem(), nullptr);
  EXPECT_FALSE(manager().isPlaying());
  advance(5);
  EXPECT_FALSE(manager().isPlaying());

  // Index 0 of the new order is tracks[2].
  manager().playTrackAtIndex(0);
  drainMainLoop();
  EXPECT_TRUE(manager().isPlaying());
  EXPECT_EQ(playingPath(), tracks[2]->localPath());
}

TEST_F(KLAudioPlayerControllerTest, TheEndOfAnotherPlayersItemAdvancesTheQueue) {
  startPlaying(threeTracks(), 0);
  const std::string clip = KLHelper::downloadsDirectory() + "/clip.mp4";
  // A 1 s clip is declared to the simulated engine and played by a separate Player; its end, 1 s
  // later, must advance the audio queue to index 1.
  platform::playback::declareSimulatedDuration(clip, 1);
  const auto videoPlayer = platform::make<platform::Player>();
  videoPlayer->replaceCurrentItemWithPlayerItem(platform::PlayerItem::make(platform::URL::fileURLWithPath(clip)));
  videoPlayer->play();
  drainMainLoop();

  advance(1);

  EXPECT_EQ(player().selectedIndex(), 1U);
  EXPECT_EQ(notifications, (Strings{"stop", "start"}));
}

TEST_F(KLAudioPlayerControllerTest, ATrackThatCannotPlayStaysWithoutMovingOn) {
  // A record with no declared duration and no file behind it, followed by a playable 3 s track.
  startPlaying({storedTrack("gone.mp3", std::nullopt), storedTrack("two.mp3", 3)}, 0);

  // Ten seconds later the failed item is still current, at index 0, and no stop or start has been
  // recorded.
  advance(10);

  EXPECT_EQ(player().player()->currentItem()->status(), platform::PlayerItemStatus::Failed);
  EXPECT_EQ(player().selectedIndex(), 0U);
  EXPECT_TRUE(notifications.empty());
}

TEST_F(KLAudioPlayerControllerTest, APlayerThatFailsMovesTheQueueOnAtOnce) {
  const auto tracks = threeTracks();
  startPlaying(tracks, 0);
  // The engine is set to fail, so the player made for the next queue fails; its Failed status
  // moves the new two-track queue from index 0 to 1 at once and logs "PlayerStatusFailed".
  platform::playback::setSimulatedEngineFails(true);
  platform::clearLoggedMessages();

  manager().setFilesWithRecordList({tracks[1], tracks[2]});

  EXPECT_EQ(player().player()->status(), platform::PlayerStatus::Failed);
  EXPECT_EQ(player().selectedIndex(), 1U);
  const auto logged = platform::loggedMessages();
  EXPECT_NE(std::ranges::find(logged, "PlayerStatusFailed"), logged.end());
}

TEST_F(KLAudioPlayerControllerTest, InterruptionsPauseAndResumeWhatPlayedOneTurnAfterTheyEnd) {
  auto& session = platform::AudioSession::sharedInstance();
  // Setting up media services sets the shared session's category to playback and activates it.
  player().setUpMediaServices();
  EXPECT_EQ(session.category(), platform::AudioSession::categoryPlayback);
  EXPECT_TRUE(session.isActive());
  startPlaying(threeTracks(), 0);

  // Began pauses and marks the player interrupted; Ended with the resume option clears the mark,
  // but playback returns only after a main loop turn.
  session.postInterruption(platform::AudioSession::InterruptionType::Began);
  EXPECT_TRUE(player().interrupted());
  EXPECT_FALSE(manager().isPlaying());
  session.postInterruption(platform::AudioSession::InterruptionType::Ended,
                           platform::AudioSession::interruptionOptionShouldResume);
  EXPECT_FALSE(player().interrupted());
  EXPECT_FALSE(manager().isPlaying()) << "not before the next turn";
  drainMainLoop();
  EXPECT_TRUE(manager().isPlaying());

  // play() toggles, so here it pauses a playing track; an Ended without the resume option then
  // leaves it paused.
  player().play();  // paused by the person
  session.postInterruption(platform::AudioSession::InterruptionType::Began);
  session.postInterruption(platform::AudioSession::InterruptionType::Ended);
  drainMainLoop();
  // Across the pause by the person and two interruptions, only one stop is recorded.
  EXPECT_FALSE(manager().isPlaying());
  EXPECT_EQ(notifications, (Strings{"stop"})) << "interruptions tell the delegate nothing";
}

TEST_F(KLAudioPlayerControllerTest, TheLastTracksEndDuringAnInterruptionPlaysOn) {
  auto& session = platform::AudioSession::sharedInstance();
  player().setUpMediaServices();
  // One 3 s track; the person resumes it with play() while the interruption is still marked.
  startPlaying({storedTrack("only.mp3", 3)}, 0);
  session.postInterruption(platform::AudioSession::InterruptionType::Began);
  player().play();  // resumed by the person while the interruption lasts

  // Its end during the interruption records a second start, leaves the rate at 1 and keeps the
  // interrupted mark.
  advance(3);

  EXPECT_EQ(notifications, (Strings{"start", "start"}));
  EXPECT_EQ(rate(), 1);
  EXPECT_TRUE(player().interrupted());
}

TEST_F(KLAudioPlayerControllerTest, AFailedActivationIsLoggedAndPlaybackGoesOn) {
  // The next activation fails with an error whose localized description is "Session refused"; that
  // text must appear in the log while playback still starts.
  platform::AudioSession::sharedInstance().setActivationFailure(
      platform::Error{"AudioSessionErrorDomain", 5, {{platform::Error::localizedDescriptionKey, "Session refused"}}});
  platform::clearLoggedMessages();

  player().setUpMediaServices();
  startPlaying(threeTracks(), 0);

  const auto logged = platform::loggedMessages();
  EXPECT_NE(std::ranges::find(logged, "Session refused"), logged.end());
  EXPECT_TRUE(manager().isPlaying());
}

TEST_F(KLAudioPlayerControllerTest, RemoteCommandsActByStateAndPosition) {
  using Subtype = platform::EventSubtype;
  struct Case {
    const char* name;
    bool playing;
    std::uint64_t from;
    std::vector<Subtype> commands;
    std::uint64_t to;
    float rate;
    double publishedRate;
  };
  // Each row checks the index, the player's rate and the published rate after its commands; the
  // published rate stays 1 except while seeking, where it matches the player's 2 or -2.
  const Case cases[] = {
      {"play while paused", false, 0, {Subtype::RemoteControlPlay}, 0, 1, 1},
      {"play while playing", true, 0, {Subtype::RemoteControlPlay}, 0, 1, 1},
      {"pause while playing", true, 0, {Subtype::RemoteControlPause}, 0, 0, 1},
      {"pause while paused", false, 0, {Subtype::RemoteControlPause}, 0, 0, 1},
      {"stop", true, 0, {Subtype::RemoteControlStop}, 0, 1, 1},
      {"toggle while playing", true, 0, {Subtype::RemoteControlTogglePlayPause}, 0, 0, 1},
      {"toggle while paused", false, 0, {Subtype::RemoteControlTogglePlayPause}, 0, 1, 1},
      {"next at the first", true, 0, {Subtype::RemoteControlNextTrack}, 1, 1, 1},
      {"next at the last", true, 2, {Subtype::RemoteControlNextTrack}, 2, 1, 1},
      {"previous at the first", true, 0, {Subtype::RemoteControlPreviousTrack}, 0, 1, 1},
      {"previous at the last", true, 2, {Subtype::RemoteControlPreviousTrack}, 1, 1, 1},
      {"seeking forward", true, 0, {Subtype::RemoteControlBeginSeekingForward}, 0, 2, 2},
      {"seeking forward, then not",
       true,
       0,
       {Subtype::RemoteControlBeginSeekingForward, Subtype::RemoteControlEndSeekingForward},
       0,
       1,
       1},
      {"seeking backward", true, 1, {Subtype::RemoteControlBeginSeekingBackward}, 1, -2, -2},
      {"seeking backward, then not",
       true,
       1,
       {Subtype::RemoteControlBeginSeekingBackward, Subtype::RemoteControlEndSeekingBackward},
       1,
       1,
       1},
  };
  // The remote commands are reached through the media services, set up once for all rows.
  player().setUpMediaServices();
  // A text field edited meanwhile does not keep the commands from the player.
  const auto window = platform::make<platform::Window>(platform::Rect::make(0, 0, 320, 480));
  // A focused text field in a key window must not keep the remote commands from the player.
  window->makeKeyAndVisible();
  const auto field = platform::make<platform::TextField>();
  window->addSubview(field);
  ASSERT_TRUE(field->becomeFirstResponder());
  field->setText("edited");
  const auto tracks = threeTracks();
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    // Rows up to "previous at the first" run with the field focused; from that row on it has
    // resigned.
    if (row.name == std::string("previous at the first")) (void)field->resignFirstResponder();
    startPlaying(tracks, row.from);
    // Every row plays one second first; play() then toggles to pause for the rows marked as
    // paused.
    advance(1);
    if (!row.playing) player().play();

    for (const Subtype command : row.commands) {
      // Each command is delivered as a remote-control event, in the row's order, before the main
      // loop is drained.
      platform::RemoteControl::sharedInstance().deliverEvent(platform::Event{platform::EventType::RemoteControl, command});
    }
    drainMainLoop();

    EXPECT_EQ(player().selectedIndex(), row.to);
    EXPECT_EQ(rate(), row.rate);
    EXPECT_EQ(published(NowPlayingInfoCenter::nowPlayingInfoPropertyPlaybackRate), platform::Value(row.publishedRate));
  }
}

TEST_F(KLAudioPlayerControllerTest, SeekingBackStopsAtTheStartOfTheTrack) {
  player().setUpMediaServices();
  // Track at index 1, two seconds in.
  startPlaying(threeTracks(), 1);
  advance(2);

  // Pressing Rewind without release plays backward: half a second at rate -2 moves the time from 2
  // to 1.
  platform::RemoteControl::sharedInstance().handleMediaKey(platform::RemoteControl::MediaKey::Rewind,
                                                           platform::RemoteControl::KeyAction::Press);
  advance(0.5);
  EXPECT_EQ(time(), 1);
  // One more second would reach -1; the time stops at 0, the rate drops to 0, and the track stays
  // selected with no stop or start.
  advance(1);

  EXPECT_EQ(time(), 0);
  EXPECT_EQ(rate(), 0);
  EXPECT_EQ(player().selectedIndex(), 1U);
  EXPECT_TRUE(notifications.empty());
}

}  // namespace
