/*
 * Checks the logger: log formats printf-style, writes the text and a newline to standard error,
 * and keeps the text without the newline in an in-process list. That list holds at most the 4096
 * newest messages and can be cleared; it belongs to the process, so the fixture clears it before
 * each test.
 */
#include "platform/base/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace platform {
namespace {

// Starts from an empty log, so the tests also hold when run in one process.
class LogTest : public testing::Test {
 protected:
  void SetUp() override { clearLoggedMessages(); }
};

TEST_F(LogTest, MessageGoesToStandardErrorAndIsKept) {
  // Standard error is captured so the exact bytes written can be compared.
  testing::internal::CaptureStderr();
  log("closed with %d of %d bytes", 1200, 5000);
  const std::string written = testing::internal::GetCapturedStderr();

  EXPECT_EQ(written, "closed with 1200 of 5000 bytes\n");
  EXPECT_EQ(loggedMessages(), std::vector<std::string>{"closed with 1200 of 5000 bytes"});

  clearLoggedMessages();
  EXPECT_TRUE(loggedMessages().empty());
}

TEST_F(LogTest, KeepsOnlyTheMostRecentMessages) {
  testing::internal::CaptureStderr();
  // 4100 messages into a list of 4096 drop the four oldest, 0 to 3, so the kept list runs from
  // "message 4" to "message 4099".
  for (int index = 0; index < 4100; ++index) log("message %d", index);
  (void)testing::internal::GetCapturedStderr();

  const std::vector<std::string> kept = loggedMessages();
  ASSERT_EQ(kept.size(), 4096u);
  EXPECT_EQ(kept.front(), "message 4");
  EXPECT_EQ(kept.back(), "message 4099");
}

TEST_F(LogTest, MessagesFromManyThreadsAreAllKeptWhole) {
  constexpr int kThreads = 8;
  constexpr int kMessagesEach = 100;
  testing::internal::CaptureStderr();
  std::vector<std::thread> threads;
  for (int thread = 0; thread < kThreads; ++thread) {
    threads.emplace_back([thread] {
      // Each thread logs 100 messages of 64 copies of its own letter ('a' to 'h'), so a message
      // mixing letters would show two writes interleaved.
      for (int index = 0; index < kMessagesEach; ++index) logMessage(std::string(64, 'a' + thread));
    });
  }
  for (std::thread& thread : threads) thread.join();
  (void)testing::internal::GetCapturedStderr();

  const std::vector<std::string> kept = loggedMessages();
  // 8 threads of 100 messages each make 800, well under the 4096 cap, so none may be dropped.
  ASSERT_EQ(kept.size(), static_cast<std::size_t>(kThreads * kMessagesEach));
  for (const std::string& message : kept) {
    ASSERT_EQ(message, std::string(64, message.front()));
  }
}

}  // namespace
}  // namespace platform
