// Times the file manager's recursive copy against `cp -r` and the ZIP wrapper's extraction
// against `unzip -q`, side by side on the same data in one run. Each comparison prints one
// line ending in speedup=X.XX: the tool's median time over ours, so above 1 is ahead.
// The data lives in a temporary folder that is removed at the end.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/BenchSupport.h"
#include "platform/kits/ZipArchive.h"
#include "platform/storage/FileManager.h"

namespace {

constexpr std::uint64_t largeCopySize = std::uint64_t{1} << 30;
constexpr std::uint64_t largeArchivedSize = 200'000'000;

}  // namespace

int main() {
  using bench::compare;
  using bench::fail;

  const std::string root = bench::makeTemporaryFolder();
  const std::string small = root + "/small";
  const std::string large = root + "/large";
  const std::string zipped = root + "/zipped";
  const std::string archive = root + "/data.zip";
  const std::string output = root + "/output";

  std::printf("preparing data in %s\n", root.c_str());
  std::fflush(stdout);
  bench::Random random;
  bench::makeSmallFiles(small, random);
  std::filesystem::create_directories(large);
  bench::writeFile(large + "/large.bin", largeCopySize,
                   [&](std::string& chunk) { bench::fillRandomBytes(random, chunk); });
  std::filesystem::create_directories(zipped);
  if (!platform::files::copyItemAtPath(small, zipped + "/small")) fail("could not copy the small files");
  bench::writeFile(zipped + "/media.txt", largeArchivedSize,
                   [&](std::string& chunk) { bench::fillText(random, chunk); });
  bench::run({"python3", BENCH_SOURCE_DIR "/zip_folder.py", archive, zipped});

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
    return [&, folder] { bench::run({"cp", "-r", folder, output}); };
  };
  const auto ourExtraction = [&] {
    if (!platform::kits::ZipArchive::unzipFileAtPath(archive, output)) fail("our extraction failed");
  };
  const auto toolExtraction = [&] { bench::run({"unzip", "-q", archive, "-d", output}); };

  compare("copy a folder of 10000 small files", "cp -r", 5, root, removeOutput, ourCopy(small), toolCopy(small));
  compare("copy a folder with one 1 GiB file", "cp -r", 3, root, removeOutput, ourCopy(large), toolCopy(large));
  compare("extract a ZIP of 10000 small files and one 200 MB file", "unzip -q", 5, root, makeEmptyOutput, ourExtraction,
          toolExtraction);

  std::filesystem::remove_all(root);
  return 0;
}
