#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace testsupport {

// An X server of the test's own (Xvfb, 1600×1200), which picks a free display number and
// reports it (-displayfd), so that tests running side by side never share one. While it
// runs, this process's DISPLAY names it, for GTK and for the programs the test starts,
// WAYLAND_DISPLAY is unset and GTK's accessibility is off. It counts as running once a client
// could connect to it, and it never resets, so it takes the test's clients until it is stopped
// when destroyed.
class VirtualDisplay {
 public:
  VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;
  ~VirtualDisplay();

  // Whether the server started; use it as ASSERT_TRUE(display.isRunning()).
  [[nodiscard]] bool isRunning() const { return !name_.empty(); }
  // ":N".
  [[nodiscard]] const std::string& name() const { return name_; }
  // Whether a client can connect now; says on standard error what the X library answered when
  // not.
  [[nodiscard]] bool acceptsClients() const;

 private:
  bool start();
  void stop();

  pid_t pid_ = -1;
  std::string name_;
};

struct ToolResult {
  int exitStatus = -1;  // -1 when it did not exit normally or did not start
  std::string output;   // its standard output
};

// Runs a program found on PATH with `arguments` and waits for it: xdotool to move the
// pointer, click and type on the test's display.
[[nodiscard]] ToolResult runTool(const std::string& tool, const std::vector<std::string>& arguments);

// The id of the shown window titled exactly `title` on the test's display; empty when there
// is none (yet).
[[nodiscard]] std::string findWindow(const std::string& title);

}  // namespace testsupport
