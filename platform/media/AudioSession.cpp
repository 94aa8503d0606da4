/*
 * Keeps the process's audio session and turns the sound server's per-output requests into
 * interruption notifications. A process-wide set records which outputs are held back. The first
 * pause in an empty set posts Began, and emptying the set posts Ended, so overlapping holds on
 * several outputs give a single interruption. The set has no lock and is touched only from
 * functions that require the main thread.
 */
#include "platform/media/AudioSession.h"

#include <set>

#include "platform/media/SoundServerRequests.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/ThreadRules.h"

namespace platform {
namespace {

// The outputs the sound server holds back now.
std::set<const void*>& heldOutputs() {
  // The set is allocated and never freed, so it stays usable while static objects are destroyed at
  // exit.
  static auto* held = new std::set<const void*>;
  return *held;
}

// `output` is no longer held back: with it the last, the interruption ends.
void release(const void* output, std::optional<std::int64_t> options) {
  auto& held = heldOutputs();
  // erase returns 1 only for an output that was held. A play request for an output never paused,
  // or a repeated one, posts nothing.
  if (held.erase(output) == 1 && held.empty()) {
    AudioSession::sharedInstance().postInterruption(AudioSession::InterruptionType::Ended, options);
  }
}

}  // namespace

AudioSession& AudioSession::sharedInstance() {
  static auto* instance = new AudioSession;
  return *instance;
}

bool AudioSession::setCategory(const std::string& category, Error* error) {
  requireMainThread();
  // Only the two known categories are accepted. Anything else fills the optional error with code 1
  // and leaves category_ unchanged.
  if (category != categorySoloAmbient && category != categoryPlayback) {
    if (error) {
      *error = Error{"AudioSessionErrorDomain", 1,
                     Dictionary{{Error::localizedDescriptionKey, "Unknown audio session category " + category}}};
    }
    return false;
  }
  category_ = category;
  return true;
}

bool AudioSession::setActive(bool active, Error* error) {
  requireMainThread();
  // Only activation is blocked by a recorded failure; deactivation always succeeds.
  if (active && activationFailure_) {
    if (error) *error = *activationFailure_;
    return false;
  }
  active_ = active;
  return true;
}

void AudioSession::setActivationFailure(std::optional<Error> error) {
  requireMainThread();
  activationFailure_ = std::move(error);
}

void AudioSession::postInterruption(InterruptionType type, std::optional<std::int64_t> options) {
  requireMainThread();
  Dictionary userInfo{{interruptionTypeKey, static_cast<std::int64_t>(type)}};
  if (options) userInfo[interruptionOptionKey] = *options;
  NotificationCenter::defaultCenter().post(interruptionNotification, this, std::move(userInfo));
}

namespace media_detail {

void soundServerRequested(const void* output, SoundServerRequest request) {
  requireMainThread();
  if (request == SoundServerRequest::Play) {
    // An end caused by a play request carries the resume option. An output that goes away ends the
    // interruption with no option.
    release(output, AudioSession::interruptionOptionShouldResume);
    return;
  }
  auto& held = heldOutputs();
  // insert reports false for an output already held, so a repeated pause posts nothing. Began is
  // posted only when the set grows from empty to one.
  if (held.insert(output).second && held.size() == 1) {
    AudioSession::sharedInstance().postInterruption(AudioSession::InterruptionType::Began);
  }
}

void outputWentAway(const void* output) {
  requireMainThread();
  release(output, std::nullopt);
}

}  // namespace media_detail
}  // namespace platform
