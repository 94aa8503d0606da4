#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Date.h"

namespace testsupport {

// A program started by a test, with its standard output read through a pipe. The process
// is killed and reaped if the test ends without waiting for it.
class RunningProgram {
 public:
  // Starts `program` with `arguments`, this process's environment and `extraEnvironment`
  // ("NAME=value" entries). isRunning() tells whether it started.
  RunningProgram(const std::string& program, const std::vector<std::string>& arguments,
                 const std::vector<std::string>& extraEnvironment = {});
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;
  ~RunningProgram();

  [[nodiscard]] bool isRunning() const { return pid_ > 0; }
  // Reads output until it contains `text` or `timeout` seconds of real time pass.
  [[nodiscard]] bool readUntil(const std::string& text, platform::TimeInterval timeout);
  void sendSignal(int signal);
  // Reads the rest of the output and waits for the exit; the exit status, or -1 when the
  // program did not exit normally.
  int wait();
  [[nodiscard]] const std::string& output() const { return output_; }

 private:
  bool readSome(int timeoutMilliseconds);

  pid_t pid_ = -1;
  int outputFd_ = -1;
  std::string output_;
};

// A step that a test runs in a new process of the same test program, on the same app home:
// how a test restarts the app. The step prints what the parent checks and returns the exit
// status.
//
//   VEXMO_CHILD_STEP(ReadsStoredFlag) {
//     std::printf("%d\n", KLSettings::sharedInstance().firstFileDownloaded());
//     return 0;
//   }
//   EXPECT_EQ(runChildStep("ReadsStoredFlag").output, "1\n");
struct ChildResult {
  int exitStatus = -1;  // the step's return value, or -1 when it did not exit normally
  std::string output;   // what it wrote to standard output
};

[[nodiscard]] ChildResult runChildStep(const std::string& name);
// Starts the step with `extraEnvironment` ("NAME=value" entries) added, for a test that
// reads or signals the step while it runs.
[[nodiscard]] std::unique_ptr<RunningProgram> startChildStep(const std::string& name,
                                                             const std::vector<std::string>& extraEnvironment = {});

// Registration behind VEXMO_CHILD_STEP.
bool registerChildStep(const std::string& name, std::function<int()> step);
// Runs the step named by the environment when this process is a child; else returns false.
bool runChildStepIfRequested(int& exitStatus);

}  // namespace testsupport

#define VEXMO_CHILD_STEP(name)                                                            \
  static int vexmoChildStep_##name();                                                     \
  [[maybe_unused]] static const bool vexmoChildStepRegistered_##name =                    \
      ::testsupport::registerChildStep(#name, vexmoChildStep_##name);                     \
  static int vexmoChildStep_##name()
