#include "platform/runtime/DispatchQueue.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/base/Clock.h"
#include "platform/runtime/RealTimeDeadline.h"
#include "platform/runtime/RunLoop.h"
#include "platform/runtime/ThreadRules.h"

namespace platform {
namespace {

// Set by the threads that queues own; the main thread answers main() without it.
thread_local DispatchQueue* currentQueue = nullptr;

// The main thread's queue: its tasks are performed on the main run loop.
class MainQueue final : public DispatchQueue {
 public:
  MainQueue() : DispatchQueue("main") {}
  void async(std::function<void()> task) override { RunLoop::main().perform(std::move(task)); }
};

// The concurrent queue: a pool of threads started as tasks arrive, as many at work as the
// machine has cores. A pool thread that waits in sync() does not count: another takes its
// place, so that tasks waiting on tasks behind them on this queue never run out of threads.
// Threads beyond that number end as those waits end; the others stay for the process.
class GlobalQueue final : public DispatchQueue {
 public:
  GlobalQueue()
      : DispatchQueue("global"), width_(std::max(2U, std::thread::hardware_concurrency())) {}

  void async(std::function<void()> task) override {
    bool startThread = false;
    {
      const std::lock_guard lock(pool_.mutex);
      pool_.tasks.push_back(std::move(task));
      startThread = needsAnotherThread();
    }
    if (startThread) {
      startWorker();
    } else {
      pool_.changed.notify_one();
    }
  }

  // Bracket a wait in sync() on one of the pool's own threads.
  void willWait() {
    bool startThread = false;
    {
      const std::lock_guard lock(pool_.mutex);
      ++pool_.waitingThreads;
      startThread = needsAnotherThread();
    }
    if (startThread) startWorker();
  }
  void didWait() {
    bool surplus = false;
    {
      const std::lock_guard lock(pool_.mutex);
      --pool_.waitingThreads;
      surplus = isSurplus();
    }
    // Idle threads that are now one too many end.
    if (surplus) pool_.changed.notify_all();
  }

  bool waitUntilIdle(TimeInterval timeout) {
    std::unique_lock lock(pool_.mutex);
    return pool_.idle.wait_until(lock, runtime_detail::realTimeDeadline(timeout), [this] { return isIdle(); });
  }

 private:
  // Under the lock. Counts the thread it asks for as started.
  [[nodiscard]] bool needsAnotherThread() {
    if (pool_.tasks.size() <= pool_.idleThreads || workingThreads() >= width_) return false;
    ++pool_.threads;
    return true;
  }
  [[nodiscard]] unsigned workingThreads() const { return pool_.threads - pool_.waitingThreads; }
  [[nodiscard]] bool isSurplus() const { return workingThreads() > width_; }
  [[nodiscard]] bool isIdle() const { return pool_.tasks.empty() && pool_.runningTasks == 0; }

  void startWorker() {
    std::thread([this] { work(); }).detach();
  }

  void work() {
    currentQueue = this;
    std::unique_lock lock(pool_.mutex);
    for (;;) {
      if (isSurplus()) {
        --pool_.threads;
        return;
      }
      if (pool_.tasks.empty()) {
        ++pool_.idleThreads;
        pool_.changed.wait(lock, [this] { return !pool_.tasks.empty() || isSurplus(); });
        --pool_.idleThreads;
        continue;
      }
      auto task = std::move(pool_.tasks.front());
      pool_.tasks.pop_front();
      ++pool_.runningTasks;
      lock.unlock();
      task();
      task = nullptr;
      lock.lock();
      --pool_.runningTasks;
      if (isIdle()) pool_.idle.notify_all();
    }
  }

  struct Pool {
    std::mutex mutex;
    std::condition_variable changed;  // a task arrived, or a wait ended
    std::condition_variable idle;     // the last task ran, none waiting
    std::deque<std::function<void()>> tasks;
    unsigned runningTasks = 0;    // taken from `tasks` and not finished
    unsigned threads = 0;         // started and not ended
    unsigned idleThreads = 0;     // waiting for a task
    unsigned waitingThreads = 0;  // inside sync()
  };
  const unsigned width_;
  Pool pool_;
};

GlobalQueue& globalQueue() {
  static GlobalQueue* instance = new GlobalQueue;
  return *instance;
}

// A serial queue: one thread running its own run loop, so that code on the queue has a
// current run loop for timers and deliveries. Every pending task holds the queue, so the
// queue goes only once they ran; the thread then ends.
class SerialQueue final : public DispatchQueue, public std::enable_shared_from_this<SerialQueue> {
 public:
  explicit SerialQueue(std::string label) : DispatchQueue(std::move(label)) {
    std::promise<std::shared_ptr<RunLoop>> started;
    auto startedLoop = started.get_future();
    thread_ = std::thread([this, started = std::move(started)]() mutable {
      currentQueue = this;
      const auto loop = RunLoop::current();
      started.set_value(loop);
      // After run() returns the queue may be gone: nothing here touches it again.
      loop->run();
    });
    loop_ = startedLoop.get();
  }

  ~SerialQueue() override {
    loop_->stop();
    // The last task's release may end the queue on its own thread, which cannot join itself.
    if (thread_.get_id() == std::this_thread::get_id()) {
      thread_.detach();
    } else {
      thread_.join();
    }
  }

  void async(std::function<void()> task) override {
    loop_->perform([self = shared_from_this(), task = std::move(task)]() mutable {
      task();
      task = nullptr;
    });
  }

 private:
  std::shared_ptr<DispatchQueue> keepAlive() override { return shared_from_this(); }

  std::thread thread_;
  std::shared_ptr<RunLoop> loop_;
};

// The one thread behind after(): it keeps delayed tasks by fire time and hands each to its
// queue when platform::clock's monotonic time reaches it. On virtual time clock advances
// wake it.
class DelayedDispatch {
 public:
  static DelayedDispatch& shared() {
    static DelayedDispatch* instance = new DelayedDispatch;
    return *instance;
  }

  // `keepAlive` is held until the task is handed to `queue`.
  void schedule(TimeInterval fireTime, DispatchQueue& queue,
                std::shared_ptr<DispatchQueue> keepAlive, std::function<void()> task) {
    {
      const std::lock_guard lock(pending_.mutex);
      pending_.entries.emplace(fireTime, Entry{&queue, std::move(keepAlive), std::move(task)});
      pending_.woken = true;
    }
    pending_.wakeUp.notify_one();
  }

 private:
  struct Entry {
    DispatchQueue* queue;
    std::shared_ptr<DispatchQueue> keepAlive;
    std::function<void()> task;
  };

  DelayedDispatch() {
    clock::addAdvanceListener([this] { wake(); });
    std::thread([this] { work(); }).detach();
  }

  void wake() {
    {
      const std::lock_guard lock(pending_.mutex);
      pending_.woken = true;
    }
    pending_.wakeUp.notify_one();
  }

  [[noreturn]] void work() {
    for (;;) {
      Entry entry = waitForDueEntry();
      entry.queue->async(std::move(entry.task));
    }
  }

  Entry waitForDueEntry() {
    std::unique_lock lock(pending_.mutex);
    for (;;) {
      // Reset before the clock is read: an advance after that read sets it again.
      pending_.woken = false;
      std::optional<TimeInterval> firstFireTime;
      if (!pending_.entries.empty()) firstFireTime = pending_.entries.begin()->first;
      lock.unlock();
      const TimeInterval now = clock::monotonicNow();
      const bool isVirtual = clock::isVirtual();
      lock.lock();

      if (firstFireTime && *firstFireTime <= now) {
        // The first entry may have been joined by earlier ones meanwhile; any due one will do.
        auto first = pending_.entries.begin();
        Entry entry = std::move(first->second);
        pending_.entries.erase(first);
        return entry;
      }
      const auto isWoken = [this] { return pending_.woken; };
      if (firstFireTime && !isVirtual) {
        const auto deadline = runtime_detail::realTimeDeadline(*firstFireTime - now);
        pending_.wakeUp.wait_until(lock, deadline, isWoken);
      } else {
        pending_.wakeUp.wait(lock, isWoken);
      }
    }
  }

  struct Pending {
    std::mutex mutex;
    std::condition_variable wakeUp;
    std::multimap<TimeInterval, Entry> entries;  // equal times keep the order of scheduling
    bool woken = false;
  };
  Pending pending_;
};

}  // namespace

DispatchQueue& DispatchQueue::main() {
  static MainQueue* instance = new MainQueue;
  return *instance;
}

DispatchQueue& DispatchQueue::global() { return globalQueue(); }

std::shared_ptr<DispatchQueue> DispatchQueue::makeSerial(std::string label) {
  return std::make_shared<SerialQueue>(std::move(label));
}

bool DispatchQueue::finishGlobalTasks(TimeInterval timeout) { return globalQueue().waitUntilIdle(timeout); }

DispatchQueue* DispatchQueue::current() {
  if (currentQueue) return currentQueue;
  if (RunLoop::isMainThread()) return &main();
  return nullptr;
}

void DispatchQueue::sync(const std::function<void()>& task) {
  // The concurrent queue has other threads to run the task; a serial queue or main has not.
  if (isCurrent() && this != &global()) {
    reportBrokenThreadRule("sync() onto the queue running the caller would wait for itself");
    // Reached only where broken rules are logged: run here rather than hang for good.
    task();
    return;
  }
  // A pool thread waiting here lends its place in the pool to another.
  const bool onPoolThread = currentQueue == &globalQueue();
  if (onPoolThread) globalQueue().willWait();
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  async([&] {
    task();
    // Notified under the lock: once it is released the waiter may return and end these.
    const std::lock_guard lock(mutex);
    done = true;
    finished.notify_one();
  });
  {
    std::unique_lock lock(mutex);
    finished.wait(lock, [&] { return done; });
  }
  if (onPoolThread) globalQueue().didWait();
}

void DispatchQueue::after(TimeInterval delay, std::function<void()> task) {
  DelayedDispatch::shared().schedule(clock::monotonicNow() + delay, *this, keepAlive(),
                                     std::move(task));
}

}  // namespace platform
