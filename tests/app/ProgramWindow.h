#pragma once

// The real program in a window on the test's own X server, used as a person would: real
// clicks, drags and keys (xdotool), checked on screenshots (each kept as a PNG in the build
// folder) and on disk or at the loopback server. Tests of whole journeys derive from it.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/media/Bitmap.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Palette.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/MainLoop.h"
#include "tests/support/OfflineConfiguration.h"
#include "tests/support/Pictures.h"
#include "tests/support/VirtualDisplay.h"

namespace testsupport {

// The phone's tab bar (375×667) along the window's foot: five tabs of 75 points, each a
// picture over its title; Browser 0, Downloads 1, Files 2, Playlists 3, Settings 4.
[[nodiscard]] constexpr platform::Point phoneTab(int index) { return {37.5 + 75.0 * index, 643}; }
[[nodiscard]] constexpr platform::Rect phoneTabTitle(int index) { return platform::Rect::make(75.0 * index, 652, 75, 13); }

class ProgramWindow : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(display.isRunning());
    keepConfigurationServiceOnLoopback();
    // The program is not checked for leaks at its exit in the sanitizer build: the checker
    // crashes now and then while it stops the web engine's threads ("Tracer caught signal
    // 11"), and after real playback GLib has abandoned blocks by design that only whole
    // allocation stacks tell apart. The code it shares is checked by the in-process tests.
    const char* options = std::getenv("ASAN_OPTIONS");
    setenv("ASAN_OPTIONS", (std::string(options ? options : "") + ":detect_leaks=0").c_str(), 1);
  }

  // Starts `vexmo` with `arguments` ("--device", "phone" for a phone's screen) and waits for
  // its window; a sanitized build on a busy machine takes its time to start.
  [[nodiscard]] std::unique_ptr<RunningProgram> launch(std::vector<std::string> arguments = {"--device", "phone"}) {
    auto program = std::make_unique<RunningProgram>(VEXMO_PROGRAM, std::move(arguments));
    windowId.clear();
    EXPECT_TRUE(program->isRunning() &&
                runMainLoopUntil([&] { return windowId = findWindow("Vexmo"), !windowId.empty(); }, 60))
        << program->output() << (display.acceptsClients() ? "" : "(nor does the test reach its X server now)");
    return program;
  }

  // The program plays through GStreamer.
  static void playThroughGStreamer() { setenv("VEXMO_PLAYBACK_ENGINE", "gstreamer", 1); }

  void xdotool(std::vector<std::string> arguments) {
    ASSERT_EQ(runTool("xdotool", arguments).exitStatus, 0) << testing::PrintToString(arguments);
  }
  void click(platform::Point point) {
    xdotool({"mousemove", "--window", windowId, platform::describe(point.x), platform::describe(point.y), "click", "1"});
  }
  // Presses at `from`, moves to `to` on the way and lets go there.
  void drag(platform::Point from, platform::Point to) {
    const auto x = [](platform::Point point) { return platform::describe(point.x); };
    const auto y = [](platform::Point point) { return platform::describe(point.y); };
    xdotool({"mousemove", "--window", windowId, x(from), y(from), "mousedown", "1"});
    const platform::Point halfway{(from.x + to.x) / 2, (from.y + to.y) / 2};
    xdotool({"mousemove", "--window", windowId, x(halfway), y(halfway)});
    xdotool({"mousemove", "--window", windowId, x(to), y(to), "mouseup", "1"});
  }
  // Types `text` into the window, as its keyboard would.
  void typeText(const std::string& text) { xdotool({"type", "--window", windowId, text}); }
  // Presses a key by its X name ("Return", "Escape").
  void pressKey(const std::string& key) { xdotool({"key", "--window", windowId, key}); }

  // Waits for the window to show what `check` looks for; the screenshot is kept as `step`.
  [[nodiscard]] bool screenShows(const std::string& step, const std::function<bool(const platform::Bitmap&)>& check,
                                 double timeout = 30) {
    return testsupport::screenShows(windowId, step, check, timeout);
  }

  // Waits for the tab bar to be drawn in its colours: the program takes clicks from then on.
  // Ink where a tab's title goes is not enough: a window not drawn yet is black all over.
  [[nodiscard]] bool showsTheDrawnTabBar(const std::string& step, double timeout = 60) {
    return screenShows(
        step,
        [](const platform::Bitmap& shot) {
          return shows(pixelAt(shot, platform::Point{2, 660}), platform::palette::barBackground, 12);
        },
        timeout);
  }

  VirtualDisplay display;
  std::string windowId;
};

}  // namespace testsupport
