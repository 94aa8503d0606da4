#pragma once

// One running program per app home, as the desktop does it: where a session bus exists, the
// process that runs on the home owns an application id made from the home's path (GLib's
// single-instance mechanism for an application id), and a later launch on the same home asks
// it through the bus to bring its window to the front. Which process runs on the home is
// decided by the home's lock file (apphome::lockForThisProcess()), with or without a bus.
namespace platform {

// For the process that holds the home: answers later launches from a thread of its own for
// the rest of the process, bringing the key window's desktop window to the front on the main
// queue. Nothing without a session bus. Call it once, after the process's signal mask is set
// (its threads inherit it).
void answerLaterLaunches();

// For a launch that found the home held by another process: asks that process to bring its
// window to the front. Whether it did; false without a session bus, when that process shows
// no window (it runs headless, or has not opened it yet), or when it has not answered within
// a few seconds.
[[nodiscard]] bool askRunningLaunchToShowItsWindow();

}  // namespace platform
