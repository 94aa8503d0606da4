/*
 * Reports calls made on the wrong thread. Under the Abort action each report is logged and then
 * ends the process. Otherwise only the first report for each pair of calling function and rule is
 * logged.
 */
#include "platform/runtime/ThreadRules.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>

#include "platform/base/Log.h"

namespace platform {
namespace {

std::atomic<BrokenThreadRuleAction> brokenRuleAction = BrokenThreadRuleAction::LogOnce;

// The functions whose broken rules were already logged, with the rule.
struct LoggedBreaks {
  std::mutex mutex;
  std::set<std::string> keys;
};

LoggedBreaks& loggedBreaks() {
  static LoggedBreaks* instance = new LoggedBreaks;
  return *instance;
}

[[nodiscard]] bool isFirstReport(const std::string& key) {
  LoggedBreaks& logged = loggedBreaks();
  const std::lock_guard lock(logged.mutex);
  // The insert's second value is true only when the key is new, so repeated reports of the same
  // function and rule return false.
  return logged.keys.insert(key).second;
}

}  // namespace

void setBrokenThreadRuleAction(BrokenThreadRuleAction action) { brokenRuleAction = action; }

void reportBrokenThreadRule(std::string_view rule, std::source_location where) {
  const std::string function = where.function_name();
  const std::string message = "Thread rule broken by " + function + " (" + where.file_name() + ":" +
                              std::to_string(where.line()) + "): " + std::string(rule);
  if (brokenRuleAction == BrokenThreadRuleAction::Abort) {
    logMessage(message);
    std::abort();
  }
  // The newline separates function and rule, so one function that breaks two different rules gets
  // each logged once.
  if (isFirstReport(function + '\n' + std::string(rule))) logMessage(message);
}

}  // namespace platform
