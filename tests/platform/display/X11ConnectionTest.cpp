// Connections to the test's own X server: what the X library answers when there is none, and
// a server that keeps taking clients as others leave.
#include "platform/display/X11Connection.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "tests/support/ChildProcess.h"
#include "tests/support/MainLoop.h"
#include "tests/support/VirtualDisplay.h"

namespace {

using platform::X11Connection;
using testsupport::runMainLoopUntil;

TEST(X11Connection, AFailureSaysWhatTheXLibraryAnswered) {
  struct Case {
    const char* display;
    const char* answer;
  };
  const Case cases[] = {
      {":65534", "Connection refused"},  // no server has that number
      {"nowhere", "the display name cannot be parsed"},
  };
  for (const auto& [display, answer] : cases) {
    const X11Connection connection(display);
    EXPECT_FALSE(connection.isOpen()) << display;
    EXPECT_NE(connection.failure().find(answer), std::string::npos) << display << ": " << connection.failure();
  }
}

VEXMO_CHILD_STEP(ConnectsToTheDisplay) {
  const X11Connection connection(std::getenv("DISPLAY"));
  std::printf("%s\n", connection.isOpen() ? "connected" : connection.failure().c_str());
  return 0;
}

// A client that has connected but not yet sent its set-up (the X library reads the authority
// file in between, here a pipe the test holds) when the server's last other client leaves: an
// X server that resets at that moment drops it.
TEST(X11Connection, TheTestsServerTakesAClientThatWasConnectingAsTheLastOtherOneLeft) {
  testsupport::VirtualDisplay display;
  ASSERT_TRUE(display.isRunning());
  const std::string authority = std::string(std::getenv("VEXMO_HOME")) + "/authority";
  ASSERT_EQ(mkfifo(authority.c_str(), 0600), 0);
  auto lastClient = std::make_unique<X11Connection>(display.name());
  ASSERT_TRUE(lastClient->isOpen()) << lastClient->failure();

  auto connecting = testsupport::startChildStep("ConnectsToTheDisplay", {"XAUTHORITY=" + authority});
  // Opening the pipe's other end succeeds once the child, connected, opens the authority file.
  int heldAuthority = -1;
  ASSERT_TRUE(runMainLoopUntil([&] { return (heldAuthority = open(authority.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; }, 30));
  lastClient.reset();
  // Once a newer client gets through, the server has dealt with the one that left.
  ASSERT_TRUE(runMainLoopUntil([&] { return X11Connection(display.name()).isOpen(); }, 30));
  close(heldAuthority);

  EXPECT_EQ(connecting->wait(), 0);
  EXPECT_EQ(connecting->output(), "connected\n");
}

}  // namespace
