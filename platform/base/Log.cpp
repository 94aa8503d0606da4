#include "platform/base/Log.h"

#include <cstdarg>
#include <cstdio>
#include <deque>
#include <mutex>

#include "platform/base/VFormat.h"

namespace platform {
namespace {

constexpr std::size_t kKeptMessages = 4096;

// Process-wide; the mutex also keeps lines from different threads whole on stderr.
struct Console {
  std::mutex mutex;
  std::deque<std::string> recent;
};

Console& console() {
  static Console* instance = new Console;
  return *instance;
}

}  // namespace

void log(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const std::string message = detail::vformat(format, arguments);
  va_end(arguments);
  logMessage(message);
}

void logMessage(std::string_view message) {
  Console& log = console();
  const std::lock_guard lock(log.mutex);
  // One write per line, so that a line is not split by other output to stderr.
  std::string line(message);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  log.recent.emplace_back(message);
  if (log.recent.size() > kKeptMessages) log.recent.pop_front();
}

std::vector<std::string> loggedMessages() {
  Console& log = console();
  const std::lock_guard lock(log.mutex);
  return {log.recent.begin(), log.recent.end()};
}

void clearLoggedMessages() {
  Console& log = console();
  const std::lock_guard lock(log.mutex);
  log.recent.clear();
}

}  // namespace platform
