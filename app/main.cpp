// The entry point: picks the device, shows the app in a desktop window when there is a
// display (else runs headless and prints the window's views), and hands the process to the
// application loop with AppDelegate. One process runs on an app home: a later launch on it
// asks the running one to show its window and leaves.
//
//   vexmo [--device phone|tablet] [--headless]
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/AppDelegate.h"
#include "platform/display/DesktopWindow.h"
#include "platform/display/SingleInstance.h"
#include "platform/runtime/DispatchQueue.h"
#include "platform/storage/AppHome.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/Window.h"

namespace {

struct Options {
  // None: a tablet on a desktop, a phone headless.
  std::optional<platform::UserInterfaceIdiom> device;
  bool headless = false;
};

std::optional<platform::UserInterfaceIdiom> idiomNamed(std::string_view name) {
  if (name == "phone") return platform::UserInterfaceIdiom::Phone;
  if (name == "tablet") return platform::UserInterfaceIdiom::Pad;
  return std::nullopt;
}

std::optional<Options> parseOptions(int argc, char** argv) {
  Options options;
  for (int index = 1; index < argc; ++index) {
    const std::string_view argument = argv[index];
    if (argument == "--headless") {
      options.headless = true;
      continue;
    }
    std::string_view device;
    if (argument.starts_with("--device=")) {
      device = argument.substr(std::string_view("--device=").size());
    } else if (argument == "--device" && index + 1 < argc) {
      device = argv[++index];
    } else {
      return std::nullopt;
    }
    options.device = idiomNamed(device);
    if (!options.device) return std::nullopt;
  }
  return options;
}

// Once launching is done (the main queue first runs after the launch callbacks): the key
// window in a desktop window, or as text.
void showKeyWindow(bool onDisplay) {
  const auto window = platform::Application::sharedApplication().keyWindow();
  if (!window) return;
  if (onDisplay) {
    // Shown for the rest of the process.
    static const auto* shown = new std::shared_ptr<platform::DesktopWindow>(platform::DesktopWindow::open(window));
    (void)shown;
    return;
  }
  std::fputs(window->recursiveDescription().c_str(), stdout);
  std::fflush(stdout);
}

// A launch on a home that another process runs on: that one's window comes to the front where
// it can (exit status 0), else this one says why it leaves (1). Either way in one line.
int leaveToTheRunningLaunch() {
  const std::string home = platform::apphome::homeDirectory();
  if (platform::askRunningLaunchToShowItsWindow()) {
    std::fprintf(stderr, "vexmo: already running for %s; its window is brought to the front\n", home.c_str());
    return 0;
  }
  std::fprintf(stderr, "vexmo: already running for %s\n", home.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const auto options = parseOptions(argc, argv);
  if (!options) {
    std::fputs("usage: vexmo [--device phone|tablet] [--headless]\n", stderr);
    return 2;
  }
  // Before anything reads the home's files: two processes would each write their own settings
  // over the other's.
  if (!platform::apphome::lockForThisProcess()) return leaveToTheRunningLaunch();
  return platform::applicationMain(argc, argv, [&options = *options] {
    // Here, not sooner: GTK and the bus start threads, which must inherit the signal mask set by
    // now.
    platform::answerLaterLaunches();
    std::string failure;
    const bool onDisplay = !options.headless && platform::connectToDisplay(failure);
    if (!options.headless && !onDisplay) {
      std::fprintf(stderr, "vexmo: no display (%s), running headless; see the README to show the window\n",
                   failure.c_str());
    }
    const auto defaultIdiom = onDisplay ? platform::UserInterfaceIdiom::Pad : platform::UserInterfaceIdiom::Phone;
    platform::Device::currentDevice().setUserInterfaceIdiom(options.device.value_or(defaultIdiom));
    platform::DispatchQueue::main().async([onDisplay] { showKeyWindow(onDisplay); });
    return platform::make<AppDelegate>();
  });
}
