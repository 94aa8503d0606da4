/*
 * Tests the thread rules. A call made on the wrong thread is reported with the name of the
 * function that broke the rule. By default that report stops the program at the call, checked here
 * as death tests. With BrokenThreadRuleAction::LogOnce, each calling function is logged only once
 * and the program goes on. A sync() onto the queue already running the caller then runs the task
 * in place. updatesTheScreen and updatesTheWindow are two distinct callers, so the
 * once-per-function logging can be seen.
 */
#include "platform/runtime/ThreadRules.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/Log.h"
#include "platform/runtime/DispatchQueue.h"
#include "platform/runtime/RunLoop.h"

namespace platform {
namespace {

void updatesTheScreen() { requireMainThread(); }
void updatesTheWindow() { requireMainThread(); }

TEST(ThreadRulesDeathTest, CallOnTheWrongThreadStopsTestProgramsAtTheCall) {
  // Re-run in a fresh process rather than forked: these tests have threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Row {
    const char* name;
    std::function<void()> call;
    const char* message;
  };
  // Each row breaks one rule and gives the regex the dying message must match.
  const std::vector<Row> rows = {
      {"main-thread call from another thread",
       [] { std::thread(updatesTheScreen).join(); },
       "broken by .*updatesTheScreen.*: called off the main thread"},
      {"main loop run from another thread",
       [] { std::thread([] { (void)RunLoop::main().runOnce(0); }).join(); },
       "broken by .*runOnce.*: called off the run loop's own thread"},
      {"sync onto the serial queue running the caller",
       [] {
         auto queue = DispatchQueue::makeSerial("self");
         // The inner sync() targets the serial queue that is running the outer block.
         queue->sync([&] { queue->sync([] {}); });
       },
       "broken by .*sync.*: sync\\(\\) onto the queue running the caller"},
      {"sync onto main from main", [] { DispatchQueue::main().sync([] {}); },
       "broken by .*sync.*: sync\\(\\) onto the queue running the caller"},
  };
  for (const auto& row : rows) {
    EXPECT_DEATH(row.call(), row.message) << row.name;
  }
}

TEST(ThreadRulesTest, ProgramLogsABrokenRuleOncePerCallingFunctionAndGoesOn) {
  setBrokenThreadRuleAction(BrokenThreadRuleAction::LogOnce);
  clearLoggedMessages();
  std::thread([] {
    for (int time = 0; time < 3; ++time) updatesTheScreen();
    updatesTheWindow();
  }).join();
  const auto messages = loggedMessages();
  // Three calls from updatesTheScreen give one message, plus one from updatesTheWindow.
  ASSERT_EQ(messages.size(), 2U);
  EXPECT_NE(messages[0].find("updatesTheScreen"), std::string::npos) << messages[0];
  EXPECT_NE(messages[1].find("updatesTheWindow"), std::string::npos) << messages[1];

  // A sync() that could only wait for itself runs the task in place rather than hang.
  auto queue = DispatchQueue::makeSerial("self");
  bool ran = false;
  // ran becomes true only if the inner task ran in place while the queue was still current.
  queue->sync([&] { queue->sync([&] { ran = queue->isCurrent(); }); });
  EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace platform
