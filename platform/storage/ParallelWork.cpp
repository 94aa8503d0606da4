#include "platform/storage/ParallelWork.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace platform::files {
namespace {

// Past four, file work waits on the disk and the kernel's locks more than it gains.
constexpr unsigned kMostWorkers = 4;

}  // namespace

unsigned parallelWorkers() { return std::clamp(std::thread::hardware_concurrency(), 1u, kMostWorkers); }

void runOnThreads(unsigned workers, const std::function<void()>& work) {
  std::vector<std::jthread> helpers;
  for (unsigned index = 1; index < workers; ++index) helpers.emplace_back(work);
  work();
}

}  // namespace platform::files
