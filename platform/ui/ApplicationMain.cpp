#include <pthread.h>
#include <signal.h>

#include <thread>

#include "platform/base/Log.h"
#include "platform/runtime/DispatchQueue.h"
#include "platform/runtime/RunLoop.h"
#include "platform/ui/Application.h"

namespace platform {

namespace {

pthread_t waitingThread;

// The longest the end of the process waits for the global queue's work (a cover still being
// written, say); only a hung task takes that long.
constexpr TimeInterval exitGrace = 10;

// Libraries may start threads before main (the web engine does), which never blocked the
// signals: one delivered there is passed on to the waiting thread.
void passToWaitingThread(int signal) { pthread_kill(waitingThread, signal); }

// Turns SIGINT and SIGTERM into a terminate() on the main queue, for the rest of the
// process: a thread of its own waits for them, so no code of ours runs in a signal handler.
void terminateOnInterruption() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // Threads started from here on inherit the mask, so only the waiting thread sees them.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::thread waiting([signals] {
    int signal = 0;
    while (sigwait(&signals, &signal) == 0) {
      log("signal %d: terminating", signal);
      DispatchQueue::main().async([] { Application::sharedApplication().terminate(); });
    }
  });
  waitingThread = waiting.native_handle();
  waiting.detach();
  struct sigaction passOn {};
  passOn.sa_handler = passToWaitingThread;
  sigemptyset(&passOn.sa_mask);
  passOn.sa_flags = SA_RESTART;
  sigaction(SIGINT, &passOn, nullptr);
  sigaction(SIGTERM, &passOn, nullptr);
}

}  // namespace

int applicationMain(int /*argc*/, char** /*argv*/,
                    std::function<std::shared_ptr<ApplicationDelegate>()> makeDelegate) {
  terminateOnInterruption();
  Application::sharedApplication().launch(makeDelegate ? makeDelegate() : nullptr);
  RunLoop::main().run();
  if (!DispatchQueue::finishGlobalTasks(exitGrace)) log("leaving with work of the global queue unfinished");
  return 0;
}

}  // namespace platform
