/*
 * Runs programs, and above all this same test executable, as child processes whose standard output
 * a test reads. RunningProgram spawns a program with its standard output sent into a pipe, gathers
 * what arrives in output_ through readSome, and kills or reaps the process. Child steps are
 * functions registered by name during static initialisation. A parent picks one for a new process
 * of the same executable through an environment variable. A child runs its step only when the
 * program's startup calls runChildStepIfRequested.
 */
#include "tests/support/ChildProcess.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>

// The current process environment, copied so that the child inherits it with the extra entries
// appended.
extern char** environ;

namespace testsupport {
namespace {

// Its presence marks a process as a child, and its value names the step to run.
constexpr const char* stepVariable = "VEXMO_TEST_CHILD_STEP";

// A function-local static is built on first call, so it exists when any VEXMO_CHILD_STEP
// initialiser in another file calls registerChildStep. It is never freed, so it outlives every
// user.
std::map<std::string, std::function<int()>>& steps() {
  static auto* registered = new std::map<std::string, std::function<int()>>;
  return *registered;
}

// The pointers point into `strings`, so that vector must stay alive and unresized while the
// null-terminated array is used.
std::vector<char*> pointersTo(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (auto& string : strings) pointers.push_back(string.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

RunningProgram::RunningProgram(const std::string& program, const std::vector<std::string>& arguments,
                               const std::vector<std::string>& extraEnvironment) {
  int pipeEnds[2];
  // Without a pipe pid_ stays -1, and isRunning() reports false.
  if (pipe(pipeEnds) != 0) return;

  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) environment.emplace_back(*entry);
  environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
  std::vector<std::string> argumentList{program};
  argumentList.insert(argumentList.end(), arguments.begin(), arguments.end());
  auto environmentPointers = pointersTo(environment);
  auto argumentPointers = pointersTo(argumentList);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's standard output becomes the pipe's write end. Its copy of the read end is closed,
  // so only the parent holds that end.
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argumentPointers.data(),
                                  environmentPointers.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops its write end so that read() reaches end of file once the child closes its
  // own; otherwise wait() would block forever.
  close(pipeEnds[1]);
  if (spawned != 0) {
    close(pipeEnds[0]);
    return;
  }
  pid_ = child;
  outputFd_ = pipeEnds[0];
}

RunningProgram::~RunningProgram() {
  if (pid_ > 0) {
    // A test that ends early leaves neither a running nor a zombie process.
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (outputFd_ >= 0) close(outputFd_);
}

bool RunningProgram::readSome(int timeoutMilliseconds) {
  if (outputFd_ < 0) return false;
  pollfd entry{outputFd_, POLLIN, 0};
  // A timeout of -1 waits without limit, as poll does; a timeout gives false.
  if (poll(&entry, 1, timeoutMilliseconds) <= 0) return false;
  char buffer[4096];
  const ssize_t count = read(outputFd_, buffer, sizeof buffer);
  // 0 means the child closed its output, and an error counts the same. Setting -1 makes later
  // reads fail at once and ends wait()'s loop.
  if (count <= 0) {
    close(outputFd_);
    outputFd_ = -1;
    return false;
  }
  output_.append(buffer, static_cast<std::size_t>(count));
  return true;
}

bool RunningProgram::readUntil(const std::string& text, platform::TimeInterval timeout) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
  while (output_.find(text) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // The search covers the whole of output_ each time, so text already read earlier still
    // matches.
    if (left.count() <= 0 || outputFd_ < 0) return false;
    (void)readSome(static_cast<int>(left.count()));
  }
  return true;
}

void RunningProgram::sendSignal(int signal) {
  if (pid_ > 0) kill(pid_, signal);
}

int RunningProgram::wait() {
  while (outputFd_ >= 0) (void)readSome(-1);
  if (pid_ <= 0) return -1;
  int status = 0;
  waitpid(pid_, &status, 0);
  // Cleared so that the destructor does not signal or reap the pid a second time.
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool registerChildStep(const std::string& name, std::function<int()> step) {
  // A second registration under the same name replaces the first; the true result only gives the
  // macro's static bool a value.
  steps()[name] = std::move(step);
  return true;
}

bool runChildStepIfRequested(int& exitStatus) {
  const char* name = std::getenv(stepVariable);
  if (!name) return false;
  auto found = steps().find(name);
  // An unknown step name exits with 127.
  exitStatus = found == steps().end() ? 127 : found->second();
  return true;
}

std::unique_ptr<RunningProgram> startChildStep(const std::string& name,
                                               const std::vector<std::string>& extraEnvironment) {
  std::vector<std::string> environment{std::string(stepVariable) + "=" + name};
  environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
  // /proc/self/exe is the running executable, so the child is this test program, started with no
  // arguments.
  return std::make_unique<RunningProgram>("/proc/self/exe", std::vector<std::string>{}, environment);
}

ChildResult runChildStep(const std::string& name) {
  const auto child = startChildStep(name);
  ChildResult result;
  result.exitStatus = child->wait();
  result.output = child->output();
  return result;
}

}  // namespace testsupport
