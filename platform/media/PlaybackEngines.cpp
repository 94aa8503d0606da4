/*
 * Keeps the playback choices in one process-wide Settings and builds, for each new player, the
 * engine chosen at that moment; every accessor first calls requireMainThread(). It also builds the
 * errors that player items fail with.
 */
#include "platform/media/PlaybackEngines.h"

#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/media/PlaybackEngine.h"
#include "platform/media/PlayerItem.h"
#include "platform/runtime/ThreadRules.h"

namespace platform {
namespace {

// The main thread's choices.
struct Settings {
  // Read once, when settings() is first called; only the exact value "simulated" selects the
  // simulated engine, while an unset variable or any other value gives GStreamer.
  playback::Engine engine = [] {
    const char* chosen = std::getenv("VEXMO_PLAYBACK_ENGINE");
    return chosen && std::strcmp(chosen, "simulated") == 0 ? playback::Engine::Simulated : playback::Engine::GStreamer;
  }();
  playback::AudioOutput audioOutput = playback::AudioOutput::Desktop;
  std::string capturePath;
};

Settings& settings() {
  // Allocated once and never freed, so it stays usable during static destruction.
  static auto* instance = new Settings;
  return *instance;
}

}  // namespace

namespace playback {

void useEngine(Engine engine) {
  requireMainThread();
  settings().engine = engine;
}

Engine engine() {
  requireMainThread();
  return settings().engine;
}

void setAudioOutput(AudioOutput output, std::string capturePath) {
  requireMainThread();
  settings().audioOutput = output;
  settings().capturePath = std::move(capturePath);
}

AudioOutput audioOutput() {
  requireMainThread();
  return settings().audioOutput;
}

const std::string& audioCapturePath() {
  requireMainThread();
  return settings().capturePath;
}

}  // namespace playback

namespace media_detail {

// Reads the choice at each call, so useEngine() affects only players made afterwards.
std::unique_ptr<PlaybackEngine> makePlaybackEngine(PlaybackEngineClient& client, Error& error) {
  if (playback::engine() == playback::Engine::Simulated) return makeSimulatedEngine(client, error);
  return makeGStreamerEngine(client, error);
}

Error playerItemError(std::int64_t code, const std::string& description) {
  // The engine's words are stored under localizedDescriptionKey, making them the error's localized
  // description.
  return Error{PlayerItem::errorDomain, code, Dictionary{{Error::localizedDescriptionKey, description}}};
}

}  // namespace media_detail
}  // namespace platform
