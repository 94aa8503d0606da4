#include "tests/support/VirtualDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/display/X11Connection.h"

extern char** environ;

namespace testsupport {
namespace {

// The descriptor Xvfb writes its display number to.
constexpr int displayNumberFd = 3;

std::vector<char*> pointersTo(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (auto& string : strings) pointers.push_back(string.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Reads from `fd` until it closes or `seconds` pass.
std::string readAll(int fd, int seconds, char stopAt = '\0') {
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    pollfd entry{fd, POLLIN, 0};
    if (left <= 0 || poll(&entry, 1, static_cast<int>(left)) <= 0) break;
    char buffer[1024];
    const ssize_t count = read(fd, buffer, sizeof buffer);
    if (count <= 0) break;
    text.append(buffer, static_cast<std::size_t>(count));
    if (stopAt != '\0' && text.find(stopAt) != std::string::npos) break;
  }
  return text;
}

}  // namespace

VirtualDisplay::VirtualDisplay() {
  if (!start() || !acceptsClients()) stop();
}

bool VirtualDisplay::start() {
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) return false;
  // -noreset: by default the server resets whenever its last client leaves, and a reset drops
  // the clients still connecting, so a test's client that connected just as a short-lived one
  // (a check, an xdotool call) left would be refused.
  std::vector<std::string> arguments{"Xvfb", "-displayfd", std::to_string(displayNumberFd), "-noreset", "-nolisten",
                                     "tcp", "-screen", "0", "1600x1200x24"};
  auto argumentPointers = pointersTo(arguments);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], displayNumberFd);
  // Its standard error stays the test's: silent when all is well, and shown with a failure.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, "Xvfb", &actions, nullptr, argumentPointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[1]);
  if (spawned != 0) {
    close(pipeEnds[0]);
    return false;
  }
  pid_ = child;
  std::string number = readAll(pipeEnds[0], 30, '\n');
  close(pipeEnds[0]);
  while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
  if (number.empty()) return false;
  name_ = ":" + number;
  setenv("DISPLAY", name_.c_str(), 1);
  setenv("GDK_BACKEND", "x11", 1);
  // No accessibility bus to look for: it is not what these tests see, and slow to give up on.
  setenv("GTK_A11Y", "none", 1);
  unsetenv("WAYLAND_DISPLAY");
  return true;
}

bool VirtualDisplay::acceptsClients() const {
  const platform::X11Connection client(name_);
  if (client.isOpen()) return true;
  std::fprintf(stderr, "the X server on %s took no client: %s\n", name_.c_str(), client.failure().c_str());
  return false;
}

void VirtualDisplay::stop() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  pid_ = -1;
  name_.clear();
}

VirtualDisplay::~VirtualDisplay() { stop(); }

ToolResult runTool(const std::string& tool, const std::vector<std::string>& arguments) {
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) return {};
  std::vector<std::string> commandLine{tool};
  commandLine.insert(commandLine.end(), arguments.begin(), arguments.end());
  auto argumentPointers = pointersTo(commandLine);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, tool.c_str(), &actions, nullptr, argumentPointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[1]);
  ToolResult result;
  if (spawned == 0) {
    result.output = readAll(pipeEnds[0], 60);
    int status = 0;
    waitpid(child, &status, 0);
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  close(pipeEnds[0]);
  return result;
}

std::string findWindow(const std::string& title) {
  const auto found = runTool("xdotool", {"search", "--onlyvisible", "--name", "^" + title + "$"});
  if (found.exitStatus != 0) return {};
  return found.output.substr(0, found.output.find('\n'));
}

}  // namespace testsupport
