// The now-playing dictionary and the commands, as a client of the session bus sees them.
#include "platform/media/NowPlayingInfoCenter.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/base/Log.h"
#include "platform/base/URL.h"
#include "platform/media/PlaybackEngines.h"
#include "platform/media/Player.h"
#include "platform/media/RemoteControl.h"
#include "platform/storage/AppHome.h"
#include "tests/support/MainLoop.h"
#include "tests/support/SessionBus.h"

namespace platform {
namespace {

using testsupport::runMainLoopUntil;
using testsupport::VariantHandle;

// The service, object and interface names that the center publishes on the session bus, under
// which the test looks it up.
constexpr const char* busName = "org.mpris.MediaPlayer2.vexmo";
constexpr const char* objectPath = "/org/mpris/MediaPlayer2";
constexpr const char* playerInterface = "org.mpris.MediaPlayer2.Player";

// Reads the whole file as bytes. A missing file gives an empty string.
std::string readFile(const std::string& path) {
  std::ifstream stream(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(stream), {});
}

class NowPlayingInfoCenterTest : public testing::Test {
 protected:
  // Reads the property once, with no waiting. Use it only after a wait has shown the bus is up to
  // date.
  VariantHandle playerProperty(const char* name) { return bus_.property(busName, objectPath, playerInterface, name); }

  // The player property once it reads `expected` (the bus thread catches up with the main one).
  bool waitForString(const char* name, const std::string& expected) {
    return bus_.waitForStringProperty(busName, objectPath, playerInterface, name, expected);
  }

  // Each test gets its own bus_ as a fixture member.
  testsupport::PrivateSessionBus bus_;
};

TEST_F(NowPlayingInfoCenterTest, TheBusShowsTheDictionaryWithItsArtworkAndWhetherAPlayerPlays) {
  ASSERT_TRUE(bus_.isConnected());
  const auto image = Image::imageNamed("AlbumIconLarge");
  ASSERT_TRUE(image);
  // The values mix a double duration, an int rate and an int64 elapsed time, so each numeric kind
  // has to reach the bus.
  NowPlayingInfoCenter::defaultCenter().setNowPlayingInfo(Dictionary{
      {NowPlayingInfoCenter::mediaItemPropertyTitle, "Sonata \u266a"},
      {NowPlayingInfoCenter::mediaItemPropertyArtist, "Someone"},
      {NowPlayingInfoCenter::mediaItemPropertyPlaybackDuration, 215.5},
      {NowPlayingInfoCenter::nowPlayingInfoPropertyPlaybackRate, 2},
      {NowPlayingInfoCenter::nowPlayingInfoPropertyElapsedPlaybackTime, std::int64_t{12}},
      {NowPlayingInfoCenter::mediaItemPropertyArtwork, *NowPlayingInfoCenter::artworkWithImage(*image)},
  });
  ASSERT_TRUE(bus_.waitForOwner(busName));
  // Status is Paused although the dictionary says rate 2: it follows whether a player is playing,
  // and none has been made yet.
  ASSERT_TRUE(waitForString("PlaybackStatus", "Paused"));

  const auto metadata = playerProperty("Metadata");
  ASSERT_TRUE(metadata);
  const gchar* title = nullptr;
  gint64 length = 0;
  const gchar* artUrl = nullptr;
  EXPECT_TRUE(g_variant_lookup(metadata.get(), "xesam:title", "&s", &title));
  EXPECT_STREQ(title, "Sonata \u266a");
  const VariantHandle artists(g_variant_lookup_value(metadata.get(), "xesam:artist", G_VARIANT_TYPE_STRING_ARRAY));
  ASSERT_TRUE(artists);
  const VariantHandle firstArtist(g_variant_get_child_value(artists.get(), 0));
  EXPECT_STREQ(g_variant_get_string(firstArtist.get(), nullptr), "Someone");
  EXPECT_TRUE(g_variant_lookup(metadata.get(), "mpris:length", "x", &length));
  // 215.5 s is published as 215,500,000 µs.
  EXPECT_EQ(length, 215'500'000);
  ASSERT_TRUE(g_variant_lookup(metadata.get(), "mpris:artUrl", "&s", &artUrl));
  // The artwork is published as a file URL in the temporary directory, and that file must match
  // the source image byte for byte.
  const std::string artworkPath = URL::fromString(artUrl)->path();
  EXPECT_EQ(std::filesystem::path(artworkPath).parent_path(), apphome::temporaryDirectory());
  EXPECT_EQ(readFile(artworkPath), readFile(image->path()));
  EXPECT_DOUBLE_EQ(g_variant_get_double(playerProperty("Rate").get()), 2);
  // 12 s elapsed becomes 12,000,000 µs.
  EXPECT_EQ(g_variant_get_int64(playerProperty("Position").get()), 12'000'000);

  const std::string song = apphome::temporaryDirectory() + "/song.mp3";
  // song.mp3 is never written. The test only declares a 60-second duration for its path.
  playback::declareSimulatedDuration(song, 60);
  const auto player = make<Player>();
  player->replaceCurrentItemWithPlayerItem(PlayerItem::make(URL::fileURLWithPath(song)));
  player->play();
  EXPECT_TRUE(waitForString("PlaybackStatus", "Playing"));
  player->pause();
  EXPECT_TRUE(waitForString("PlaybackStatus", "Paused"));
}

TEST_F(NowPlayingInfoCenterTest, CommandsFromTheBusReachTheRemoteControlInOrder) {
  class Receiver : public RemoteControlResponder {
   public:
    [[nodiscard]] bool canBecomeFirstResponder() const override { return true; }
    // Records subtypes in the order they arrive, so the comparison below checks ordering.
    void remoteControlReceivedWithEvent(const Event& event) override { subtypes.push_back(event.subtype); }
    std::vector<EventSubtype> subtypes;
  } receiver;
  // Without becoming first responder, the receiver would get none of the commands.
  ASSERT_TRUE(receiver.becomeFirstResponder());
  RemoteControl::sharedInstance().beginReceivingRemoteControlEvents();
  ASSERT_TRUE(bus_.waitForOwner(busName));

  for (const char* method : {"Play", "Pause", "Stop", "PlayPause", "Next", "Previous", "Raise"}) {
    // Raise belongs to the root interface, not the player one.
    const bool isRoot = std::string(method) == "Raise";
    EXPECT_TRUE(bus_.call(busName, objectPath, isRoot ? "org.mpris.MediaPlayer2" : playerInterface, method)) << method;
  }

  // Seven calls but six events: Raise gives the remote control nothing. Waiting for six and then
  // comparing the whole list shows both the order and that no extra event came.
  ASSERT_TRUE(runMainLoopUntil([&] { return receiver.subtypes.size() == 6; }));
  EXPECT_EQ(receiver.subtypes,
            (std::vector<EventSubtype>{EventSubtype::RemoteControlPlay, EventSubtype::RemoteControlPause,
                                       EventSubtype::RemoteControlStop, EventSubtype::RemoteControlTogglePlayPause,
                                       EventSubtype::RemoteControlNextTrack, EventSubtype::RemoteControlPreviousTrack}));
}

TEST(NowPlayingInfoCenterWithoutBusTest, KeepsTheDictionaryAndSaysWhyNothingIsPublished) {
  // Points the bus address at a socket that does not exist, so connecting fails. The 1 overwrites
  // any existing value, and the change lasts for the rest of the process.
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
  const Dictionary info{{NowPlayingInfoCenter::mediaItemPropertyTitle, "Quiet"}};

  NowPlayingInfoCenter::defaultCenter().setNowPlayingInfo(info);

  // The dictionary is still kept and read back unchanged, even though nothing is published.
  EXPECT_EQ(NowPlayingInfoCenter::defaultCenter().nowPlayingInfo(), info);
  EXPECT_TRUE(runMainLoopUntil([] {
    // Succeeds once any logged line starts with "No session bus".
    const auto logged = loggedMessages();
    return std::ranges::any_of(logged, [](const std::string& line) { return line.starts_with("No session bus"); });
  }));
}

}  // namespace
}  // namespace platform
