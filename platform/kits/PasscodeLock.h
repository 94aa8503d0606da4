#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Date.h"
#include "platform/runtime/Subscription.h"
#include "platform/storage/Keychain.h"

namespace platform {
class ViewController;
}

// The app's passcode lock: a four-digit passcode kept in the keychain (as a salted slow hash,
// never the passcode itself), a splash screen that covers the app while it is locked, and the
// screens that set a passcode and take it to unlock.
namespace platform::passcode {

class PasscodeSplashViewController;
class PasscodeViewController;

// How the lock was opened.
enum class UnlockType { Passcode, Fingerprint };

// What the app gives the lock at launch.
struct Configuration {
  // The keychain item of the passcode.
  std::string keychainService;
  std::string keychainAccount;
  // What the fingerprint prompt says it is for.
  std::string touchIDReason;
  // Wrong entries in a row before the lock reports that the limit is reached; from then on
  // each further wrong entry waits out a longer lockout.
  int maxAttempts = 5;
  // Makes the splash screen each time the app locks.
  std::function<std::shared_ptr<PasscodeSplashViewController>()> makeSplashViewController;
};

// What an entry on the enter-passcode screen came to.
enum class EntryOutcome {
  Unlocked,
  Wrong,
  // Wrong, and the attempts are used up: the lockout starts.
  LimitReached,
  // Not tried: a lockout is running.
  LockedOut,
};

// The one lock of the process. Once configured it watches the application: at launch, and
// each time the app goes to the background, it shows the splash screen over the front
// screen whenever a passcode is stored, so the app is locked when it is seen again; when the
// splash has shown, and each time the app returns to the foreground with nothing in front of
// the splash, it offers the way to unlock. Only the right passcode unlocks: reaching the
// attempt limit leaves the app locked and reports the failure to the splash screen, and each
// wrong entry after that starts a lockout twice as long as the last (one minute, then two,
// up to an hour). The count of wrong entries and the time of the last one are kept in the
// user defaults, so a restart neither clears nor shortens a lockout. Fingerprints cannot be
// read on this machine: the fingerprint preference is kept, and unlocking falls back to the
// passcode. Main thread only, made on first use and kept for the process.
class PasscodeLock {
 public:
  static constexpr std::size_t passcodeLength = 4;
  // The lockout after the limit is reached, and the longest one.
  static constexpr TimeInterval firstLockout = 60;
  static constexpr TimeInterval longestLockout = 3600;

  [[nodiscard]] static PasscodeLock& sharedLock();

  // Takes the configuration and starts watching the application; a second call replaces the
  // configuration only.
  void configure(Configuration configuration);
  [[nodiscard]] const Configuration& configuration() const { return configuration_; }

  // Whether a passcode is stored (a damaged item counts: it matches nothing, so it locks).
  [[nodiscard]] bool isPasscodeSet() const;
  // Forgets the passcode; false, and it stays, when it could not.
  [[nodiscard]] bool deletePasscode();

  // The fingerprint preference, kept in the user defaults.
  [[nodiscard]] bool isTouchIDEnabled() const;
  void setTouchIDEnabled(bool enabled);
  // Whether the device can read fingerprints: never here.
  [[nodiscard]] bool canEvaluateFingerprint() const { return false; }

  // Whether the passcode screens come inside a navigation controller of their own (with
  // their title and Cancel on its bar).
  [[nodiscard]] bool usesNavigationController() const { return usesNavigationController_; }
  void setUsesNavigationController(bool uses) { usesNavigationController_ = uses; }

  // The screen that creates a passcode, for the app to present.
  [[nodiscard]] std::shared_ptr<ViewController> makeCreatePasscodeViewController() const;

  // The wrong entries in a row, kept across restarts.
  [[nodiscard]] int failedAttempts() const;
  // The time left before an entry is taken again; none when no lockout runs.
  [[nodiscard]] std::optional<TimeInterval> lockoutRemaining() const;

  // The splash screen while the app is locked; null otherwise.
  [[nodiscard]] std::shared_ptr<PasscodeSplashViewController> splashViewController() const { return splash_.lock(); }

  // For the splash screen and the passcode screens.
  class ScreenKey {
    friend class PasscodeLock;
    friend class PasscodeSplashViewController;
    friend class PasscodeViewController;
    ScreenKey() = default;
  };
  // The fingerprint prompt where one can be shown; here, the passcode entry.
  void showTouchID(ScreenKey key);
  // Presents the enter-passcode screen over the splash screen.
  void showPasscodeEntry(ScreenKey key, bool animated);
  // Offers the way to unlock, as at launch.
  void offerUnlock(ScreenKey key);
  // Checks an entry of the enter-passcode screen; unlocks, or counts the failure and at the
  // limit takes the screen away and tells the splash screen.
  [[nodiscard]] EntryOutcome enterPasscode(ScreenKey key, std::string_view entry);
  // Stores a new passcode; false, with a log line, when the keychain could not keep it.
  [[nodiscard]] bool setPasscode(ScreenKey key, std::string_view passcode);

  PasscodeLock(const PasscodeLock&) = delete;
  PasscodeLock& operator=(const PasscodeLock&) = delete;

 private:
  PasscodeLock() = default;

  [[nodiscard]] keychain::GenericPassword keychainItem() const;
  // Shows the splash over the front screen, when a passcode is stored and no splash shows.
  void lock();
  void recordFailure();
  void clearFailures();
  // Takes every passcode screen away and tells the splash screen how the lock ended.
  void finish(bool success);
  void applicationWillEnterForeground();

  Configuration configuration_;
  std::vector<Subscription> observations_;
  std::weak_ptr<PasscodeSplashViewController> splash_;
  bool usesNavigationController_ = false;
};

}  // namespace platform::passcode
