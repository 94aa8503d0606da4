// The file-system service on the same data, in one run: copying folders (copyFiles) against
// `cp -r` and extracting a ZIP archive (unzipFileAtPath) against `unzip -q` and `bsdtar -x`,
// each comparison a line ending in speedup=X.XX (the tool's median time over ours, so above
// 1 is ahead), each of our runs checked against its source;
// then the size text of a folder of 100 000 entries (folderSize) and storing and reading
// file records, each a line ending in its time. The data lives in the downloads folder of
// the app home ($VEXMO_HOME, a temporary one when unset) and is removed at the end.
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "core/KLHelper.h"
#include "files/KLFile.h"
#include "files/KLFileManager.h"
#include "files/KLFileType.h"
#include "platform/storage/FileManager.h"

namespace {

constexpr std::uint64_t largeCopySize = std::uint64_t{1} << 30;
constexpr std::uint64_t largeArchivedSize = 200'000'000;
constexpr int folderEntryCount = 100'000;
constexpr int recordCount = 10'000;

std::string keyOf(int index) { return "record-" + std::to_string(index); }
std::string relativePathOf(int index) { return "/music/song " + std::to_string(index) + ".mp3"; }

// `count` files of one byte each.
void makeTinyFiles(const std::string& folder, int count) {
  std::filesystem::create_directories(folder);
  for (int index = 0; index < count; ++index) {
    bench::writeFile(folder + "/entry" + std::to_string(index), 1, [](std::string& chunk) { chunk = "x"; });
  }
}

}  // namespace

int main() {
  using bench::compare;
  using bench::fail;

  std::string temporaryHome;
  if (!::getenv("VEXMO_HOME")) {
    temporaryHome = bench::makeTemporaryFolder();
    ::setenv("VEXMO_HOME", temporaryHome.c_str(), 1);
  }
  KLFileManager& manager = KLFileManager::sharedInstance();
  const std::string root = KLHelper::downloadsDirectory() + "/bench";
  const std::string output = root + "/output";
  const std::string archive = root + "/data.zip";

  std::printf("preparing data in %s\n", root.c_str());
  std::fflush(stdout);
  bench::Random random;
  bench::makeSmallFiles(root + "/small", random);
  std::filesystem::create_directories(root + "/large");
  bench::writeFile(root + "/large/large.bin", largeCopySize,
                   [&](std::string& chunk) { bench::fillRandomBytes(random, chunk); });
  std::filesystem::create_directories(root + "/zipped");
  if (!platform::files::copyItemAtPath(root + "/small", root + "/zipped/small")) fail("could not copy the small files");
  bench::writeFile(root + "/zipped/media.txt", largeArchivedSize,
                   [&](std::string& chunk) { bench::fillText(random, chunk); });
  bench::run({"python3", BENCH_SOURCE_DIR "/zip_folder.py", archive, root + "/zipped"});
  makeTinyFiles(root + "/many", folderEntryCount);

  const auto makeEmptyOutput = [&] {
    std::filesystem::remove_all(output);
    std::filesystem::create_directories(output);
  };
  // The service reports no failure, so a copy or extraction is checked by what it left.
  const auto expectMade = [&](const std::string& name) {
    if (!std::filesystem::exists(output + "/" + name)) fail("ours made no " + name);
  };
  const auto ourCopy = [&](const std::string& name) {
    return [&, name] {
      manager.copyFiles({name}, root, output);
      expectMade(name);
    };
  };
  const auto toolCopy = [&](const std::string& name) {
    return [&, name] { bench::run({"cp", "-r", root + "/" + name, output + "/" + name}); };
  };
  const auto zipType = std::make_shared<KLFileType>("ZIP archive", platform::Dictionary{{"Category", "Archives"}});
  const auto ourExtraction = [&] {
    manager.unzipFileAtPath(archive, output, zipType, [&](bool extracted) {
      if (!extracted) fail("our extraction failed");
    });
    expectMade("data");
  };
  const auto madeLike = [&](const std::string& made, const std::string& source) {
    return [&, made, source] { bench::expectSameTree(output + "/" + made, root + "/" + source); };
  };
  const auto data = output + "/data";

  compare("copyFiles a folder of 10000 small files", "cp -r", 5, root, makeEmptyOutput, ourCopy("small"),
          toolCopy("small"), madeLike("small", "small"));
  compare("copyFiles a folder with one 1 GiB file", "cp -r", 5, root, makeEmptyOutput, ourCopy("large"),
          toolCopy("large"), madeLike("large", "large"));
  const char* extractionTitle = "unzipFileAtPath a ZIP of 10000 small files and one 200 MB file";
  compare(extractionTitle, "unzip -q", 5, root, makeEmptyOutput, ourExtraction,
          [&] { bench::run({"unzip", "-q", archive, "-d", data}); }, madeLike("data", "zipped"));
  compare(extractionTitle, "bsdtar -x", 5, root, makeEmptyOutput, ourExtraction, [&] {
    std::filesystem::create_directories(data);
    bench::run({"bsdtar", "-x", "-f", archive, "-C", data});
  }, madeLike("data", "zipped"));
  std::filesystem::remove_all(root + "/zipped");

  std::vector<double> sizeTimes;
  std::string sizeText;
  for (int run = 0; run < 5; ++run) {
    const auto start = std::chrono::steady_clock::now();
    sizeText = manager.folderSize(root + "/many");
    sizeTimes.push_back(bench::millisecondsSince(start));
  }
  std::printf("folderSize of a folder of %d entries (\"%s\", median of 5): %.1f ms\n", folderEntryCount,
              sizeText.c_str(), bench::median(sizeTimes));
  std::fflush(stdout);

  bench::measureAddAndRead<KLFile>(
      "KLFile", recordCount,
      [](int index) {
        auto record = std::make_shared<KLFile>();
        record->setUniqueKey(keyOf(index));
        record->setRelativePath(relativePathOf(index));
        return record;
      },
      keyOf, [](const KLFile& record, int index) { return record.relativePath() == relativePathOf(index); });

  std::filesystem::remove_all(root);
  if (!temporaryHome.empty()) std::filesystem::remove_all(temporaryHome);
  return 0;
}
