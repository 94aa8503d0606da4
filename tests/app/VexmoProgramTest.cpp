#include <gtest/gtest.h>
#include <signal.h>

#include "tests/support/ChildProcess.h"
#include "tests/support/OfflineConfiguration.h"

namespace {

TEST(VexmoProgram, PrintsTheLaunchedWindowAndStopsWhenAsked) {
  testsupport::keepConfigurationServiceOnLoopback();
  testsupport::RunningProgram program(VEXMO_PROGRAM, {});
  ASSERT_TRUE(program.isRunning());

  ASSERT_TRUE(program.readUntil("\"Settings\"", 20)) << program.output();
  EXPECT_NE(program.output().find("KLTabBarController"), std::string::npos) << program.output();

  program.sendSignal(SIGTERM);
  EXPECT_EQ(program.wait(), 0) << program.output();
}

}  // namespace
