// Times the file-name search's recursive walk against `find -iname` over a tree of a million
// entries (1000 folders of 1000 empty files), both looking for a name part that a few
// entries hold. Prints one line ending in speedup=X.XX: find's median time over ours, so
// above 1 is ahead. The tree lives in a temporary folder that is removed at the end.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/BenchSupport.h"
#include "files/KLFileSearch.h"

namespace {

constexpr int folderCount = 1000;
constexpr int filesPerFolder = 1000;
constexpr std::size_t expectedMatches = 10;

}  // namespace

int main() {
  const std::string root = bench::makeTemporaryFolder();
  const std::string tree = root + "/tree";
  std::printf("preparing %d entries in %s\n", folderCount * (filesPerFolder + 1), root.c_str());
  std::fflush(stdout);
  for (int folder = 0; folder < folderCount; ++folder) {
    const std::string path = tree + "/folder " + std::to_string(folder);
    std::filesystem::create_directories(path);
    for (int file = 0; file < filesPerFolder; ++file) {
      // Every hundredth folder holds one match.
      const bool match = file == 0 && folder % (folderCount / expectedMatches) == 0;
      std::ofstream(path + "/" + (match ? "Holiday Video " : "track ") + std::to_string(file) + ".mp4");
    }
  }

  bench::compare(
      "recursive name search of 1 000 000 entries", "find -iname", 5, root, [] {},
      [&] {
        const auto found = KLFileSearch::findFilesWithFilenameContains("holiday", tree, true);
        if (!found || found->size() != expectedMatches) bench::fail("our search found the wrong entries");
      },
      [&] { bench::run({"find", tree, "-iname", "*holiday*", "-fprint", "/dev/null"}); });

  std::filesystem::remove_all(root);
  return 0;
}
