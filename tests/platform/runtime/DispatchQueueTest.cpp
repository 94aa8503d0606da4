#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/runtime/DispatchQueue.h"
#include "platform/runtime/RunLoop.h"
#include "platform/runtime/Timer.h"
#include "tests/support/MainLoop.h"

namespace platform {
namespace {

using testsupport::drainMainLoop;
using testsupport::runMainLoopUntil;

TEST(DispatchQueueTest, MainQueueRunsTasksOnTheMainLoopOnly) {
  bool ran = false;
  DispatchQueue::main().async([&] { ran = true; });
  EXPECT_FALSE(ran) << "async() ran the task inline";
  drainMainLoop();
  EXPECT_TRUE(ran);

  std::atomic<bool> ranOnMain = false;
  DispatchQueue::global().async([&] {
    DispatchQueue::main().async(
        [&] { ranOnMain = RunLoop::isMainThread() && DispatchQueue::main().isCurrent(); });
  });
  EXPECT_TRUE(runMainLoopUntil([&] { return ranOnMain.load(); }));
}

TEST(DispatchQueueTest, CurrentNamesTheQueueRunningTheCode) {
  EXPECT_EQ(DispatchQueue::current(), &DispatchQueue::main());

  DispatchQueue* onPlainThread = &DispatchQueue::main();
  std::thread([&] { onPlainThread = DispatchQueue::current(); }).join();
  EXPECT_EQ(onPlainThread, nullptr);

  DispatchQueue* onGlobal = nullptr;
  DispatchQueue::global().sync([&] { onGlobal = DispatchQueue::current(); });
  EXPECT_EQ(onGlobal, &DispatchQueue::global());
}

TEST(DispatchQueueTest, SerialQueueRunsTasksInOrderOnOneThreadOfItsOwn) {
  auto queue = DispatchQueue::makeSerial("serial");
  EXPECT_EQ(queue->label(), "serial");
  std::vector<int> order;  // touched by the queue's tasks only, until sync() returns
  std::vector<std::thread::id> threads;
  bool allOnQueue = true;
  for (int index = 0; index < 100; ++index) {
    queue->async([&, index] {
      order.push_back(index);
      threads.push_back(std::this_thread::get_id());
      allOnQueue = allOnQueue && queue->isCurrent() && !RunLoop::isMainThread();
    });
  }
  queue->sync([] {});

  ASSERT_EQ(order.size(), 100U);
  for (int index = 0; index < 100; ++index) EXPECT_EQ(order[index], index);
  for (const auto& thread : threads) EXPECT_EQ(thread, threads.front());
  EXPECT_TRUE(allOnQueue);
}

TEST(DispatchQueueTest, SerialQueueHasARunLoopThatVirtualTimeWakes) {
  clock::useVirtualTime(Date{5000});
  auto queue = DispatchQueue::makeSerial("timers");
  std::atomic<bool> fired = false;
  std::atomic<bool> firedOnQueue = false;
  queue->sync([&] {
    (void)Timer::scheduledTimer(5, Timer::Repeats::No, [&](Timer&) {
      firedOnQueue = queue->isCurrent();
      fired = true;
    });
  });

  clock::advance(5);
  EXPECT_TRUE(runMainLoopUntil([&] { return fired.load(); }));
  EXPECT_TRUE(firedOnQueue);
}

TEST(DispatchQueueTest, DroppedSerialQueueStillRunsItsPendingTasks) {
  auto queue = DispatchQueue::makeSerial("dropped");
  std::weak_ptr<DispatchQueue> weakQueue = queue;
  std::mutex gateMutex;
  std::unique_lock gate(gateMutex);
  std::atomic<int> ran = 0;
  // The first task holds the queue busy until the last outside reference is gone.
  queue->async([&] {
    const std::lock_guard wait(gateMutex);
    ++ran;
  });
  queue->async([&] { ++ran; });
  queue.reset();
  gate.unlock();

  EXPECT_TRUE(runMainLoopUntil([&] { return ran == 2 && weakQueue.expired(); }));
}

TEST(DispatchQueueTest, SerialQueuesRunLoopGoesWithTheQueue) {
  drainMainLoop();  // so that the main loop, which the wait below runs, is counted already
  const std::size_t liveBefore = RunLoop::liveCount();
  auto queue = DispatchQueue::makeSerial("short-lived");
  queue->sync([] {});
  EXPECT_EQ(RunLoop::liveCount(), liveBefore + 1);
  queue.reset();
  // The queue's own thread may hold it a moment longer, until its last task is released.
  EXPECT_TRUE(runMainLoopUntil([&] { return RunLoop::liveCount() == liveBefore; }))
      << RunLoop::liveCount() - liveBefore << " run loop left behind";
}

// A queue dropped while its thread is busy with a task must still see the stop: its thread
// is joined, so a stop that slips past the loop keeps the dropping thread waiting for good.
TEST(DispatchQueueTest, QueueDroppedWhileItsThreadRunsATaskEnds) {
  auto dropping = std::async(std::launch::async, [] {
    for (int round = 0; round < 2000; ++round) {
      auto queue = DispatchQueue::makeSerial("dropped while busy");
      queue->async([] {});
    }
  });
  EXPECT_EQ(dropping.wait_for(std::chrono::seconds(60)), std::future_status::ready)
      << "a serial queue's thread missed the stop";
  if (dropping.wait_for(std::chrono::seconds(0)) != std::future_status::ready) std::_Exit(1);
}

TEST(DispatchQueueTest, GlobalQueueRunsTasksConcurrently) {
  std::mutex mutex;
  std::condition_variable changed;
  int started = 0;
  std::atomic<int> sawBoth = 0;
  const auto meetTheOther = [&] {
    bool met = false;
    {
      std::unique_lock lock(mutex);
      ++started;
      changed.notify_all();
      met = changed.wait_for(lock, std::chrono::seconds(10), [&] { return started == 2; });
    }
    // Counted only once the lock is released: the test may end as soon as both are counted.
    if (met) ++sawBoth;
  };
  DispatchQueue::global().async(meetTheOther);
  DispatchQueue::global().async(meetTheOther);

  EXPECT_TRUE(runMainLoopUntil([&] { return sawBoth == 2; }, 15))
      << "the two tasks did not run at the same time";
}

TEST(DispatchQueueTest, SyncRunsTheTaskOnTheQueueAndWaitsForIt) {
  auto queue = DispatchQueue::makeSerial("sync");
  bool ranOnQueue = false;
  queue->sync([&] { ranOnQueue = queue->isCurrent(); });
  EXPECT_TRUE(ranOnQueue);

  // Onto main from elsewhere: the main loop runs it while the caller waits.
  std::atomic<bool> done = false;
  bool ranOnMain = false;
  DispatchQueue::global().async([&] {
    DispatchQueue::main().sync([&] { ranOnMain = RunLoop::isMainThread(); });
    done = true;
  });
  EXPECT_TRUE(runMainLoopUntil([&] { return done.load(); }));
  EXPECT_TRUE(ranOnMain);
}

TEST(DispatchQueueTest, SyncFromMorePoolTasksThanThePoolHasThreadsFinishes) {
  // Each task waits in sync() for a task queued behind all the others; a pool that kept its
  // threads to the number of cores would have all of them waiting and none left to run it.
  const int taskCount = 2 * static_cast<int>(std::thread::hardware_concurrency()) + 4;
  const auto serial = DispatchQueue::makeSerial("between");
  struct Row {
    const char* name;
    std::function<void()> waitInSync;
  };
  const std::vector<Row> rows = {
      {"onto the global queue", [] { DispatchQueue::global().sync([] {}); }},
      {"onto a serial queue that syncs onto the global queue",
       [serial] { serial->sync([] { DispatchQueue::global().sync([] {}); }); }},
  };
  for (const auto& row : rows) {
    std::promise<void> allQueued;
    const auto queued = allQueued.get_future().share();
    const auto finished = std::make_shared<std::atomic<int>>(0);
    for (int index = 0; index < taskCount; ++index) {
      DispatchQueue::global().async([queued, finished, waitInSync = row.waitInSync] {
        queued.wait();
        waitInSync();
        ++*finished;
      });
    }
    allQueued.set_value();
    EXPECT_TRUE(runMainLoopUntil([&] { return *finished == taskCount; }, 10))
        << row.name << ": " << *finished << " of " << taskCount << " tasks finished";
  }
}

TEST(DispatchQueueTest, SyncOntoTheGlobalQueueFromItsOwnTaskRunsOnAnotherThreadOfIt) {
  // Only queues that run one task at a time would deadlock here; the pool has others free.
  std::atomic<bool> ranOnGlobal = false;
  DispatchQueue::global().async([&] {
    DispatchQueue::global().sync([&] { ranOnGlobal = DispatchQueue::global().isCurrent(); });
  });
  EXPECT_TRUE(runMainLoopUntil([&] { return ranOnGlobal.load(); }));
}

TEST(DispatchQueueTest, AfterHandsTheTaskOverOnceVirtualTimeReachesTheDelay) {
  clock::useVirtualTime(Date{5000});
  std::vector<int> ran;
  DispatchQueue::main().after(10, [&] { ran.push_back(10); });
  DispatchQueue::main().after(5, [&] { ran.push_back(5); });

  clock::advance(5);
  ASSERT_TRUE(runMainLoopUntil([&] { return !ran.empty(); }));
  EXPECT_EQ(ran, std::vector<int>{5});

  clock::advance(5);
  ASSERT_TRUE(runMainLoopUntil([&] { return ran.size() == 2; }));
  EXPECT_EQ(ran, (std::vector<int>{5, 10}));
}

TEST(DispatchQueueTest, SettingTheWallClockNeitherHastensNorDelaysAfter) {
  clock::useVirtualTime(Date{5000});
  std::vector<std::string> ran;
  DispatchQueue::main().after(10, [&] { ran.push_back("after 10 s"); });
  clock::stepWallClock(3600);
  // Handed over in time order: had the wall clock made the first one due, it would run first.
  DispatchQueue::main().after(0, [&] { ran.push_back("at once"); });
  ASSERT_TRUE(runMainLoopUntil([&] { return !ran.empty(); }));
  EXPECT_EQ(ran, std::vector<std::string>{"at once"}) << "the wall clock set forward hastened it";

  clock::stepWallClock(-7200);
  clock::advance(10);
  EXPECT_TRUE(runMainLoopUntil([&] { return ran.size() == 2; }))
      << "the wall clock set back held it";
}

TEST(DispatchQueueTest, AfterKeepsASerialQueueAliveUntilItHandsTheTaskOver) {
  clock::useVirtualTime(Date{5000});
  auto queue = DispatchQueue::makeSerial("delayed");
  std::weak_ptr<DispatchQueue> weakQueue = queue;
  std::atomic<bool> ranOnQueue = false;
  queue->after(1, [&] { ranOnQueue = DispatchQueue::current()->label() == "delayed"; });
  queue.reset();
  EXPECT_FALSE(weakQueue.expired());

  clock::advance(1);
  EXPECT_TRUE(runMainLoopUntil([&] { return ranOnQueue && weakQueue.expired(); }));
}

}  // namespace
}  // namespace platform
