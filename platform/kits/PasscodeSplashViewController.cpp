#include "platform/kits/PasscodeSplashViewController.h"

#include "platform/runtime/DispatchQueue.h"

namespace platform::passcode {

PasscodeSplashViewController::PasscodeSplashViewController(MakeKey key) : ViewController(key) {}

void PasscodeSplashViewController::showTouchID() { PasscodeLock::sharedLock().showTouchID(PasscodeLock::ScreenKey{}); }

void PasscodeSplashViewController::showPasscodeEntry(bool animated) {
  PasscodeLock::sharedLock().showPasscodeEntry(PasscodeLock::ScreenKey{}, animated);
}

void PasscodeSplashViewController::viewDidAppear(bool /*animated*/) {
  if (offeredUnlock_) return;
  offeredUnlock_ = true;
  // Posted: the splash is still being presented while it is told that it appeared.
  DispatchQueue::main().async([weakSelf = weak_from_this()] {
    if (weakSelf.lock()) PasscodeLock::sharedLock().offerUnlock(PasscodeLock::ScreenKey{});
  });
}

}  // namespace platform::passcode
