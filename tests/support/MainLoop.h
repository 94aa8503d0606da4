#pragma once

#include <functional>

#include "platform/base/Date.h"

namespace testsupport {

// Runs the main run loop until `condition` holds, for at most `timeout` seconds of real
// time. Returns whether the condition came true; use it as ASSERT_TRUE(runMainLoopUntil(...)).
[[nodiscard]] bool runMainLoopUntil(const std::function<bool()>& condition,
                                    platform::TimeInterval timeout = 5);

// Runs everything the main run loop has due now, without waiting for more.
void drainMainLoop();

}  // namespace testsupport
