#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/OfflineConfiguration.h"

namespace {

TEST(VexmoProgram, HeadlessPrintsTheLaunchedWindowOfTheChosenDeviceAndStopsWhenAsked) {
  testsupport::keepConfigurationServiceOnLoopback();
  testsupport::RunningProgram program(VEXMO_PROGRAM, {"--headless", "--device", "tablet"});
  ASSERT_TRUE(program.isRunning());

  ASSERT_TRUE(program.readUntil("\"Settings\"", 20)) << program.output();
  EXPECT_NE(program.output().find("KLTabBarController"), std::string::npos) << program.output();
  EXPECT_NE(program.output().find("Window frame={0, 0, 768, 1024}"), std::string::npos) << program.output();

  program.sendSignal(SIGTERM);
  EXPECT_EQ(program.wait(), 0) << program.output();
}

TEST(VexmoProgram, WithoutADisplaySaysSoInOneLineAndRunsHeadlessAsAPhone) {
  testsupport::keepConfigurationServiceOnLoopback();
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  // Its error output too.
  testsupport::RunningProgram program("/bin/sh", {"-c", "exec \"$0\" 2>&1", VEXMO_PROGRAM});

  ASSERT_TRUE(program.readUntil("\"Settings\"", 20)) << program.output();
  const std::string& output = program.output();
  const auto notice = output.find("no display");
  ASSERT_NE(notice, std::string::npos) << output;
  EXPECT_EQ(output.find("no display", notice + 1), std::string::npos) << "said once";
  EXPECT_NE(output.find("Window frame={0, 0, 375, 667}"), std::string::npos) << output;

  program.sendSignal(SIGTERM);
  EXPECT_EQ(program.wait(), 0) << output;
}

TEST(VexmoProgram, RefusesArgumentsItDoesNotKnow) {
  const std::vector<std::vector<std::string>> refused{{"--device", "watch"}, {"--device"}, {"--frobnicate"}};
  for (const auto& arguments : refused) {
    testsupport::RunningProgram program(VEXMO_PROGRAM, arguments);
    EXPECT_EQ(program.wait(), 2) << testing::PrintToString(arguments);
  }
}

}  // namespace
