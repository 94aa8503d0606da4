#include "platform/media/AudioSession.h"

#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/ThreadRules.h"

namespace platform {

AudioSession& AudioSession::sharedInstance() {
  static auto* instance = new AudioSession;
  return *instance;
}

bool AudioSession::setCategory(const std::string& category, Error* error) {
  requireMainThread();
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

}  // namespace platform
