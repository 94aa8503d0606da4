#pragma once

// What the benchmark programs share: test data, running a tool, and timing ours against it.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Error.h"
#include "platform/store/ObjectStore.h"

namespace bench {

// A fast, repeatable stream of pseudo-random numbers (xorshift64).
struct Random {
  std::uint64_t state = 0x9E3779B97F4A7C15;
  std::uint64_t next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
};

// Says what went wrong, after the program's name, and ends the program.
[[noreturn]] void fail(const std::string& what);

// Writes `size` bytes that `fill` makes, chunk by chunk.
void writeFile(const std::string& path, std::uint64_t size, const std::function<void(std::string&)>& fill);
void fillRandomBytes(Random& random, std::string& chunk);
// Text of words from a small vocabulary: it compresses about as well as ordinary documents.
void fillText(Random& random, std::string& chunk);
// 100 folders of 100 text files of 0.5 to 8 KB each in `folder`.
void makeSmallFiles(const std::string& folder, Random& random);
// A folder of our own below the system's temporary folder.
[[nodiscard]] std::string makeTemporaryFolder();

// Runs a program found on the PATH and waits for it; fails unless it exits with 0.
void run(const std::vector<std::string>& command);

[[nodiscard]] double median(std::vector<double> values);
[[nodiscard]] double millisecondsSince(std::chrono::steady_clock::time_point start);

// Runs ours and the tool `runs` times each, taking turns, with `reset` (not timed) before
// every run and the file system flushed, and prints one line ending in speedup=X.XX: the
// tool's median time over ours, so above 1 is ahead. `check`, when given, runs (not timed)
// after each of our runs to see that what it made is right.
void compare(const char* title, const char* tool, int runs, const std::string& dataFolder,
             const std::function<void()>& reset, const std::function<void()>& ours,
             const std::function<void()>& theirs, const std::function<void()>& check = {});

// Fails unless the trees at `made` and `expected` hold the same files, folders and links
// with the same contents and link targets.
void expectSameTree(const std::string& made, const std::string& expected);

// Adds `count` records that `make` makes (by index) in one write transaction of the default
// store, then finds each by its primary key `key(index)` and checks it with `matches`.
// Prints both times, each line starting with `label`.
template <class Record>
void measureAddAndRead(const char* label, int count, const std::function<std::shared_ptr<Record>(int)>& make,
                       const std::function<std::string(int)>& key,
                       const std::function<bool(const Record&, int)>& matches) {
  platform::Error error;
  const auto store = platform::ObjectStore::defaultStore(&error);
  if (!store) fail(error.localizedDescription());

  std::vector<std::shared_ptr<Record>> records;
  for (int index = 0; index < count; ++index) records.push_back(make(index));

  auto start = std::chrono::steady_clock::now();
  bool added = store->beginWrite(&error);
  for (const auto& record : records) added = added && store->add(record, &error);
  added = added && store->commitWrite(&error);
  if (!added) fail("adding failed: " + error.localizedDescription());
  std::printf("%s add %d records in one transaction: %.1f ms\n", label, count, millisecondsSince(start));

  start = std::chrono::steady_clock::now();
  int found = 0;
  for (int index = 0; index < count; ++index) {
    const auto record = store->objectForPrimaryKey<Record>(key(index));
    if (record && matches(*record, index)) ++found;
  }
  const double readTime = millisecondsSince(start);
  if (found != count) fail("found " + std::to_string(found) + " of " + std::to_string(count) + " records");
  std::printf("%s read %d records by primary key: %.1f ms\n", label, count, readTime);
  std::fflush(stdout);
}

}  // namespace bench
