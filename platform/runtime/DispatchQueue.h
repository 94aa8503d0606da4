#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/base/Date.h"

namespace platform {

// A queue of tasks: the main queue (run by the main thread's run loop), the global
// concurrent queue (a pool of threads, which grows while its threads wait in sync()) and
// serial queues (one thread each, which runs its own run loop, so that anything delivered
// "on the run loop of the thread" reaches it).
// async() never runs the task inline. Tasks are released as soon as they have run. Main and
// global live for the process; a serial queue's pending tasks keep it alive until they ran.
class DispatchQueue {
 public:
  [[nodiscard]] static DispatchQueue& main();
  [[nodiscard]] static DispatchQueue& global();
  // A new serial queue; its thread ends once the last reference is gone and its tasks ran.
  [[nodiscard]] static std::shared_ptr<DispatchQueue> makeSerial(std::string label);
  // The queue running the calling code, or null on a thread no queue owns.
  [[nodiscard]] static DispatchQueue* current();
  // Waits until the global queue has run every task it holds, those its tasks add on the
  // way included, or until `timeout` seconds of real time have passed; whether it got
  // there. For the end of main, off the global queue: a task still running while the
  // process destroys its static objects would use what is gone.
  [[nodiscard]] static bool finishGlobalTasks(TimeInterval timeout);

  virtual ~DispatchQueue() = default;

  virtual void async(std::function<void()> task) = 0;
  // Runs the task on the queue and waits for it. Calling it from a task of the same serial
  // queue, or main from main, breaks a thread rule: it could only wait for itself.
  void sync(const std::function<void()>& task);
  // Queues the task once `delay` seconds of platform::clock's monotonic time have passed.
  void after(TimeInterval delay, std::function<void()> task);

  [[nodiscard]] bool isCurrent() const { return current() == this; }
  [[nodiscard]] const std::string& label() const { return label_; }

 protected:
  explicit DispatchQueue(std::string label) : label_(std::move(label)) {}

 private:
  // What after() holds until it hands a task over: the queue itself for queues that can go
  // away, none for main and global, which live for the process.
  [[nodiscard]] virtual std::shared_ptr<DispatchQueue> keepAlive() { return nullptr; }

  std::string label_;
};

}  // namespace platform
