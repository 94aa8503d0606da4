// The entry point: hands the process to the application loop with AppDelegate.
#include <cstdio>
#include <memory>

#include "app/AppDelegate.h"
#include "platform/runtime/DispatchQueue.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

int main(int argc, char** argv) {
  // Until the screens can be seen, show what is on them once launching is done: the main
  // queue first runs after the launch callbacks.
  platform::DispatchQueue::main().async([] {
    if (auto window = platform::Application::sharedApplication().keyWindow()) {
      std::fputs(window->recursiveDescription().c_str(), stdout);
      std::fflush(stdout);
    }
  });
  return platform::applicationMain(argc, argv, [] { return platform::make<AppDelegate>(); });
}
