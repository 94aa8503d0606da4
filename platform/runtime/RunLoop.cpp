#include "platform/runtime/RunLoop.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <utility>

#include "platform/base/Clock.h"
#include "platform/runtime/RealTimeDeadline.h"
#include "platform/runtime/ThreadRules.h"
#include "platform/runtime/Timer.h"

namespace platform {
namespace {

using runtime_detail::longestWait;
using runtime_detail::realTimeDeadline;

// Every loop alive, so that a clock advance can wake them all. Weak: a thread's loop goes
// with the thread, and takes its entry with it.
struct LoopRegistry {
  std::mutex mutex;
  std::vector<std::weak_ptr<RunLoop>> loops;
};

LoopRegistry& loopRegistry() {
  static LoopRegistry* instance = new LoopRegistry;
  return *instance;
}

// How many times this process came out of a fork as the child.
std::atomic<unsigned> forksAsChild{0};

// The calling thread's id and the process's, asked once per thread: both are system calls,
// and the thread checks run on every view a layout pass visits. A fork's child asks again,
// its one thread having new ids.
struct ThreadIDs {
  unsigned forks = 0;
  pid_t thread = 0;
  pid_t process = 0;
};

const ThreadIDs& currentThreadIDs() {
  [[maybe_unused]] static const bool watchingForks =
      pthread_atfork(nullptr, nullptr, [] { forksAsChild.fetch_add(1, std::memory_order_relaxed); }) == 0;
  thread_local ThreadIDs ids;
  const unsigned forks = forksAsChild.load(std::memory_order_relaxed);
  if (ids.thread == 0 || ids.forks != forks) ids = {forks, gettid(), getpid()};
  return ids;
}

}  // namespace

// The calling thread's hold on its loop: closes it when the thread ends.
struct RunLoop::ThreadLoop {
  std::shared_ptr<RunLoop> loop;
  ~ThreadLoop() { loop->close(); }
};

RunLoop& RunLoop::main() { return *sharedMain(); }

const std::shared_ptr<RunLoop>& RunLoop::sharedMain() {
  static const auto* instance = new std::shared_ptr<RunLoop>(makeForThread(getpid()));
  return *instance;
}

std::shared_ptr<RunLoop> RunLoop::current() {
  if (isMainThread()) return sharedMain();
  thread_local const ThreadLoop threadLoop{makeForThread(currentThreadIDs().thread)};
  return threadLoop.loop;
}

bool RunLoop::isMainThread() {
  const ThreadIDs& ids = currentThreadIDs();
  return ids.thread == ids.process;
}

std::size_t RunLoop::liveCount() {
  LoopRegistry& registry = loopRegistry();
  const std::lock_guard lock(registry.mutex);
  return registry.loops.size();
}

RunLoop::RunLoop(pid_t ownerThread) : ownerThread_(ownerThread) {}

RunLoop::~RunLoop() {
  LoopRegistry& registry = loopRegistry();
  const std::lock_guard lock(registry.mutex);
  std::erase_if(registry.loops, [](const auto& loop) { return loop.expired(); });
}

std::shared_ptr<RunLoop> RunLoop::makeForThread(pid_t ownerThread) {
  static const bool listening = [] {
    clock::addAdvanceListener([] { wakeAll(); });
    return true;
  }();
  (void)listening;

  std::shared_ptr<RunLoop> loop(new RunLoop(ownerThread));
  LoopRegistry& registry = loopRegistry();
  const std::lock_guard lock(registry.mutex);
  registry.loops.push_back(loop);
  return loop;
}

void RunLoop::wakeAll() {
  std::vector<std::shared_ptr<RunLoop>> loops;
  {
    LoopRegistry& registry = loopRegistry();
    const std::lock_guard lock(registry.mutex);
    for (const auto& weakLoop : registry.loops) {
      if (auto loop = weakLoop.lock()) loops.push_back(std::move(loop));
    }
  }
  // Released outside the lock: the last hold on an ended thread's loop may be one of these.
  for (const auto& loop : loops) loop->wake();
}

void RunLoop::requireOwnThread(std::source_location where) const {
  if (currentThreadIDs().thread == ownerThread_) return;
  reportBrokenThreadRule("called off the run loop's own thread", where);
}

void RunLoop::perform(std::function<void()> task) {
  std::unique_lock lock(inbox_.mutex);
  if (!inbox_.closed) {
    inbox_.tasks.push_back(std::move(task));
    inbox_.woken = true;
  }
  notifyWaiter(lock);
  // A task refused by a closed loop is released here, outside the lock.
}

void RunLoop::notifyWaiter(std::unique_lock<std::mutex>& lock) {
  const auto pump = inbox_.pump;
  lock.unlock();
  inbox_.wakeUp.notify_one();
  if (pump) pump->wakeUp();
}

void RunLoop::run() {
  requireOwnThread();
  // Saved and restored, so that a run() nested in a task hands control back to the outer one.
  const bool wasRunning = std::exchange(running_, true);
  while (!takeStopRequest()) (void)runOnce(longestWait);
  running_ = wasRunning;
}

bool RunLoop::runOnce(TimeInterval timeout) {
  requireOwnThread();
  if (runDueWork()) return true;
  if (timeout <= 0) return false;
  tellObserversBeforeWaiting();
  const bool pumped = waitForWork(timeout);
  return runDueWork() || pumped;
}

void RunLoop::stop() {
  std::unique_lock lock(inbox_.mutex);
  inbox_.stopRequested = true;
  inbox_.woken = true;
  notifyWaiter(lock);
}

void RunLoop::addTimer(std::shared_ptr<Timer> timer) {
  requireOwnThread();
  timers_.push_back(std::move(timer));
}

void RunLoop::setEventPump(std::shared_ptr<EventPump> pump) {
  requireOwnThread();
  const std::lock_guard lock(inbox_.mutex);
  inbox_.pump = std::move(pump);
}

std::shared_ptr<RunLoop::EventPump> RunLoop::eventPump() {
  const std::lock_guard lock(inbox_.mutex);
  return inbox_.pump;
}

Subscription RunLoop::addBeforeWaitingObserver(std::function<void()> observer) {
  requireOwnThread();
  auto& list = *beforeWaitingObservers_;
  const auto id = ++list.lastId;
  list.observers.emplace_back(id, std::make_shared<std::function<void()>>(std::move(observer)));
  return Subscription([weakList = std::weak_ptr(beforeWaitingObservers_), id] {
    if (const auto list = weakList.lock()) {
      std::erase_if(list->observers, [id](const auto& entry) { return entry.first == id; });
    }
  });
}

void RunLoop::tellObserversBeforeWaiting() {
  // Copied: an observer may end its own subscription or another's.
  const auto observers = beforeWaitingObservers_->observers;
  for (const auto& [id, observer] : observers) {
    const bool stillObserving = std::any_of(beforeWaitingObservers_->observers.begin(),
                                            beforeWaitingObservers_->observers.end(),
                                            [id](const auto& entry) { return entry.first == id; });
    if (stillObserving) (*observer)();
  }
}

void RunLoop::wake() {
  std::unique_lock lock(inbox_.mutex);
  inbox_.woken = true;
  notifyWaiter(lock);
}

void RunLoop::close() {
  std::deque<std::function<void()>> dropped;
  {
    const std::lock_guard lock(inbox_.mutex);
    inbox_.closed = true;
    dropped.swap(inbox_.tasks);
  }
  for (const auto& timer : timers_) timer->invalidate();
  timers_.clear();
}

bool RunLoop::isStopping() {
  if (!running_) return false;
  const std::lock_guard lock(inbox_.mutex);
  return inbox_.stopRequested;
}

bool RunLoop::takeStopRequest() {
  const std::lock_guard lock(inbox_.mutex);
  return std::exchange(inbox_.stopRequested, false);
}

bool RunLoop::runDueWork() {
  const bool ranTasks = runQueuedTasks();
  // stop() ends the pass after the task that asked for it.
  if (isStopping()) return ranTasks;
  const bool firedTimers = fireDueTimers();
  const auto pump = eventPump();
  const bool pumped = pump && pump->pumpEvents(0);
  return ranTasks || firedTimers || pumped;
}

bool RunLoop::runQueuedTasks() {
  // Only the tasks queued so far: those they queue wait for the next pass, so a task that
  // re-posts itself cannot starve the timers.
  std::deque<std::function<void()>> batch;
  {
    const std::lock_guard lock(inbox_.mutex);
    batch.swap(inbox_.tasks);
    inbox_.woken = false;
  }
  const bool ranAny = !batch.empty();
  while (!batch.empty()) {
    {
      const auto task = std::move(batch.front());
      batch.pop_front();
      task();
    }
    if (isStopping()) {
      const std::lock_guard lock(inbox_.mutex);
      inbox_.tasks.insert(inbox_.tasks.begin(), std::make_move_iterator(batch.begin()),
                          std::make_move_iterator(batch.end()));
      break;
    }
  }
  return ranAny;
}

bool RunLoop::fireDueTimers() {
  if (timers_.empty()) return false;
  const TimeInterval now = clock::monotonicNow();
  std::vector<std::shared_ptr<Timer>> due;
  for (const auto& timer : timers_) {
    if (timer->isValid() && timer->fireTime() <= now) due.push_back(timer);
  }
  std::stable_sort(due.begin(), due.end(),
                   [](const auto& a, const auto& b) { return a->fireTime() < b->fireTime(); });
  // Blocks may invalidate timers further down the list or schedule new ones, so timers_ is
  // not walked while they run.
  for (const auto& timer : due) {
    if (timer->isValid()) timer->fire();
  }
  std::erase_if(timers_, [](const auto& timer) { return !timer->isValid(); });
  return !due.empty();
}

std::optional<TimeInterval> RunLoop::nextTimerFireTime() const {
  std::optional<TimeInterval> next;
  for (const auto& timer : timers_) {
    if (timer->isValid() && (!next || timer->fireTime() < *next)) next = timer->fireTime();
  }
  return next;
}

bool RunLoop::waitForWork(TimeInterval timeout) {
  TimeInterval wait = timeout;
  // On virtual time a fire time is reached only through an advance, which wakes the loop.
  if (!clock::isVirtual()) {
    if (const auto next = nextTimerFireTime()) wait = std::min(wait, *next - clock::monotonicNow());
  }
  std::unique_lock lock(inbox_.mutex);
  // The stop request counts too: taking the last batch clears `woken`, so a stop() made while
  // that batch ran would otherwise wait out the whole timeout.
  const auto hasWork = [this] { return inbox_.woken || !inbox_.tasks.empty() || (running_ && inbox_.stopRequested); };
  if (const auto pump = inbox_.pump) {
    // The pump's wake-up is not lost when it comes before the wait, so work that arrives
    // from here on still ends it.
    if (hasWork()) return false;
    lock.unlock();
    return pump->pumpEvents(std::clamp(wait, 0.0, longestWait));
  }
  inbox_.wakeUp.wait_until(lock, realTimeDeadline(wait), hasWork);
  return false;
}

}  // namespace platform
