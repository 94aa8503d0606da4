#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/display/DesktopWindow.h"
#include "tests/support/VirtualDisplay.h"

namespace testsupport {

// Connects the app's display to the test's own X server, once that runs. Use it as
// ASSERT_TRUE(testsupport::connectToDisplay(display)).
inline testing::AssertionResult connectToDisplay(const VirtualDisplay& display) {
  if (!display.isRunning()) return testing::AssertionFailure() << "the test's X server did not start";
  std::string failure;
  if (!platform::connectToDisplay(failure)) return testing::AssertionFailure() << failure;
  return testing::AssertionSuccess();
}

}  // namespace testsupport
