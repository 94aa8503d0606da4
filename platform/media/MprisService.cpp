/*
 * Puts the app on the session bus as an MPRIS player, served from one detached thread that runs
 * its own GLib main context. The main thread writes the now-playing dictionary and the playing
 * flag into the mutex-guarded Shared block and asks for an update. The bus thread copies them out,
 * turns them into property values and sends PropertiesChanged for what differs. Commands travel
 * the other way: they are posted to the main queue as remote-control events. The free setPlaying()
 * counts playing players, so the service hears only of the switch between none and some.
 */
#include "platform/media/MprisService.h"

#include <gio/gio.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <set>
#include <string_view>
#include <thread>

#include "platform/base/Log.h"
#include "platform/base/Path.h"
#include "platform/base/URL.h"
#include "platform/media/NowPlayingInfoCenter.h"
#include "platform/media/PlaybackActivity.h"
#include "platform/media/RemoteControl.h"
#include "platform/runtime/DispatchQueue.h"
#include "platform/runtime/ThreadRules.h"
#include "platform/storage/AppHome.h"
#include "platform/storage/AtomicFile.h"

namespace platform::media_detail {
namespace {

constexpr const char* rootInterface = "org.mpris.MediaPlayer2";
constexpr const char* playerInterface = "org.mpris.MediaPlayer2.Player";
// Times are seconds in the dictionary and microseconds on the bus, so 12.5 seconds becomes
// 12500000.
constexpr double microsecondsPerSecond = 1e6;

// connect() registers each interface in this document at objectPath, so a member missing here
// cannot be called or read.
constexpr const char* introspection = R"(
<node>
  <interface name="org.mpris.MediaPlayer2">
    <method name="Raise"/>
    <method name="Quit"/>
    <property name="CanQuit" type="b" access="read"/>
    <property name="CanRaise" type="b" access="read"/>
    <property name="HasTrackList" type="b" access="read"/>
    <property name="Identity" type="s" access="read"/>
    <property name="SupportedUriSchemes" type="as" access="read"/>
    <property name="SupportedMimeTypes" type="as" access="read"/>
  </interface>
  <interface name="org.mpris.MediaPlayer2.Player">
    <method name="Next"/>
    <method name="Previous"/>
    <method name="Pause"/>
    <method name="PlayPause"/>
    <method name="Stop"/>
    <method name="Play"/>
    <method name="Seek"><arg direction="in" name="Offset" type="x"/></method>
    <method name="SetPosition">
      <arg direction="in" name="TrackId" type="o"/>
      <arg direction="in" name="Position" type="x"/>
    </method>
    <method name="OpenUri"><arg direction="in" name="Uri" type="s"/></method>
    <signal name="Seeked"><arg name="Position" type="x"/></signal>
    <property name="PlaybackStatus" type="s" access="read"/>
    <property name="Rate" type="d" access="read"/>
    <property name="Metadata" type="a{sv}" access="read"/>
    <property name="Volume" type="d" access="read"/>
    <property name="Position" type="x" access="read"/>
    <property name="MinimumRate" type="d" access="read"/>
    <property name="MaximumRate" type="d" access="read"/>
    <property name="CanGoNext" type="b" access="read"/>
    <property name="CanGoPrevious" type="b" access="read"/>
    <property name="CanPlay" type="b" access="read"/>
    <property name="CanPause" type="b" access="read"/>
    <property name="CanSeek" type="b" access="read"/>
    <property name="CanControl" type="b" access="read"/>
  </interface>
</node>)";

// The commands a client may send, as the remote-control events they stand for.
std::optional<EventSubtype> subtypeOfCommand(std::string_view method) {
  if (method == "Play") return EventSubtype::RemoteControlPlay;
  if (method == "Pause") return EventSubtype::RemoteControlPause;
  if (method == "Stop") return EventSubtype::RemoteControlStop;
  if (method == "PlayPause") return EventSubtype::RemoteControlTogglePlayPause;
  if (method == "Next") return EventSubtype::RemoteControlNextTrack;
  if (method == "Previous") return EventSubtype::RemoteControlPreviousTrack;
  // Every other method, such as Seek or Raise, yields none and is answered without an event.
  return std::nullopt;
}

// The number at `key`, or none when it is absent, when asReal() gives none, or when it is NaN or
// infinite, so the later llround calls always get a finite input.
std::optional<double> numberIn(const Dictionary& dictionary, const char* key) {
  const auto found = dictionary.find(key);
  if (found == dictionary.end()) return std::nullopt;
  const auto number = found->second.asReal();
  if (!number || !std::isfinite(*number)) return std::nullopt;
  return number;
}

// The string at `key`, or none when it is absent or holds no string.
std::optional<std::string> stringIn(const Dictionary& dictionary, const char* key) {
  const auto found = dictionary.find(key);
  if (found == dictionary.end() || !found->second.asString()) return std::nullopt;
  return *found->second.asString();
}

// Main thread: which players play.
std::set<const void*>& playingPlayers() {
  // Allocated once and never deleted, so the set is still there during static destruction at exit.
  static auto* players = new std::set<const void*>;
  return *players;
}

}  // namespace

// Keeps one entry per player pointer, so repeating the same answer changes nothing. The service is
// told only when the set goes from empty to not empty or back: with two players playing, one
// stopping leaves one entry and makes no call.
void setPlaying(const void* player, bool playing) {
  requireMainThread();
  auto& players = playingPlayers();
  const bool wasAnyPlaying = !players.empty();
  if (playing) {
    players.insert(player);
  } else {
    players.erase(player);
  }
  if (wasAnyPlaying != !players.empty()) MprisService::sharedInstance().setPlaying(!players.empty());
}

// Everything that lives on the bus thread: the connection and what the properties show.
class MprisService::BusThread {
 public:
  BusThread(MprisService& service, std::string artworkFolder)
      : service_(service), artworkFolder_(std::move(artworkFolder)) {}

  // Connects, registers and serves the bus until the process ends; returns at once when
  // there is no session bus.
  void run() {
    // The context becomes thread default before connecting, so GDBus dispatches the registered
    // object's callbacks and the name callback on this thread's loop.
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    // With no bus, busContext stays null, so scheduleUpdate() keeps queuing nothing.
    if (!connect()) {
      g_main_context_pop_thread_default(context);
      g_main_context_unref(context);
      return;
    }
    {
      // Marked as scheduled before the first update(), which clears the flag once it has copied
      // the state. Anything published before start() is read by this first pass.
      const std::lock_guard lock(service_.shared_.mutex);
      service_.shared_.busContext = context;
      service_.shared_.busThread = this;
      service_.shared_.updateScheduled = true;
    }
    update();
    // Never returns, so the loop and this object live until the process ends.
    GMainLoop* loop = g_main_loop_new(context, FALSE);
    g_main_loop_run(loop);
  }

  // Brings the properties up to date with what the main thread published last, and tells
  // the bus what changed.
  void update() {
    std::optional<Dictionary> info;
    bool playing = false;
    {
      // Copies under the lock and works unlocked afterwards, so the main thread never waits on bus
      // work.
      const std::lock_guard lock(service_.shared_.mutex);
      info = service_.shared_.nowPlayingInfo;
      playing = service_.shared_.playing;
      // Cleared together with the copy, so a change made after this point schedules another pass.
      service_.shared_.updateScheduled = false;
    }
    const Dictionary values = info.value_or(Dictionary{});
    const auto title = stringIn(values, NowPlayingInfoCenter::mediaItemPropertyTitle);
    const auto artist = stringIn(values, NowPlayingInfoCenter::mediaItemPropertyArtist);
    const auto duration = numberIn(values, NowPlayingInfoCenter::mediaItemPropertyPlaybackDuration);
    // A new title or artist counts as a new track: the counter feeds the trackid that metadata()
    // builds, so clients see a different track.
    if (title != title_ || artist != artist_) ++trackNumber_;
    const bool artworkChanged = updateArtwork(values);
    const bool metadataChanged = artworkChanged || title != title_ || artist != artist_ || duration != duration_;
    title_ = title;
    artist_ = artist;
    duration_ = duration;
    // Playing follows setPlaying(). Otherwise a dictionary gives Paused, and no dictionary gives
    // Stopped.
    const std::string status = playing ? "Playing" : info ? "Paused" : "Stopped";
    // Rate is 1 when the key is absent or not finite.
    const double rate = numberIn(values, NowPlayingInfoCenter::nowPlayingInfoPropertyPlaybackRate).value_or(1);
    const bool statusChanged = status != status_;
    const bool rateChanged = rate != rate_;
    status_ = status;
    rate_ = rate;
    // Position is stored but never signalled; clients get it only by reading the property.
    position_ = numberIn(values, NowPlayingInfoCenter::nowPlayingInfoPropertyElapsedPlaybackTime).value_or(0);

    // Nothing that clients follow by signal changed, so no signal is sent.
    if (!metadataChanged && !statusChanged && !rateChanged) return;
    GVariantBuilder changed;
    g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
    if (metadataChanged) g_variant_builder_add(&changed, "{sv}", "Metadata", metadata());
    if (statusChanged) g_variant_builder_add(&changed, "{sv}", "PlaybackStatus", g_variant_new_string(status_.c_str()));
    if (rateChanged) g_variant_builder_add(&changed, "{sv}", "Rate", g_variant_new_double(rate_));
    // A null destination broadcasts the signal. The null builder for "as" makes the invalidated
    // list empty, so each changed value travels in the signal itself.
    g_dbus_connection_emit_signal(connection_, nullptr, objectPath, "org.freedesktop.DBus.Properties",
                                  "PropertiesChanged",
                                  g_variant_new("(sa{sv}as)", playerInterface, &changed, nullptr), nullptr);
  }

 private:
  bool connect() {
    GError* error = nullptr;
    // Resolves the session bus address, then opens a connection flagged as a message-bus client,
    // which makes GDBus register it with the bus before returning.
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (address) {
      connection_ = g_dbus_connection_new_for_address_sync(
          address,
          static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                            G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
          nullptr, nullptr, &error);
      g_free(address);
    }
    // Either step failing lands here, and error holds the failure if one was reported.
    if (!connection_) {
      log("No session bus, so no media controls of the desktop: %s", error ? error->message : "unknown reason");
      g_clear_error(&error);
      return false;
    }
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(introspection, nullptr);
    static const GDBusInterfaceVTable vtable{handleMethodCall, handleGetProperty, nullptr, {}};
    // Each interface is registered on its own; a failure is logged and the remaining interfaces
    // are still offered.
    for (GDBusInterfaceInfo** interface = node->interfaces; *interface; ++interface) {
      if (!g_dbus_connection_register_object(connection_, objectPath, *interface, &vtable, this, nullptr, &error)) {
        log("Could not offer %s on the session bus: %s", (*interface)->name, error->message);
        g_clear_error(&error);
      }
    }
    g_dbus_node_info_unref(node);
    // Asks for busName without waiting. Only losing the name, or never getting it, is reported,
    // through nameLost.
    g_bus_own_name_on_connection(connection_, busName, G_BUS_NAME_OWNER_FLAGS_NONE, nullptr, nameLost, this,
                                 nullptr);
    return true;
  }

  static void nameLost(GDBusConnection*, const gchar* name, gpointer) {
    log("The session bus did not give this app the name %s", name);
  }

  // Runs on the bus thread. A known command is posted to the main queue and delivered there, while
  // the call is answered at once with an empty reply.
  static void handleMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                               GVariant*, GDBusMethodInvocation* invocation, gpointer) {
    if (const auto subtype = subtypeOfCommand(method)) {
      DispatchQueue::main().async([subtype = *subtype] {
        RemoteControl::sharedInstance().deliverEvent(Event{EventType::RemoteControl, subtype});
      });
    }
    // Raise, Quit, Seek, SetPosition and OpenUri do nothing, as the Can... properties say.
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }

  // Answers property reads from the values update() stored last; data is the BusThread passed at
  // registration. Fixed answers: Volume 1, rates from -2 to 2, CanSeek false and every other
  // Can... property true.
  static GVariant* handleGetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar* interface,
                                     const gchar* property, GError** error, gpointer data) {
    const auto& self = *static_cast<BusThread*>(data);
    const std::string_view name = property;
    if (std::string_view(interface) == rootInterface) {
      if (name == "Identity") return g_variant_new_string("Vexmo");
      if (name == "SupportedUriSchemes" || name == "SupportedMimeTypes") return g_variant_new_strv(nullptr, 0);
      return g_variant_new_boolean(FALSE);  // CanQuit, CanRaise, HasTrackList
    }
    if (name == "PlaybackStatus") return g_variant_new_string(self.status_.c_str());
    if (name == "Rate") return g_variant_new_double(self.rate_);
    if (name == "Metadata") return self.metadata();
    if (name == "Volume" || name == "MaximumRate") return g_variant_new_double(name == "Volume" ? 1 : 2);
    if (name == "MinimumRate") return g_variant_new_double(-2);
    if (name == "Position") return g_variant_new_int64(std::llround(self.position_ * microsecondsPerSecond));
    if (name == "CanSeek") return g_variant_new_boolean(FALSE);
    if (name.starts_with("Can")) return g_variant_new_boolean(TRUE);
    // A name on neither list gives the standard unknown-property error.
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "No property %s", property);
    return nullptr;
  }

  // Built fresh on each call from the stored fields. The trackid appears only when some metadata
  // exists, so an empty dictionary gives an empty map.
  [[nodiscard]] GVariant* metadata() const {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
    if (title_ || artist_ || duration_) {
      const std::string track = "/org/mpris/MediaPlayer2/vexmo/track/" + std::to_string(trackNumber_);
      g_variant_builder_add(&builder, "{sv}", "mpris:trackid", g_variant_new_object_path(track.c_str()));
    }
    if (title_) g_variant_builder_add(&builder, "{sv}", "xesam:title", g_variant_new_string(title_->c_str()));
    if (artist_) {
      // xesam:artist is a list of strings, here with one entry.
      const gchar* artists[] = {artist_->c_str()};
      g_variant_builder_add(&builder, "{sv}", "xesam:artist", g_variant_new_strv(artists, 1));
    }
    if (duration_) {
      g_variant_builder_add(&builder, "{sv}", "mpris:length",
                            g_variant_new_int64(std::llround(*duration_ * microsecondsPerSecond)));
    }
    if (!artworkPath_.empty()) {
      // The file URL of the current artwork file. An empty path, as after a failed write, leaves
      // artUrl out.
      const std::string url = URL::fileURLWithPath(artworkPath_).absoluteString();
      g_variant_builder_add(&builder, "{sv}", "mpris:artUrl", g_variant_new_string(url.c_str()));
    }
    return g_variant_builder_end(&builder);
  }

  // Writes new artwork to a file of its own name, so that clients that cache by name see
  // the change, and removes the former file. Returns whether the artwork changed.
  bool updateArtwork(const Dictionary& values) {
    // An absent key, or a value that is not data, counts as no artwork, the same as empty bytes.
    const auto found = values.find(NowPlayingInfoCenter::mediaItemPropertyArtwork);
    const Data* bytes = found == values.end() ? nullptr : found->second.asData();
    // The same bytes as last time leave the file on disk as it is and report no change.
    if ((bytes ? *bytes : Data{}) == artworkBytes_) return false;
    // The previous file is removed first, so at most one artwork file is kept.
    if (!artworkPath_.empty()) std::remove(artworkPath_.c_str());
    artworkPath_.clear();
    artworkBytes_ = bytes ? *bytes : Data{};
    if (artworkBytes_.empty()) return true;
    const std::string path =
        path::appendingPathComponent(artworkFolder_, "now-playing-artwork-" + std::to_string(++artworkNumber_) + ".png");
    files::FileFailure failure;
    if (!files::writeFileAtomically(path, std::string_view(reinterpret_cast<const char*>(artworkBytes_.data()),
                                                           artworkBytes_.size()),
                                    failure)) {
      log("Could not write the now-playing artwork: %s", failure.description.c_str());
      // The bytes stay remembered, so the same picture is not written again until it changes, and
      // artUrl is left out meanwhile.
      return true;
    }
    artworkPath_ = path;
    return true;
  }

  MprisService& service_;
  const std::string artworkFolder_;
  GDBusConnection* connection_ = nullptr;
  std::optional<std::string> title_;
  std::optional<std::string> artist_;
  std::optional<double> duration_;
  std::uint64_t trackNumber_ = 0;
  std::string status_ = "Stopped";
  double rate_ = 1;
  double position_ = 0;
  // The last bytes seen, whether or not they were written, compared on each update.
  Data artworkBytes_;
  std::string artworkPath_;
  std::uint64_t artworkNumber_ = 0;
};

MprisService::MprisService() = default;
MprisService::~MprisService() = default;

MprisService& MprisService::sharedInstance() {
  // Never deleted, so the bus thread's reference to it stays valid until the process ends.
  static auto* instance = new MprisService;
  return *instance;
}

void MprisService::start() {
  requireMainThread();
  // busThread_ is never reset, so a second call returns here and at most one bus thread starts.
  if (busThread_) return;
  // Artwork files go in the app's temporary directory.
  busThread_ = std::make_unique<BusThread>(*this, apphome::temporaryDirectory());
  // The service lives for the process, and its thread serves the bus until the process ends.
  std::thread([busThread = busThread_.get()] { busThread->run(); }).detach();
}

// May run before start(): the value waits in shared_ until the bus thread connects and reads it.
void MprisService::publish(const std::optional<Dictionary>& nowPlayingInfo) {
  {
    const std::lock_guard lock(shared_.mutex);
    shared_.nowPlayingInfo = nowPlayingInfo;
  }
  scheduleUpdate();
}

void MprisService::setPlaying(bool playing) {
  {
    const std::lock_guard lock(shared_.mutex);
    shared_.playing = playing;
  }
  scheduleUpdate();
}

void MprisService::scheduleUpdate() {
  GMainContext* context = nullptr;
  BusThread* busThread = nullptr;
  {
    const std::lock_guard lock(shared_.mutex);
    // Not connected yet, or a pass already queued: that pass reads the value just written. Three
    // publish() calls before the bus thread runs give a single update().
    if (!shared_.busContext || shared_.updateScheduled) return;
    shared_.updateScheduled = true;
    context = shared_.busContext;
    busThread = shared_.busThread;
  }
  // Runs on the bus thread, whose BusThread lives for good.
  g_main_context_invoke(
      context,
      [](gpointer data) -> gboolean {
        static_cast<BusThread*>(data)->update();
        // Removing the source makes the callback run once per request.
        return G_SOURCE_REMOVE;
      },
      busThread);
}

}  // namespace platform::media_detail
