/*
 * Tests RunLoop. perform() only queues a task; it runs later, on the loop's pass. runOnce(timeout)
 * makes one pass and tells whether any work ran. run() keeps passing until stop(). main() is one
 * loop reached from any thread, while current() gives each thread its own loop, which ends with
 * that thread. Tasks from other threads, an EventPump or a fork must wake or set up the right
 * loop. A test's ReleaseFlag is captured by shared_ptr in a closure, so its flag shows when the
 * loop destroyed that closure. EventPumpStandIn mimics a toolkit loop with condition variables.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/runtime/RunLoop.h"
#include "tests/support/MainLoop.h"

namespace platform {
namespace {

using testsupport::drainMainLoop;
using testsupport::runMainLoopUntil;

// Sets a flag when destroyed: shows that a closure holding it was released.
struct ReleaseFlag {
  // Keeps a reference, so the atomic must outlive every closure holding the flag.
  explicit ReleaseFlag(std::atomic<bool>& released) : released(released) {}
  ~ReleaseFlag() { released = true; }
  std::atomic<bool>& released;
};

TEST(RunLoopTest, PerformedTaskWaitsForTheLoopEvenOnItsOwnThread) {
  bool ran = false;
  RunLoop::main().perform([&] { ran = true; });
  // Even on the main thread, perform() defers the task to the loop.
  EXPECT_FALSE(ran) << "perform() ran the task inline";

  // A zero timeout never waits; true because a task ran in this pass.
  EXPECT_TRUE(RunLoop::main().runOnce(0));
  EXPECT_TRUE(ran);
  // False once a pass found nothing to run.
  EXPECT_FALSE(RunLoop::main().runOnce(0)) << "nothing was left to run";
}

TEST(RunLoopTest, TasksRunInOrderAndThoseTheyQueueWaitForTheNextPass) {
  std::vector<std::string> order;
  RunLoop& loop = RunLoop::main();
  loop.perform([&] {
    order.push_back("first");
    // Queued during the pass, so it waits: a pass runs only the tasks queued before it began.
    loop.perform([&] { order.push_back("queued by first"); });
  });
  loop.perform([&] { order.push_back("second"); });

  (void)loop.runOnce(0);
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
  (void)loop.runOnce(0);
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "queued by first"}));
}

TEST(RunLoopTest, TaskIsReleasedRightAfterItRan) {
  std::atomic<bool> released = false;
  bool releasedWhileRunning = true;
  // The closure is the only owner of the ReleaseFlag, so released turns true exactly when the loop
  // destroys this task.
  RunLoop::main().perform([flag = std::make_shared<ReleaseFlag>(released)] { (void)flag; });
  // Reads the flag when it runs, after the first task has finished.
  RunLoop::main().perform([&] { releasedWhileRunning = released; });
  drainMainLoop();
  EXPECT_TRUE(releasedWhileRunning) << "the first task was still held when the second ran";
}

TEST(RunLoopTest, TasksFromOtherThreadsReachTheMainThread) {
  std::atomic<int> ranOnMain = 0;
  std::vector<std::thread> threads;
  for (int index = 0; index < 4; ++index) {
    threads.emplace_back([&] {
      EXPECT_FALSE(RunLoop::isMainThread());
      // main() answers the same loop on every thread.
      EXPECT_EQ(&RunLoop::main(), &RunLoop::main());
      // Counts only tasks that ran on the main thread, so all four must reach it.
      RunLoop::main().perform([&] { ranOnMain += RunLoop::isMainThread() ? 1 : 0; });
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_TRUE(RunLoop::isMainThread());
  // The threads are joined first, so all four tasks are already queued when the loop runs.
  EXPECT_TRUE(runMainLoopUntil([&] { return ranOnMain == 4; }));
}

// The thread ids are remembered per thread: a fork's child must not go on with its parent's.
TEST(RunLoopTest, ForkedChildOfAnotherThreadIsItsMainThread) {
  // Stays -1 unless waitpid fills it in.
  int childStatus = -1;
  std::thread forker([&] {
    ASSERT_FALSE(RunLoop::isMainThread());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The forking thread is the child's only thread and must count as its main; _exit leaves at
    // once, without exit handlers or gtest teardown in the child.
    if (child == 0) _exit(RunLoop::isMainThread() ? 0 : 1);
    ASSERT_EQ(waitpid(child, &childStatus, 0), child);
    // The fork must not change how the parent's thread is seen.
    EXPECT_FALSE(RunLoop::isMainThread()) << "the parent's thread changed";
  });
  forker.join();
  EXPECT_TRUE(WIFEXITED(childStatus) && WEXITSTATUS(childStatus) == 0) << "the child's one thread is not its main";
  EXPECT_TRUE(RunLoop::isMainThread());
}

TEST(RunLoopTest, RunOnceWakesForATaskFromAnotherThread) {
  bool ran = false;
  std::thread poster([&] { RunLoop::main().perform([&] { ran = true; }); });
  // A generous timeout: the wait must end as the task arrives, not when it runs out.
  while (!ran) ASSERT_TRUE(RunLoop::main().runOnce(30));
  poster.join();
}

TEST(RunLoopTest, StopEndsRunAfterTheTaskThatAskedForIt) {
  RunLoop& loop = RunLoop::main();
  std::vector<std::string> order;
  loop.perform([&] {
    order.push_back("stopping");
    // Asked for from inside a task: run() returns after this task, leaving the next one queued.
    loop.stop();
  });
  loop.perform([&] { order.push_back("after stop"); });

  loop.run();
  EXPECT_EQ(order, std::vector<std::string>{"stopping"});
  // The task left behind by the stop still runs on a later pass.
  drainMainLoop();
  EXPECT_EQ(order, (std::vector<std::string>{"stopping", "after stop"}));
}

TEST(RunLoopTest, StopAsksRunOnlyAndLeavesRunOnceWhole) {
  RunLoop& loop = RunLoop::main();
  // The stop is requested before any run() is going.
  loop.stop();
  int ran = 0;
  loop.perform([&] { ++ran; });
  loop.perform([&] { ++ran; });
  // runOnce() ignores the pending stop and runs both queued tasks.
  EXPECT_TRUE(loop.runOnce(0));
  EXPECT_EQ(ran, 2) << "a stop meant for run() cut a runOnce() pass short";

  loop.run();  // returns at once: the stop was waiting for it
}

TEST(RunLoopTest, EachThreadHasItsOwnLoopWhichClosesWhenTheThreadEnds) {
  std::shared_ptr<RunLoop> threadLoop;
  std::thread thread([&] {
    // Runs on the new thread, so it gets that thread's loop; the second call answers the same one.
    threadLoop = RunLoop::current();
    EXPECT_EQ(threadLoop, RunLoop::current());
  });
  thread.join();
  ASSERT_NE(threadLoop, nullptr);
  EXPECT_NE(threadLoop.get(), &RunLoop::main());
  // On the main thread, current() is the main loop.
  EXPECT_EQ(RunLoop::current().get(), &RunLoop::main());

  std::atomic<bool> released = false;
  // The ended thread's loop must drop the task during perform(), so the flag is already set on the
  // next line.
  threadLoop->perform([flag = std::make_shared<ReleaseFlag>(released)] { (void)flag; });
  EXPECT_TRUE(released) << "a task performed on the loop of an ended thread was kept";
}

TEST(RunLoopTest, ThreadLoopsEndWithTheirThreads) {
  // liveCount() is compared with this baseline, so loops made by earlier tests do not matter.
  const std::size_t liveBefore = RunLoop::liveCount();
  // Many short threads, a few at a time, as a busy program runs them. The count is exact, so
  // a few hundred show a leak as well as any number: thread starts are slow under sanitizers.
  constexpr int batches = 50;
  constexpr int threadsPerBatch = 8;
  for (int batch = 0; batch < batches; ++batch) {
    std::vector<std::thread> threads;
    for (int index = 0; index < threadsPerBatch; ++index) {
      // current() makes the thread's loop, and the queued task never runs, so a closing loop must
      // drop it as well.
      threads.emplace_back([] { RunLoop::current()->perform([] {}); });
    }
    for (auto& thread : threads) thread.join();
  }
  // 50 batches of 8 make 400 threads; the count must come back exactly to the baseline.
  EXPECT_EQ(RunLoop::liveCount(), liveBefore) << "run loops outlived their threads";
}

// A stand-in for a toolkit's event loop: it waits for its own events or a wake-up.
class EventPumpStandIn : public RunLoop::EventPump {
 public:
  // Waits up to timeout for a wake-up or a posted event, then handles all pending events at once
  // and answers whether there were any. It marks itself waiting only for a positive timeout, so a
  // zero-timeout poll never releases awaitWait().
  bool pumpEvents(TimeInterval timeout) override {
    std::unique_lock lock(mutex_);
    if (timeout > 0) {
      waiting_ = true;
      waitBegan_.notify_all();
    }
    // The predicate also catches a wake-up or event that arrived before the wait began, and it
    // ignores spurious wakeups.
    wakeUp_.wait_for(lock, std::chrono::duration<double>(timeout), [this] { return woken_ || pending_ > 0; });
    waiting_ = false;
    // A spent wake-up is cleared so it cannot end the next wait.
    woken_ = false;
    const int handledNow = std::exchange(pending_, 0);
    handled_ += handledNow;
    return handledNow > 0;
  }
  // Called by the loop when work arrives, possibly from another thread.
  void wakeUp() override {
    const std::lock_guard lock(mutex_);
    woken_ = true;
    wakeUp_.notify_one();
  }
  void postEvent() {
    const std::lock_guard lock(mutex_);
    ++pending_;
    wakeUp_.notify_one();
  }
  // Returns once the loop waits in the pump.
  void awaitWait() {
    std::unique_lock lock(mutex_);
    waitBegan_.wait(lock, [this] { return waiting_; });
  }
  [[nodiscard]] int handled() {
    const std::lock_guard lock(mutex_);
    return handled_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable wakeUp_;
  std::condition_variable waitBegan_;
  // True only while pumpEvents waits with a positive timeout.
  bool waiting_ = false;
  // Events posted but not yet handled.
  int pending_ = 0;
  int handled_ = 0;
  // A wake-up not yet consumed by a wait.
  bool woken_ = false;
};

TEST(RunLoopTest, WaitsThroughAnEventPumpWhichWorkFromAnyThreadWakes) {
  auto pump = std::make_shared<EventPumpStandIn>();
  RunLoop::main().setEventPump(pump);

  std::thread poster([&pump] {
    // Waiting for the pump ensures the task comes while the loop is blocked, so only wakeUp() can
    // end the 600 s wait.
    pump->awaitWait();
    RunLoop::main().perform([] {});
  });
  // Far longer than the test may take: only the wake-up ends the pump's wait.
  EXPECT_TRUE(RunLoop::main().runOnce(600));
  poster.join();

  std::thread eventSource([&pump] {
    pump->awaitWait();
    pump->postEvent();
  });
  // No task is queued this time: the pump returning true alone makes runOnce() report work.
  EXPECT_TRUE(RunLoop::main().runOnce(600)) << "the pump's event counts as work";
  eventSource.join();
  EXPECT_EQ(pump->handled(), 1);

  // Puts the loop back on its own waiting for the tests that follow.
  RunLoop::main().setEventPump(nullptr);
}

TEST(RunLoopTest, ObserversHearBeforeTheLoopWaitsOnceTheDueWorkRan) {
  std::vector<std::string> order;
  auto observation = RunLoop::main().addBeforeWaitingObserver([&] { order.push_back("before waiting"); });
  RunLoop::main().perform([&] { order.push_back("task"); });

  EXPECT_TRUE(runMainLoopUntil([&] { return order.size() >= 2; }));
  // The observer is told only after the due task ran, just before the loop would wait.
  EXPECT_EQ(order, (std::vector<std::string>{"task", "before waiting"}));

  observation.cancel();
  (void)RunLoop::main().runOnce(0.01);
  EXPECT_EQ(order.size(), 2u) << "an ended observation was still told";
}

}  // namespace
}  // namespace platform
