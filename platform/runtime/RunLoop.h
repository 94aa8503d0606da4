#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <source_location>
#include <utility>
#include <vector>

#include <sys/types.h>

#include "platform/base/Date.h"
#include "platform/runtime/Subscription.h"

namespace platform {

class Timer;

// A thread's event loop: it runs the tasks queued to it and fires its timers, and sleeps
// when there is nothing due. Every thread has one, made on first use; the main thread's loop
// drives every screen and lives for the process. perform() may be called from any thread;
// everything else only from the loop's own thread (a thread rule). Timers follow
// platform::clock's monotonic time, virtual time included: on virtual time a loop does not
// sleep until a fire date, every clock advance wakes it instead. When a thread ends its loop
// closes (its timers are released, tasks performed later are dropped) and is freed once
// nobody else holds it.
//
// A desktop toolkit's event loop can be folded into a run loop (an event pump): the loop then
// waits for the toolkit's events and its own work together, in one place, and handles both on
// its thread. Without one it waits on its own, as it always did.
class RunLoop {
 public:
  // Another library's events that the loop's thread must handle too.
  class EventPump {
   public:
    virtual ~EventPump() = default;
    // Handles the events that are ready, first waiting for one at most `timeout` seconds
    // (none when 0) or until wakeUp(). Whether any was handled.
    virtual bool pumpEvents(TimeInterval timeout) = 0;
    // Ends the wait of a pumpEvents() under way, or else of the next one. Any thread.
    virtual void wakeUp() = 0;
  };

  // The main thread's loop, callable from any thread.
  [[nodiscard]] static RunLoop& main();
  // The calling thread's loop. Hold it to perform() onto the thread later: once the thread
  // has ended, what it is handed is dropped.
  [[nodiscard]] static std::shared_ptr<RunLoop> current();
  [[nodiscard]] static bool isMainThread();
  // How many loops exist: those of the threads that used theirs and have not ended, and
  // closed ones still held.
  [[nodiscard]] static std::size_t liveCount();

  // Queues a task to run on this loop's thread, after the tasks queued before it.
  // Never runs it inline, even when called on the loop's own thread.
  void perform(std::function<void()> task);

  // Runs until stop() is called.
  void run();
  // Runs the tasks and timers that are due, waiting at most `timeout` seconds for one to
  // become due when none is. Returns whether anything ran.
  bool runOnce(TimeInterval timeout);
  // Makes run() return after the task it is running; callable from any thread.
  void stop();

  // Keeps the timer until it is invalidated; called by Timer.
  void addTimer(std::shared_ptr<Timer> timer);

  // From now on the loop waits through `pump` and handles its events as well; null hands
  // the waiting back to the loop.
  void setEventPump(std::shared_ptr<EventPump> pump);
  // Calls `observer` each time the loop is about to wait, once the work that was due has
  // run: where a display catches up with what the work changed. Until the subscription ends
  // (on the loop's own thread).
  [[nodiscard]] Subscription addBeforeWaitingObserver(std::function<void()> observer);

  RunLoop(const RunLoop&) = delete;
  RunLoop& operator=(const RunLoop&) = delete;
  ~RunLoop();

 private:
  struct ThreadLoop;

  explicit RunLoop(pid_t ownerThread);
  [[nodiscard]] static const std::shared_ptr<RunLoop>& sharedMain();
  [[nodiscard]] static std::shared_ptr<RunLoop> makeForThread(pid_t ownerThread);
  static void wakeAll();

  void requireOwnThread(std::source_location where = std::source_location::current()) const;
  void wake();
  void close();
  // Whether run() is active and asked to stop; runOnce() on its own ignores stop().
  [[nodiscard]] bool isStopping();
  [[nodiscard]] bool takeStopRequest();
  [[nodiscard]] bool runDueWork();
  [[nodiscard]] bool runQueuedTasks();
  [[nodiscard]] bool fireDueTimers();
  [[nodiscard]] std::optional<TimeInterval> nextTimerFireTime() const;
  // Whether the event pump handled anything while the loop waited.
  [[nodiscard]] bool waitForWork(TimeInterval timeout);
  [[nodiscard]] std::shared_ptr<EventPump> eventPump();
  void notifyWaiter(std::unique_lock<std::mutex>& lock);
  void tellObserversBeforeWaiting();

  // What other threads hand to the loop; guarded by its mutex.
  struct Inbox {
    std::mutex mutex;
    std::condition_variable wakeUp;
    std::deque<std::function<void()>> tasks;
    bool stopRequested = false;
    bool woken = false;
    bool closed = false;  // the thread has ended: tasks are dropped
    std::shared_ptr<EventPump> pump;
  };
  struct BeforeWaitingObservers {
    std::uint64_t lastId = 0;
    std::vector<std::pair<std::uint64_t, std::shared_ptr<std::function<void()>>>> observers;
  };
  const pid_t ownerThread_;
  Inbox inbox_;
  // The loop's own thread only:
  std::vector<std::shared_ptr<Timer>> timers_;
  // Shared with the subscriptions, which may outlive the loop.
  std::shared_ptr<BeforeWaitingObservers> beforeWaitingObservers_ = std::make_shared<BeforeWaitingObservers>();
  bool running_ = false;  // inside run()
};

}  // namespace platform
