#pragma once

// A playlist put in the app's store by the test before the program starts, as the
// add-to-playlist screen would have made it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/KLHelper.h"
#include "files/KLFileManager.h"
#include "media/KLPlaylist.h"
#include "platform/base/UUID.h"
#include "platform/store/ObjectStore.h"
#include "tests/support/MainLoop.h"
#include "tests/support/fixtures/MediaFixtures.h"

namespace testsupport {

struct StoredTrack {
  MediaFixture fixture;
  std::string title;  // empty: the tags' title
  bool hasCover = false;
};

// The playlist `title` of `tracks`, each a file of its fixture in the downloads folder with a
// record of its own; returns once every cover is written.
inline void storePlaylist(const std::string& title, const std::vector<StoredTrack>& tracks) {
  const auto store = platform::ObjectStore::defaultStore();
  ASSERT_TRUE(store);
  auto playlist = std::make_shared<KLPlaylist>();
  playlist->setUniqueKey(platform::UUID().UUIDString());
  playlist->setTitle(title);
  ASSERT_TRUE(store->write([&] { ASSERT_TRUE(store->add(playlist)); }));
  for (const auto& track : tracks) {
    const auto record = KLFileManager::sharedInstance().createFileAtPath(
        makeMediaFixture(track.fixture, KLHelper::downloadsDirectory()));
    ASSERT_TRUE(record);
    if (track.hasCover) {
      ASSERT_TRUE(runMainLoopUntil([&] { return record->audioArtworkRelativePath() != ""; }, 20));
    }
    ASSERT_TRUE(store->write([&] {
      if (!track.title.empty()) record->setAudioTitle(track.title);
      playlist->files().addObject(record);
    }));
  }
}

}  // namespace testsupport
