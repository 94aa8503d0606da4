#include "tests/support/WindowManager.h"

#include "tests/support/MainLoop.h"
#include "tests/support/VirtualDisplay.h"

namespace testsupport {

// No session manager to register with.
WindowManager::WindowManager() : program_("/usr/bin/openbox", {"--sm-disable"}) {
  // It manages the display once it has named itself on the root window.
  managing_ = program_.isRunning() && runMainLoopUntil(
                                          [] {
                                            const auto check = runTool("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"});
                                            return check.output.find("window id") != std::string::npos;
                                          },
                                          20);
}

}  // namespace testsupport
