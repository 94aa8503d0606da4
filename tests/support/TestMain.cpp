// The entry point of every test program: each test process gets an app home of its own
// (VEXMO_HOME), removed when the tests end. A child step started by runChildStep() inherits
// its parent's home instead, which is how a test restarts the app on the same files.
// A call on the wrong thread stops every test program at once. Players play on the simulated
// engine unless a test chooses GStreamer, whose plugin registry all tests of a build share.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/runtime/DispatchQueue.h"
#include "platform/runtime/ThreadRules.h"
#include "tests/support/ChildProcess.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>

// Defined by a test program whose leaks are not looked for at its end (see
// NoLeakCheckAtExit.cpp).
extern "C" __attribute__((weak)) bool vexmoSkipsTheLeakCheckAtExit();
#endif

int main(int argc, char** argv) {
  platform::setBrokenThreadRuleAction(platform::BrokenThreadRuleAction::Abort);
  setenv("VEXMO_PLAYBACK_ENGINE", "simulated", 0);
  setenv("GST_REGISTRY", VEXMO_GSTREAMER_REGISTRY, 0);
  int childStatus = 0;
  if (testsupport::runChildStepIfRequested(childStatus)) {
    std::fflush(stdout);
    // Leave at once: the step's app may still have threads running.
    std::_Exit(childStatus);
  }

  std::string home = (std::filesystem::temp_directory_path() / "vexmo-test-XXXXXX").string();
  if (!mkdtemp(home.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  setenv("VEXMO_HOME", home.c_str(), 1);

  testing::InitGoogleTest(&argc, argv);
  const int status = RUN_ALL_TESTS();
  // As the app's main does: the tests' background work ends before the statics it uses.
  (void)platform::DispatchQueue::finishGlobalTasks(30);

  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
#if defined(__SANITIZE_ADDRESS__)
  if (vexmoSkipsTheLeakCheckAtExit && vexmoSkipsTheLeakCheckAtExit()) {
    std::fflush(nullptr);
    std::_Exit(status);
  }
  // Looks for leaks now, while the libraries are whole: the check at exit comes after their
  // teardown, and stopping the threads of a web engine tearing down has crashed its tracer.
  __lsan_do_leak_check();
#endif
  return status;
}
