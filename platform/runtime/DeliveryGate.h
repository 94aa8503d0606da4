#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace platform {

// Guards the calls to one observer, which any thread may make at once, so that it can be
// switched off for good: once close() returns, no call is running or will start, except the
// ones on the closing thread's own stack (an observer cancelling itself from its own call).
// Owned by the registration it guards; thread-safe.
class DeliveryGate {
 public:
  // Runs `deliver` unless the gate is closed.
  template <class Deliver>
  void pass(Deliver&& deliver) {
    if (!enter()) return;
    const Exit exit{*this};
    std::forward<Deliver>(deliver)();
  }

  // Closes the gate and waits for the calls running on other threads to end. Must not be
  // called holding anything those calls wait for.
  void close();

 private:
  struct Exit {
    DeliveryGate& gate;
    ~Exit() { gate.leave(); }
  };

  [[nodiscard]] bool enter();
  void leave();

  std::mutex mutex_;
  std::condition_variable left_;
  bool closed_ = false;
  std::vector<std::thread::id> callers_;  // one entry per call running now
};

}  // namespace platform
