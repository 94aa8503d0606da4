/*
 * Runs the app's passcode lock as one object for the whole process. configure subscribes to the
 * launch, background and foreground notifications. The first two present the splash over the front
 * screen; the third offers unlocking when nothing is presented over the splash. An entry is
 * checked against the keychain item, and each failure is counted with its time in the user
 * defaults, from which lockoutRemaining derives a doubling wait. finish dismisses the screens and
 * calls the splash's finish handler. splash_ is only a weak pointer, so the lock never keeps the
 * screen alive.
 */
#include "platform/kits/PasscodeLock.h"

#include <algorithm>
#include <cmath>

#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "platform/kits/PasscodeSplashViewController.h"
#include "platform/kits/PasscodeViewController.h"
#include "platform/runtime/DispatchQueue.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/ThreadRules.h"
#include "platform/storage/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace platform::passcode {

namespace {

constexpr const char* failedAttemptsKey = "PasscodeLockFailedAttempts";
constexpr const char* lastFailureKey = "PasscodeLockLastFailure";
constexpr const char* touchIDEnabledKey = "PasscodeLockTouchIDEnabled";

// The screen in front of everything the key window shows.
std::shared_ptr<ViewController> frontViewController() {
  const auto window = Application::sharedApplication().keyWindow();
  auto front = window ? window->rootViewController() : nullptr;
  while (front && front->presentedViewController()) front = front->presentedViewController();
  return front;
}

}  // namespace

PasscodeLock& PasscodeLock::sharedLock() {
  // The instance is never freed, so the raw this captured by the observers stays valid for the
  // life of the process.
  static auto* instance = new PasscodeLock();
  return *instance;
}

void PasscodeLock::configure(Configuration configuration) {
  requireMainThread();
  configuration_ = std::move(configuration);
  // Observers are added only on the first call; later calls only swap the configuration.
  if (!observations_.empty()) return;
  // The lock lives for the process, so the observers may hold it plainly.
  auto& center = NotificationCenter::defaultCenter();
  observations_.push_back(center.addObserver(Application::didFinishLaunchingNotification, nullptr,
                                             [this](const Notification&) { lock(); }));
  observations_.push_back(center.addObserver(Application::didEnterBackgroundNotification, nullptr,
                                             [this](const Notification&) { lock(); }));
  observations_.push_back(center.addObserver(Application::willEnterForegroundNotification, nullptr,
                                             [this](const Notification&) { applicationWillEnterForeground(); }));
}

keychain::GenericPassword PasscodeLock::keychainItem() const {
  return {configuration_.keychainService, configuration_.keychainAccount};
}

bool PasscodeLock::isPasscodeSet() const { return keychain::hasPassword(keychainItem()); }

// A successful delete also resets the failure count and the lockout.
bool PasscodeLock::deletePasscode() {
  requireMainThread();
  if (!keychain::deletePassword(keychainItem())) return false;
  clearFailures();
  return true;
}

bool PasscodeLock::setPasscode(ScreenKey /*key*/, std::string_view passcode) {
  requireMainThread();
  // Storing a new passcode resets the failure count, so it starts without a lockout.
  if (!keychain::setPassword(keychainItem(), passcode)) return false;
  clearFailures();
  return true;
}

bool PasscodeLock::isTouchIDEnabled() const {
  return UserDefaults::standardUserDefaults().boolForKey(touchIDEnabledKey);
}

void PasscodeLock::setTouchIDEnabled(bool enabled) {
  auto& defaults = UserDefaults::standardUserDefaults();
  defaults.setObject(touchIDEnabledKey, Value(enabled));
  defaults.synchronize();
}

std::shared_ptr<ViewController> PasscodeLock::makeCreatePasscodeViewController() const {
  return make<PasscodeViewController>(PasscodeMode::Create);
}

int PasscodeLock::failedAttempts() const {
  return static_cast<int>(UserDefaults::standardUserDefaults().integerForKey(failedAttemptsKey));
}

std::optional<TimeInterval> PasscodeLock::lockoutRemaining() const {
  // beyondLimit counts the wrong entries past maxAttempts; at exactly maxAttempts it is 0, so the
  // first lockout applies.
  const int beyondLimit = failedAttempts() - configuration_.maxAttempts;
  if (beyondLimit < 0) return std::nullopt;
  const auto lastFailure = UserDefaults::standardUserDefaults().objectForKey(lastFailureKey);
  const Date* failedAt = lastFailure ? lastFailure->asDate() : nullptr;
  // Without a recorded failure time, no lockout runs.
  if (!failedAt) return std::nullopt;
  // Doubles with each further failure and stops at the cap; with maxAttempts 5, five failures give
  // 60 s, six give 120 s, seven give 240 s, and eleven would give 3840 s, which is capped to 3600
  // s.
  const TimeInterval lockout = std::min(firstLockout * std::pow(2.0, beyondLimit), longestLockout);
  // A clock set back never makes the wait longer than the lockout itself.
  const TimeInterval remaining = std::min(lockout, failedAt->addingTimeInterval(lockout).timeIntervalSinceDate(clock::now()));
  if (remaining <= 0) return std::nullopt;
  return remaining;
}

void PasscodeLock::recordFailure() {
  auto& defaults = UserDefaults::standardUserDefaults();
  // Stores the current count plus one together with the current time, and synchronises at once so
  // that a restart sees both.
  defaults.setObject(failedAttemptsKey, Value(failedAttempts() + 1));
  defaults.setObject(lastFailureKey, Value(clock::now()));
  defaults.synchronize();
}

void PasscodeLock::clearFailures() {
  auto& defaults = UserDefaults::standardUserDefaults();
  defaults.removeObjectForKey(failedAttemptsKey);
  defaults.removeObjectForKey(lastFailureKey);
  defaults.synchronize();
}

void PasscodeLock::lock() {
  requireMainThread();
  // Nothing happens while a splash is already up, when the app gave no splash factory, or when no
  // passcode is stored.
  if (splash_.lock() || !configuration_.makeSplashViewController || !isPasscodeSet()) return;
  const auto front = frontViewController();
  if (!front) return;
  auto splash = configuration_.makeSplashViewController();
  if (!splash) return;
  splash_ = splash;
  front->presentViewController(std::move(splash), false);
}

void PasscodeLock::applicationWillEnterForeground() {
  const auto splash = splash_.lock();
  // Requires a live splash with nothing presented over it, so a passcode screen that is already
  // shown is not stacked a second time.
  if (!splash || splash->presentedViewController()) return;
  offerUnlock(ScreenKey{});
}

void PasscodeLock::offerUnlock(ScreenKey key) {
  // canEvaluateFingerprint() returns false, so both branches end in the passcode entry.
  if (isTouchIDEnabled() && canEvaluateFingerprint()) {
    showTouchID(key);
    return;
  }
  showPasscodeEntry(key, true);
}

void PasscodeLock::showTouchID(ScreenKey key) {
  // There is no fingerprint reader to ask: the passcode is the way in.
  showPasscodeEntry(key, true);
}

void PasscodeLock::showPasscodeEntry(ScreenKey /*key*/, bool animated) {
  requireMainThread();
  const auto splash = splash_.lock();
  if (!splash || splash->presentedViewController()) return;
  std::shared_ptr<ViewController> entry = make<PasscodeViewController>(PasscodeMode::Enter);
  // The entry screen is wrapped in its own navigation controller when the lock is set to use one.
  if (usesNavigationController_) entry = NavigationController::makeWithRootViewController(std::move(entry));
  splash->presentViewController(std::move(entry), animated);
}

EntryOutcome PasscodeLock::enterPasscode(ScreenKey /*key*/, std::string_view entry) {
  requireMainThread();
  // During a lockout the entry is not compared, and no failure is recorded.
  if (lockoutRemaining()) return EntryOutcome::LockedOut;
  if (keychain::passwordMatches(keychainItem(), entry)) {
    clearFailures();
    finish(true);
    return EntryOutcome::Unlocked;
  }
  recordFailure();
  // Below the limit only the count grows. At the limit, for example the fifth wrong entry with
  // maxAttempts 5, the lock logs, takes the screen away and returns LimitReached. Each wrong entry
  // after a lockout expires comes here again and starts a longer lockout.
  if (failedAttempts() < configuration_.maxAttempts) return EntryOutcome::Wrong;
  log("Passcode lock: %d wrong entries in a row; locked out for %.0f seconds", failedAttempts(),
      lockoutRemaining().value_or(0));
  finish(false);
  return EntryOutcome::LimitReached;
}

void PasscodeLock::finish(bool success) {
  const auto splash = splash_.lock();
  if (!splash) return;
  // Holds the splash until it is told, also once it has been dismissed.
  auto tell = [splash, success] {
    if (splash->finishHandler()) splash->finishHandler()(success, UnlockType::Passcode);
  };
  if (success) {
    // The splash goes with everything over it: the lock is open.
    splash_.reset();
    // Dismissing through the presenter removes the splash and everything over it; tell runs after
    // the dismissal.
    if (const auto presenter = splash->presentingViewController()) {
      presenter->dismissViewControllerAnimated(true, std::move(tell));
      return;
    }
  } else if (splash->presentedViewController()) {
    // Only the passcode screen goes: the splash stays, with its own buttons.
    splash->dismissViewControllerAnimated(true, std::move(tell));
    return;
  }
  // With nothing to dismiss, the handler runs later on the main queue, after the current call such
  // as enterPasscode has returned.
  DispatchQueue::main().async(std::move(tell));
}

}  // namespace platform::passcode
