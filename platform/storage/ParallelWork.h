#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

// Spreads one blocking job over a few threads: for file work (copying, extracting) where a
// caller waits for the whole and the pieces are independent.
namespace platform::files {

// How many threads such work uses: a few, no more than the machine has cores.
[[nodiscard]] unsigned parallelWorkers();

// Runs `work` on `workers` threads at once, the calling thread being one of them, and
// returns when every one has returned. `work` shares its state between them itself.
void runOnThreads(unsigned workers, const std::function<void()>& work);

// Calls `step(state, index)` once for every index below `count`, on a few threads when the
// work is large (`count` items of `bytes` bytes in all), else on the calling thread alone.
// Each thread makes its own `state` with `makeState()`; neighbouring indexes mostly go to
// the same thread. Once a step answers false no further steps start. Whether all answered
// true.
template <class MakeState, class Step>
[[nodiscard]] bool forEachIndex(std::size_t count, std::uint64_t bytes, MakeState makeState, Step step) {
  // Below this, starting threads costs more than they save.
  constexpr std::size_t kItemsWorthThreads = 64;
  constexpr std::uint64_t kBytesWorthThreads = std::uint64_t{16} << 20;
  // How many indexes a thread takes at a time.
  constexpr std::size_t kIndexesPerTake = 16;

  std::atomic<std::size_t> next = 0;
  std::atomic<bool> failed = false;
  const auto work = [&] {
    auto state = makeState();
    for (std::size_t first = next.fetch_add(kIndexesPerTake); first < count && !failed;
         first = next.fetch_add(kIndexesPerTake)) {
      for (std::size_t index = first; index < count && index < first + kIndexesPerTake && !failed; ++index) {
        if (!step(state, index)) failed = true;
      }
    }
  };
  const bool worthThreads = count >= kItemsWorthThreads || bytes >= kBytesWorthThreads;
  runOnThreads(worthThreads ? parallelWorkers() : 1, work);
  return !failed;
}

}  // namespace platform::files
