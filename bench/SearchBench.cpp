// Times the file-name search's recursive walk against `find -iname` over a tree of a million
// entries (1000 folders of 1000 empty files) and over one of ten thousand (100 folders of
// 100), both looking for a name part that a few entries hold. Prints one line per tree
// ending in speedup=X.XX: find's median time over ours, so above 1 is ahead. The trees live
// in a temporary folder that is removed at the end.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/BenchSupport.h"
#include "files/KLFileSearch.h"

namespace {

constexpr std::size_t expectedMatches = 10;

// `folderCount` folders of `filesPerFolder` empty files in `tree`, one file in every tenth
// folder a match.
void makeTree(const std::string& tree, int folderCount, int filesPerFolder) {
  for (int folder = 0; folder < folderCount; ++folder) {
    const std::string path = tree + "/folder " + std::to_string(folder);
    std::filesystem::create_directories(path);
    for (int file = 0; file < filesPerFolder; ++file) {
      const bool match = file == 0 && folder % (folderCount / static_cast<int>(expectedMatches)) == 0;
      std::ofstream(path + "/" + (match ? "Holiday Video " : "track ") + std::to_string(file) + ".mp4");
    }
  }
}

void compareOnTree(const std::string& root, const char* title, int folderCount, int filesPerFolder, int runs) {
  const std::string tree = root + "/tree " + std::to_string(folderCount);
  std::printf("preparing %d entries in %s\n", folderCount * (filesPerFolder + 1), tree.c_str());
  std::fflush(stdout);
  makeTree(tree, folderCount, filesPerFolder);
  bench::compare(
      title, "find -iname", runs, root, [] {},
      [&] {
        const auto found = KLFileSearch::findFilesWithFilenameContains("holiday", tree, true);
        if (!found || found->size() != expectedMatches) bench::fail("our search found the wrong entries");
      },
      [&] { bench::run({"find", tree, "-iname", "*holiday*", "-fprint", "/dev/null"}); });
}

}  // namespace

int main() {
  const std::string root = bench::makeTemporaryFolder();
  compareOnTree(root, "recursive name search of 1 000 000 entries", 1000, 1000, 5);
  compareOnTree(root, "recursive name search of 10 000 entries", 100, 100, 15);
  std::filesystem::remove_all(root);
  return 0;
}
