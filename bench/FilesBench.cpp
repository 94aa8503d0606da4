// Times the file manager's recursive copy against `cp -r` and the ZIP wrapper's extraction
// against `unzip -q`, side by side on the same data in one run. Each comparison prints one
// line ending in speedup=X.XX: the tool's median time over ours, so above 1 is ahead.
// The data lives in a temporary folder that is removed at the end.
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/kits/ZipArchive.h"
#include "platform/storage/FileDescriptor.h"
#include "platform/storage/FileManager.h"

extern char** environ;

namespace {

using platform::files::FileDescriptor;

constexpr int kSmallFolders = 100;
constexpr int kSmallFilesPerFolder = 100;
constexpr std::uint64_t kLargeCopySize = std::uint64_t{1} << 30;
constexpr std::uint64_t kLargeArchivedSize = 200'000'000;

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

void fail(const std::string& what) {
  std::fprintf(stderr, "files_bench: %s\n", what.c_str());
  std::exit(1);
}

// Writes `size` bytes that `fill` makes, chunk by chunk.
void writeFile(const std::string& path, std::uint64_t size, const std::function<void(std::string&)>& fill) {
  FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  std::string chunk;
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
  for (std::size_t at = 0; at + 8 <= chunk.size(); at += 8) {
    const std::uint64_t value = random.next();
    std::memcpy(chunk.data() + at, &value, 8);
  }
}

// Text of words from a small vocabulary: it compresses about as well as ordinary documents.
void fillText(Random& random, std::string& chunk) {
  static const char* const words[] = {"file ",    "folder ", "archive ", "download ", "music ", "video ",
                                      "browser ", "page ",   "size ",    "date ",     "name\n", "mode "};
  std::size_t at = 0;
  while (at < chunk.size()) {
    const char* word = words[random.next() % std::size(words)];
    for (; *word && at < chunk.size(); ++word) chunk[at++] = *word;
  }
}

void makeSmallFiles(const std::string& folder, Random& random) {
  for (int f = 0; f < kSmallFolders; ++f) {
    const std::string subfolder = folder + "/folder" + std::to_string(f);
    std::filesystem::create_directories(subfolder);
    for (int i = 0; i < kSmallFilesPerFolder; ++i) {
      const std::uint64_t size = 512 + random.next() % 7680;
      writeFile(subfolder + "/file" + std::to_string(i) + ".txt", size,
                [&](std::string& chunk) { fillText(random, chunk); });
    }
  }
}

void run(const std::vector<std::string>& command) {
  std::vector<char*> arguments;
  for (const std::string& argument : command) arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);
  pid_t child = 0;
  int status = 0;
  if (::posix_spawnp(&child, arguments[0], nullptr, nullptr, arguments.data(), environ) != 0 ||
      ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fail("could not run " + command[0]);
  }
}

// Flushes what earlier steps wrote, so that no run pays for another's writes.
void flush(const std::string& folder) {
  const FileDescriptor descriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ::syncfs(descriptor.get());
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Runs ours and the tool `runs` times each, taking turns; `reset` (not timed) clears the
// output before every run.
void compare(const char* title, const char* tool, int runs, const std::string& dataFolder,
             const std::function<void()>& reset, const std::function<void()>& ours,
             const std::function<void()>& theirs) {
  std::vector<double> ourTimes, theirTimes;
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
      time(theirs, theirTimes);
    } else {
      time(theirs, theirTimes);
      time(ours, ourTimes);
    }
  }
  reset();
  std::printf("%s: ours %.3f s, %s %.3f s (median of %d), speedup=%.2f\n", title, median(ourTimes), tool,
              median(theirTimes), runs, median(theirTimes) / median(ourTimes));
  std::fflush(stdout);
}

}  // namespace

int main() {
  std::string root = (std::filesystem::temp_directory_path() / "vexmo-bench-XXXXXX").string();
  if (!::mkdtemp(root.data())) fail("could not make a temporary folder");
  const std::string small = root + "/small";
  const std::string large = root + "/large";
  const std::string zipped = root + "/zipped";
  const std::string archive = root + "/data.zip";
  const std::string output = root + "/output";

  std::printf("preparing data in %s\n", root.c_str());
  std::fflush(stdout);
  Random random;
  makeSmallFiles(small, random);
  std::filesystem::create_directories(large);
  writeFile(large + "/large.bin", kLargeCopySize,
            [&](std::string& chunk) { fillRandomBytes(random, chunk); });
  std::filesystem::create_directories(zipped);
  if (!platform::files::copyItemAtPath(small, zipped + "/small")) fail("could not copy the small files");
  writeFile(zipped + "/media.txt", kLargeArchivedSize, [&](std::string& chunk) { fillText(random, chunk); });
  run({"python3", BENCH_SOURCE_DIR "/zip_folder.py", archive, zipped});

  const auto removeOutput = [&] { std::filesystem::remove_all(output); };
  const auto makeEmptyOutput = [&] {
    removeOutput();
    std::filesystem::create_directories(output);
  };

  const auto ourCopy = [&](const std::string& folder) {
    return [&, folder] {
      if (!platform::files::copyItemAtPath(folder, output)) fail("our copy failed");
    };
  };
  const auto toolCopy = [&](const std::string& folder) {
    return [&, folder] { run({"cp", "-r", folder, output}); };
  };
  const auto ourExtraction = [&] {
    if (!platform::kits::ZipArchive::unzipFileAtPath(archive, output)) fail("our extraction failed");
  };
  const auto toolExtraction = [&] { run({"unzip", "-q", archive, "-d", output}); };

  compare("copy a folder of 10000 small files", "cp -r", 5, root, removeOutput, ourCopy(small),
          toolCopy(small));
  compare("copy a folder with one 1 GiB file", "cp -r", 3, root, removeOutput, ourCopy(large),
          toolCopy(large));
  compare("extract a ZIP of 10000 small files and one 200 MB file", "unzip -q", 5, root, makeEmptyOutput,
          ourExtraction, toolExtraction);

  std::filesystem::remove_all(root);
  return 0;
}
