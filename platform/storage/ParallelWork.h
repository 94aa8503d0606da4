#pragma once

#include <functional>

// Spreads one blocking job over a few threads: for file work (copying, extracting) where a
// caller waits for the whole and the pieces are independent.
namespace platform::files {

// How many threads such work uses: a few, no more than the machine has cores.
[[nodiscard]] unsigned parallelWorkers();

// Runs `work` on `workers` threads at once, the calling thread being one of them, and
// returns when every one has returned. `work` shares its state between them itself.
void runOnThreads(unsigned workers, const std::function<void()>& work);

}  // namespace platform::files
