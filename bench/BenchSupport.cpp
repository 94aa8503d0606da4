/*
 * Implements the shared benchmark helpers: test files written chunk by chunk from a xorshift
 * stream, external tools spawned and awaited, and timed comparisons of our step against a tool's.
 * compare takes turns between the two steps, with reset and a syncfs of the data folder before
 * each timed step, so neither pays for the other's pending writes, then prints the medians.
 * expectSameTree walks the expected tree checking kind, link target and bytes at each matching
 * path, then counts the made tree so that extra items fail too. Most errors end the program
 * through fail, which prints the program's short name first and exits with status 1.
 */
#include "bench/BenchSupport.h"

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/storage/FileDescriptor.h"

// Passed to posix_spawnp so that each spawned tool inherits this process's environment.
extern char** environ;

namespace bench {
namespace {

using platform::files::FileDescriptor;

// 100 folders of 100 files each make 10,000 small files.
constexpr int smallFolders = 100;
constexpr int smallFilesPerFolder = 100;

// Flushes what earlier steps wrote, so that no run pays for another's writes.
void flush(const std::string& folder) {
  const FileDescriptor descriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ::syncfs(descriptor.get());
}

// Whether two files hold the same bytes; read in large chunks, so a sparse one of gigabytes
// is quick to compare.
bool haveSameContents(const std::string& first, const std::string& second) {
  const FileDescriptor a(::open(first.c_str(), O_RDONLY | O_CLOEXEC));
  const FileDescriptor b(::open(second.c_str(), O_RDONLY | O_CLOEXEC));
  if (!a.isOpen() || !b.isOpen()) return false;
  // Two 8 MiB buffers, allocated once and shared by every call.
  static std::vector<char> bufferA(8 << 20), bufferB(8 << 20);
  for (;;) {
    const ssize_t readA = ::read(a.get(), bufferA.data(), bufferA.size());
    ssize_t readB = 0;
    // read may return fewer bytes than asked, so b is read until it matches what a gave; b ending
    // early returns false. When readA is -1 this loop is skipped and the next line returns false.
    while (readB < readA) {
      const ssize_t more = ::read(b.get(), bufferB.data() + readB, static_cast<std::size_t>(readA - readB));
      if (more <= 0) return false;
      readB += more;
    }
    if (readA < 0) return false;
    // At a's end, b must be at its end too: one more byte from b means b is longer.
    if (readA == 0) return ::read(b.get(), bufferB.data(), 1) == 0;
    if (std::memcmp(bufferA.data(), bufferB.data(), static_cast<std::size_t>(readA)) != 0) return false;
  }
}

}  // namespace

void fail(const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, what.c_str());
  std::exit(1);
}

void writeFile(const std::string& path, std::uint64_t size, const std::function<void(std::string&)>& fill) {
  FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  std::string chunk;
  // For a size of 10 MiB the chunks are 4, 4 and 2 MiB; a size of 0 writes nothing and leaves an
  // empty file.
  for (std::uint64_t written = 0; written < size; written += chunk.size()) {
    chunk.resize(std::min<std::uint64_t>(size - written, 4 << 20));
    fill(chunk);
    if (!file.isOpen() || !platform::files::writeAll(file.get(), chunk.data(), chunk.size())) {
      fail("could not write " + path);
    }
  }
  if (!file.close()) fail("could not write " + path);
}

void fillRandomBytes(Random& random, std::string& chunk) {
  // Only whole 8-byte words are written: a tail of 1 to 7 bytes keeps its earlier contents, or the
  // zeros that resize added.
  for (std::size_t at = 0; at + 8 <= chunk.size(); at += 8) {
    const std::uint64_t value = random.next();
    std::memcpy(chunk.data() + at, &value, 8);
  }
}

void fillText(Random& random, std::string& chunk) {
  static const char* const words[] = {"file ",    "folder ", "archive ", "download ", "music ", "video ",
                                      "browser ", "page ",   "size ",    "date ",     "name\n", "mode "};
  std::size_t at = 0;
  while (at < chunk.size()) {
    // A word can be cut off at the chunk's end; the next chunk starts with a fresh word.
    const char* word = words[random.next() % std::size(words)];
    for (; *word && at < chunk.size(); ++word) chunk[at++] = *word;
  }
}

void makeSmallFiles(const std::string& folder, Random& random) {
  for (int f = 0; f < smallFolders; ++f) {
    const std::string subfolder = folder + "/folder" + std::to_string(f);
    std::filesystem::create_directories(subfolder);
    for (int i = 0; i < smallFilesPerFolder; ++i) {
      // Sizes run from 512 to 8,191 bytes, since the remainder is 0 to 7,679.
      const std::uint64_t size = 512 + random.next() % 7680;
      writeFile(subfolder + "/file" + std::to_string(i) + ".txt", size,
                [&](std::string& chunk) { fillText(random, chunk); });
    }
  }
}

std::string makeTemporaryFolder() {
  // mkdtemp replaces the trailing XXXXXX in place, in the string's own buffer.
  std::string folder = (std::filesystem::temp_directory_path() / "vexmo-bench-XXXXXX").string();
  if (!::mkdtemp(folder.data())) fail("could not make a temporary folder");
  return folder;
}

void run(const std::vector<std::string>& command) {
  std::vector<char*> arguments;
  for (const std::string& argument : command) arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);
  pid_t child = 0;
  int status = 0;
  // A failed spawn or wait, a death by signal and a nonzero exit status all end the program alike.
  if (::posix_spawnp(&child, arguments[0], nullptr, nullptr, arguments.data(), environ) != 0 ||
      ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fail("could not run " + command[0]);
  }
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  // Sorts a copy; for 5 runs this is the third-fastest, and for an even count the upper of the two
  // middle values.
  return values[values.size() / 2];
}

double millisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void compare(const char* title, const char* tool, int runs, const std::string& dataFolder,
             const std::function<void()>& reset, const std::function<void()>& ours,
             const std::function<void()>& theirs, const std::function<void()>& check) {
  std::vector<double> ourTimes, theirTimes;
  // reset and the flush run before start, so neither counts in the time.
  const auto time = [&](const std::function<void()>& step, std::vector<double>& times) {
    reset();
    flush(dataFolder);
    const auto start = std::chrono::steady_clock::now();
    step();
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  };
  for (int i = 0; i < runs; ++i) {
    // Alternate who goes first, so that neither always runs on a cache the other warmed.
    if (i % 2 == 0) {
      time(ours, ourTimes);
      if (check) check();
      time(theirs, theirTimes);
    } else {
      time(theirs, theirTimes);
      time(ours, ourTimes);
      if (check) check();
    }
  }
  // Leaves the data folder in the state reset makes for whatever step comes next.
  reset();
  // The speedup is their median over ours: 2.0 s against 1.0 s prints 2.00.
  std::printf("%s: ours %.3f s, %s %.3f s (median of %d), speedup=%.2f\n", title, median(ourTimes), tool,
              median(theirTimes), runs, median(theirTimes) / median(ourTimes));
  std::fflush(stdout);
}

void expectSameTree(const std::string& made, const std::string& expected) {
  namespace fs = std::filesystem;
  std::size_t count = 0;
  for (const auto& item : fs::recursive_directory_iterator(expected)) {
    const fs::path relative = fs::relative(item.path(), expected);
    const fs::path copy = fs::path(made) / relative;
    // symlink_status looks at a link itself rather than its target, so links compare as links.
    const auto kind = fs::symlink_status(item.path()).type();
    if (fs::symlink_status(copy).type() != kind) fail("made a different kind of item at " + relative.string());
    if (kind == fs::file_type::symlink && fs::read_symlink(copy) != fs::read_symlink(item.path())) {
      fail("made another link target at " + relative.string());
    }
    if (kind == fs::file_type::regular && !haveSameContents(copy.string(), item.path().string())) {
      fail("made other contents at " + relative.string());
    }
    ++count;
  }
  std::size_t madeCount = 0;
  // Counting every item in made catches extra items even when each expected one matched.
  for (auto item = fs::recursive_directory_iterator(made); item != fs::recursive_directory_iterator(); ++item) {
    ++madeCount;
  }
  if (madeCount != count) fail("made " + std::to_string(madeCount) + " items, not " + std::to_string(count));
}

}  // namespace bench
