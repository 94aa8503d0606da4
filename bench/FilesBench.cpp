// Times the file manager's recursive copy against `cp -r` and the ZIP wrapper's extraction
// against `unzip -q` and `bsdtar -x`, side by side on the same data in one run. Each
// comparison prints one line ending in speedup=X.XX: the tool's median time over ours, so
// above 1 is ahead; each of our runs is checked against its source. Then one extraction of
// a ZIP64 archive holding a 4.6 GiB file (made from a sparse file), checked byte for byte.
// The data lives in a temporary folder that is removed at the end.
#include <chrono>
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
// Past 4 GiB, so that only ZIP64 sizes can describe it.
constexpr std::uint64_t zip64EntrySize = (std::uint64_t{46} << 30) / 10;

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
  const auto madeLike = [&](const std::string& folder) { return [&, folder] { bench::expectSameTree(output, folder); }; };
  const auto ourExtraction = [&] {
    if (!platform::kits::ZipArchive::unzipFileAtPath(archive, output)) fail("our extraction failed");
  };

  compare("copy a folder of 10000 small files", "cp -r", 5, root, removeOutput, ourCopy(small), toolCopy(small),
          madeLike(small));
  compare("copy a folder with one 1 GiB file", "cp -r", 5, root, removeOutput, ourCopy(large), toolCopy(large),
          madeLike(large));
  const char* extractionTitle = "extract a ZIP of 10000 small files and one 200 MB file";
  compare(extractionTitle, "unzip -q", 5, root, makeEmptyOutput, ourExtraction,
          [&] { bench::run({"unzip", "-q", archive, "-d", output}); }, madeLike(zipped));
  compare(extractionTitle, "bsdtar -x", 5, root, makeEmptyOutput, ourExtraction,
          [&] { bench::run({"bsdtar", "-x", "-f", archive, "-C", output}); }, madeLike(zipped));

  // A ZIP64 archive: the 4.6 GiB entry deflates to a few megabytes, and a small entry follows it.
  const std::string huge = root + "/huge";
  const std::string hugeArchive = root + "/huge.zip";
  std::filesystem::remove_all(zipped);
  std::filesystem::remove(archive);
  std::filesystem::create_directories(huge);
  bench::writeFile(huge + "/zz-after.txt", 1000, [&](std::string& chunk) { bench::fillText(random, chunk); });
  bench::writeFile(huge + "/huge.bin", 0, [](std::string&) {});
  std::filesystem::resize_file(huge + "/huge.bin", zip64EntrySize);  // sparse: no disk space used
  bench::run({"python3", BENCH_SOURCE_DIR "/zip_folder.py", hugeArchive, huge});
  makeEmptyOutput();
  const auto start = std::chrono::steady_clock::now();
  if (!platform::kits::ZipArchive::unzipFileAtPath(hugeArchive, output)) fail("our ZIP64 extraction failed");
  const double seconds = bench::millisecondsSince(start) / 1000;
  bench::expectSameTree(output, huge);
  std::printf("extract a ZIP64 archive of one %.1f GiB file and one after it: ours %.3f s, byte-identical\n",
              static_cast<double>(zip64EntrySize) / (1 << 30), seconds);
  std::fflush(stdout);

  std::filesystem::remove_all(root);
  return 0;
}
