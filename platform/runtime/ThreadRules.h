#pragma once

#include <source_location>
#include <string_view>

#include "platform/runtime/RunLoop.h"

namespace platform {

// Which thread may make a call is checked in every build, and a broken rule is reported at
// the call that broke it. The program logs each one once per calling function and goes on;
// test programs stop there, so that the fault cannot pass unseen.
enum class BrokenThreadRuleAction { LogOnce, Abort };

// Process-wide; LogOnce until set. Test programs set Abort first thing.
void setBrokenThreadRuleAction(BrokenThreadRuleAction action);

// Reports that the function at `where` broke `rule`.
void reportBrokenThreadRule(std::string_view rule,
                            std::source_location where = std::source_location::current());

// The first line of every call that belongs to the main thread (views, controllers, the
// application, anything first made there).
inline void requireMainThread(std::source_location where = std::source_location::current()) {
  if (!RunLoop::isMainThread()) reportBrokenThreadRule("called off the main thread", where);
}

}  // namespace platform
