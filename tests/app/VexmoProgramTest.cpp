/*
 * Runs the built program as a child process and judges it only by what it prints and its exit
 * status. The checks cover a headless launch printing the chosen device's window, the fallback to
 * a headless phone with a one-line notice when no display is set, and a second launch on the same
 * home that is refused without changing stored settings. Unknown arguments end with status 2.
 * Tests that launch for real first keep the configuration service on loopback.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/storage/AppHome.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/MainLoop.h"
#include "tests/support/OfflineConfiguration.h"
#include "tests/support/SessionBus.h"

namespace {

TEST(VexmoProgram, HeadlessPrintsTheLaunchedWindowOfTheChosenDeviceAndStopsWhenAsked) {
  testsupport::keepConfigurationServiceOnLoopback();
  // A tablet's window frame is 768 by 1024.
  testsupport::RunningProgram program(VEXMO_PROGRAM, {"--headless", "--device", "tablet"});
  ASSERT_TRUE(program.isRunning());

  // Waits up to 20 seconds for the text "Settings" in quotes, taken as the window having been
  // printed.
  ASSERT_TRUE(program.readUntil("\"Settings\"", 20)) << program.output();
  EXPECT_NE(program.output().find("KLTabBarController"), std::string::npos) << program.output();
  EXPECT_NE(program.output().find("Window frame={0, 0, 768, 1024}"), std::string::npos) << program.output();

  program.sendSignal(SIGTERM);
  EXPECT_EQ(program.wait(), 0) << program.output();
}

TEST(VexmoProgram, WithoutADisplaySaysSoInOneLineAndRunsHeadlessAsAPhone) {
  testsupport::keepConfigurationServiceOnLoopback();
  // Both variables are removed so that neither an X nor a Wayland display can be found.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  // Its error output too.
  testsupport::RunningProgram program("/bin/sh", {"-c", "exec \"$0\" 2>&1", VEXMO_PROGRAM});

  ASSERT_TRUE(program.readUntil("\"Settings\"", 20)) << program.output();
  const std::string& output = program.output();
  const auto notice = output.find("no display");
  ASSERT_NE(notice, std::string::npos) << output;
  // Searching again from just past the first match finds nothing only if the notice appears once.
  EXPECT_EQ(output.find("no display", notice + 1), std::string::npos) << "said once";
  EXPECT_NE(output.find("Window frame={0, 0, 375, 667}"), std::string::npos) << output;

  program.sendSignal(SIGTERM);
  EXPECT_EQ(program.wait(), 0) << output;
}

// Every file of the user defaults, by name, with what it holds.
std::map<std::string, std::string> storedSettings() {
  std::map<std::string, std::string> files;
  // Keyed by file name, each file read whole in binary mode.
  for (const auto& entry : std::filesystem::directory_iterator(platform::apphome::preferencesDirectory())) {
    std::ifstream file(entry.path(), std::ios::binary);
    files[entry.path().filename()] = std::string(std::istreambuf_iterator<char>(file), {});
  }
  return files;
}

// Whether the launch has stored all it stores by itself: its configuration fetch (from a
// closed port) failed, which stamps the last fetch more than a day back, and no write is under way.
bool launchHasSettled() {
  const auto files = storedSettings();
  // Exactly one file is stored.
  if (files.size() != 1) return false;
  const std::string& stored = files.begin()->second;
  const std::string key = "<key>kl_config_last_fetch_KL</key>";
  // A `<date>` after the key. If the key is absent, both finds give npos, which the next line
  // rejects.
  const auto date = stored.find("<date>", stored.find(key));
  if (stored.find(key) == std::string::npos || date == std::string::npos) return false;
  const std::time_t now = std::time(nullptr);
  char today[11];
  std::strftime(today, sizeof today, "%Y-%m-%d", std::gmtime(&now));
  // Skips the 6 characters of "<date>" and compares the next 10, YYYY-MM-DD, with today's UTC
  // date. The buffer holds those 10 characters plus the terminator.
  return stored.compare(date + 6, 10, today) != 0;
}

TEST(VexmoProgram, ASecondLaunchOnOneHomeWithNoWindowToShowSaysSoAndLeavesTheFirstAsItWas) {
  testsupport::keepConfigurationServiceOnLoopback();
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  const std::string notice = "vexmo: already running for " + platform::apphome::homeDirectory() + "\n";
  // Without a session bus the home's lock tells; with one, the first answers that it shows no
  // window.
  for (const bool sessionBus : {false, true}) {
    SCOPED_TRACE(sessionBus ? "with a session bus" : "without a session bus");
    // The first pass runs with no bus; the second starts a private one for the program to use.
    testsupport::withoutSessionBus();
    const auto bus = sessionBus ? std::make_unique<testsupport::PrivateSessionBus>() : nullptr;
    testsupport::RunningProgram first(VEXMO_PROGRAM, {"--headless"});
    ASSERT_TRUE(first.readUntil("\"Settings\"", 20)) << first.output();
    ASSERT_TRUE(testsupport::runMainLoopUntil(launchHasSettled, 20));
    const auto settings = storedSettings();

    // Run through the shell so the error output lands in the captured output.
    testsupport::RunningProgram second("/bin/sh", {"-c", "exec \"$0\" --headless 2>&1", VEXMO_PROGRAM});

    EXPECT_EQ(second.wait(), 1);
    EXPECT_EQ(second.output(), notice) << "one line, and nothing of the app's own";
    // Equal maps mean the refused launch wrote nothing to the user defaults.
    EXPECT_EQ(storedSettings(), settings);
    first.sendSignal(SIGTERM);
    EXPECT_EQ(first.wait(), 0) << "the first ran on until it was stopped";
  }
}

TEST(VexmoProgram, RefusesArgumentsItDoesNotKnow) {
  // An unknown device, a missing device value and an unknown option.
  const std::vector<std::vector<std::string>> refused{{"--device", "watch"}, {"--device"}, {"--frobnicate"}};
  for (const auto& arguments : refused) {
    testsupport::RunningProgram program(VEXMO_PROGRAM, arguments);
    EXPECT_EQ(program.wait(), 2) << testing::PrintToString(arguments);
  }
}

}  // namespace
