#include "tests/support/MainLoop.h"

#include <chrono>

#include "platform/runtime/RunLoop.h"

namespace testsupport {

bool runMainLoopUntil(const std::function<bool()>& condition, platform::TimeInterval timeout) {
  // Real time, not platform::clock: a test on virtual time must still end.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    (void)platform::RunLoop::main().runOnce(0.01);
  }
  return true;
}

void drainMainLoop() {
  while (platform::RunLoop::main().runOnce(0)) {
  }
}

}  // namespace testsupport
