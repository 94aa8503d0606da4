#pragma once

// Private to platform/ui.

#include <cassert>

#include "platform/runtime/RunLoop.h"

namespace platform::ui_detail {

// The first line of every entry point that changes UI state: views, controllers and the
// application live on the main thread.
inline void assertMainThread() {
  assert(RunLoop::isMainThread() && "UI objects are used on the main thread only");
}

}  // namespace platform::ui_detail
