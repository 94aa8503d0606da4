#pragma once

#include <functional>

#include "platform/kits/PasscodeLock.h"
#include "platform/ui/ViewController.h"

namespace platform::passcode {

// The screen that covers the app while it is locked: the base of the app's own, which the
// lock makes through its configuration and presents over the front screen. The first time
// it has appeared it offers the way to unlock; its buttons may offer them again. Main
// thread only.
class PasscodeSplashViewController : public ViewController {
 public:
  // Told how the lock ended: unlocked (the splash is gone), or not, when the attempt limit
  // was reached (the splash stays).
  using FinishHandler = std::function<void(bool success, UnlockType unlockType)>;

  explicit PasscodeSplashViewController(MakeKey key);

  [[nodiscard]] const FinishHandler& finishHandler() const { return finishHandler_; }
  void setFinishHandler(FinishHandler handler) { finishHandler_ = std::move(handler); }

  // The fingerprint prompt, where the device has one; else the passcode entry.
  void showTouchID();
  void showPasscodeEntry(bool animated);

  void viewDidAppear(bool animated) override;

 private:
  FinishHandler finishHandler_;
  bool offeredUnlock_ = false;
};

}  // namespace platform::passcode
