#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/KLHelper.h"
#include "files/KLFile.h"
#include "files/KLFileType.h"
#include "media/KLMusicPlaylistManager.h"
#include "platform/base/Clock.h"
#include "platform/base/Path.h"
#include "platform/base/UUID.h"
#include "platform/media/PlaybackEngines.h"
#include "platform/media/PlayerItem.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/store/ObjectStore.h"
#include "tests/support/MainLoop.h"

namespace testsupport {

// Playlist tracks as stored records, played by the music playlist manager on the simulated
// engine and (unless a fixture says otherwise) virtual time, with the manager's two notifications recorded as "start" and
// "stop" (and "start with object" should one carry an object).
class MusicQueueTest : public testing::Test {
 protected:
  void SetUp() override {
    if (virtualTime_) platform::clock::useVirtualTime(platform::Date{1'000'000});
    KLFileType::loadAllFileTypes();
    store_ = platform::ObjectStore::defaultStore();
    ASSERT_TRUE(store_);
    for (const char* name : {KLMusicPlaylistManager::didStartPlayingNotification,
                             KLMusicPlaylistManager::didStopPlayingNotification}) {
      const std::string word = name == std::string(KLMusicPlaylistManager::didStartPlayingNotification) ? "start" : "stop";
      observations_.push_back(platform::NotificationCenter::defaultCenter().addObserver(
          name, nullptr, [this, word](const platform::Notification& notification) {
            notifications.push_back(notification.object ? word + " with object" : word);
          }));
    }
  }

  // A stored record of a track below the downloads folder that lasts `seconds` on the
  // simulated engine (its file need not exist); without a duration, the engine looks for its
  // file.
  std::shared_ptr<KLFile> storedTrack(const std::string& fileName, std::optional<double> seconds,
                                      const std::string& title = "") {
    auto record = std::make_shared<KLFile>();
    record->setUniqueKey(platform::UUID().UUIDString());
    record->setRelativePath("/" + fileName);
    record->setFile(platform::path::deletingPathExtension(fileName));
    record->setExtension(platform::path::pathExtension(fileName));
    record->setAudioTitle(title);
    EXPECT_TRUE(store_->write([&] { EXPECT_TRUE(store_->add(record)); }));
    if (seconds) platform::playback::declareSimulatedDuration(record->localPath(), *seconds);
    return record;
  }

  // Three tracks of 3 seconds each.
  std::vector<std::shared_ptr<KLFile>> threeTracks() {
    return {storedTrack("one.mp3", 3), storedTrack("two.mp3", 3), storedTrack("three.mp3", 3)};
  }

  static KLMusicPlaylistManager& manager() { return *KLMusicPlaylistManager::sharedInstance(); }
  static KLAudioPlayerController& player() { return *manager().audioPlayer(); }

  // The queue set and the track at `index` started and loaded, the notifications cleared.
  void startPlaying(const std::vector<std::shared_ptr<KLFile>>& tracks, std::uint64_t index) {
    manager().setFilesWithRecordList(tracks);
    manager().playTrackAtIndex(index);
    drainMainLoop();
    notifications.clear();
  }

  // The path of the file the player's current item plays; empty without one.
  static std::string playingPath() {
    const auto& currentPlayer = player().player();
    const auto item = currentPlayer ? currentPlayer->currentItem() : nullptr;
    return item ? item->url().path() : "";
  }

  static void advance(double seconds) {
    platform::clock::advance(seconds);
    drainMainLoop();
  }

  std::vector<std::string> notifications;
  std::shared_ptr<platform::ObjectStore> store_;
  // Cleared by fixtures that play on real time.
  bool virtualTime_ = true;

 private:
  std::vector<platform::Subscription> observations_;
};

}  // namespace testsupport
