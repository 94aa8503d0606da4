#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/base/Error.h"

namespace platform {

// The process's audio session: the category it asks the system for and whether it is
// active, and the interruptions that other sound (a call, an alarm) causes. The desktop has
// no arbitration of categories, so the category and the activation are only recorded. An
// interruption is the sound server holding our audio back for another stream: its request to
// pause a player's output begins one, and its request to play again ends it with
// interruptionOptionShouldResume (SoundServerRequests.h); postInterruption() posts each.
// Main thread only.
class AudioSession {
 public:
  static constexpr const char* categorySoloAmbient = "AudioSessionCategorySoloAmbient";  // the default
  static constexpr const char* categoryPlayback = "AudioSessionCategoryPlayback";

  // Posted with the session as object; the user info holds the type (a number of
  // InterruptionType) and, at an end, the options when there are any.
  static constexpr const char* interruptionNotification = "AudioSessionInterruptionNotification";
  static constexpr const char* interruptionTypeKey = "AudioSessionInterruptionTypeKey";
  static constexpr const char* interruptionOptionKey = "AudioSessionInterruptionOptionKey";
  enum class InterruptionType : std::int64_t { Ended = 0, Began = 1 };
  // The option of an end after which playback may resume.
  static constexpr std::int64_t interruptionOptionShouldResume = 1;

  [[nodiscard]] static AudioSession& sharedInstance();

  [[nodiscard]] const std::string& category() const { return category_; }
  // Fails, changing nothing, for a category other than the two above.
  [[nodiscard]] bool setCategory(const std::string& category, Error* error = nullptr);
  [[nodiscard]] bool isActive() const { return active_; }
  [[nodiscard]] bool setActive(bool active, Error* error = nullptr);

  // Makes every activation fail with `error` from now on; none lets them succeed again.
  void setActivationFailure(std::optional<Error> error);
  // Posts interruptionNotification, as the system would.
  void postInterruption(InterruptionType type, std::optional<std::int64_t> options = std::nullopt);

  AudioSession(const AudioSession&) = delete;
  AudioSession& operator=(const AudioSession&) = delete;

 private:
  AudioSession() = default;

  std::string category_ = categorySoloAmbient;
  bool active_ = false;
  std::optional<Error> activationFailure_;
};

}  // namespace platform
