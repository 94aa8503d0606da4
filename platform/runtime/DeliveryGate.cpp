/*
 * enter() records the calling thread unless the gate is closed; leave() drops one record and wakes
 * close(), which waits until only the closing thread's own records remain.
 */
#include "platform/runtime/DeliveryGate.h"

#include <algorithm>

namespace platform {

void DeliveryGate::close() {
  const auto self = std::this_thread::get_id();
  std::unique_lock lock(mutex_);
  closed_ = true;
  left_.wait(lock, [&] {
    return std::all_of(callers_.begin(), callers_.end(), [self](auto caller) { return caller == self; });
  });
}

bool DeliveryGate::enter() {
  const std::lock_guard lock(mutex_);
  if (closed_) return false;
  callers_.push_back(std::this_thread::get_id());
  return true;
}

void DeliveryGate::leave() {
  const std::lock_guard lock(mutex_);
  // Drops one entry, not all of this thread's, so nested calls leave one at a time.
  callers_.erase(std::find(callers_.begin(), callers_.end(), std::this_thread::get_id()));
  left_.notify_all();
}

}  // namespace platform
