#pragma once

#include "tests/support/ChildProcess.h"

namespace testsupport {

// A window manager (openbox) on the test's own X server, for tests of what a desktop does to
// a window that the bare server does not: minimise it, give the focus to another window and
// back, bring it to the front. Make it after the VirtualDisplay, whose DISPLAY it takes;
// stopped when destroyed.
class WindowManager {
 public:
  WindowManager();

  // Whether it manages the display; use it as ASSERT_TRUE(windowManager.isRunning()).
  [[nodiscard]] bool isRunning() const { return managing_; }

 private:
  RunningProgram program_;
  bool managing_ = false;
};

}  // namespace testsupport
