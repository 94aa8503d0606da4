#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The console log: every message goes to standard error, one line each, and is kept in
// memory (the most recent few thousand) so that tests can read what was logged.
// Thread-safe.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logMessage(std::string_view message);

[[nodiscard]] std::vector<std::string> loggedMessages();
void clearLoggedMessages();

}  // namespace platform
