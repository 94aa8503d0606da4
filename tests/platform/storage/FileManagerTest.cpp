/*
 * Exercises the file functions inside a scratch home folder named by VEXMO_HOME: existence and
 * attributes, listing, folder creation, moving, replacing, copying, removing and writing. Each
 * test builds its own tree with writeTextFile, runs an operation, then compares trees through
 * describeTree. describeTree renders each entry as a kind, a mode, and its contents or link
 * target. Links that point into a separate outside folder check that no operation reads, writes or
 * deletes through a link.
 */
#include "platform/storage/FileManager.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "platform/storage/FileManagerInternal.h"
#include "tests/support/fixtures/FileTree.h"

namespace platform::files {
namespace {

using testsupport::describeTree;
using testsupport::readTextFile;
using testsupport::writeTextFile;

class FileManagerTest : public ::testing::Test {
 protected:
  // A umask of 022 clears the group and other write bits. Files the tests create therefore come
  // out 0644 and new folders 0755, which are the modes every expected tree spells out.
  void SetUp() override { ::umask(022); }

  // A small tree with what copying and removing must treat with care: modes, a read-only
  // folder, hidden files and links that point inside and outside.
  void writeSampleTree(const std::string& folder) {
    // writeTextFile makes missing parent folders, since neither the tree, private nor locked
    // exists before these calls.
    writeTextFile(folder + "/notes.txt", "notes");
    writeTextFile(folder + "/.hidden", "hidden");
    writeTextFile(folder + "/private/key.txt", "key");
    // The chmods come after every write, because locked at 0555 would refuse new entries. to-notes
    // is a relative link that stays inside the tree, while to-outside is an absolute link that
    // leaves it.
    writeTextFile(folder + "/locked/inside.txt", "inside");
    ::chmod((folder + "/private/key.txt").c_str(), 0600);
    ::chmod((folder + "/private").c_str(), 0700);
    ::chmod((folder + "/locked").c_str(), 0555);
    ::symlink("notes.txt", (folder + "/to-notes").c_str());
    ::symlink(outside.c_str(), (folder + "/to-outside").c_str());
  }

  // Every path a test touches is built on this folder.
  const std::string home = ::getenv("VEXMO_HOME");
  // A folder that no operation below may change, reached only through links.
  const std::string outside = home + "/outside";
};

TEST_F(FileManagerTest, ExistenceFollowsLinksAndAttributesDoNot) {
  writeTextFile(home + "/file.txt", "12345");
  ASSERT_TRUE(createDirectoryAtPath(home + "/folder", IntermediateDirectories::DoNotCreate));
  ::symlink("folder", (home + "/to-folder").c_str());
  ::symlink("missing", (home + "/dangling").c_str());
  ::chmod((home + "/file.txt").c_str(), 0640);
  // The first entry leaves the access time alone through UTIME_OMIT. The second sets the
  // modification time to 1,500,000,000 seconds plus 250,000,000 nanoseconds, which is the
  // 1,500,000,000.25 checked below.
  const timespec times[2] = {{0, UTIME_OMIT}, {1'500'000'000, 250'000'000}};
  ::utimensat(AT_FDCWD, (home + "/file.txt").c_str(), times, 0);

  // fileExistsAtPath follows links, so to-folder counts as an existing folder and dangling as
  // missing. attributesOfItemAtPath describes the link itself, so both links report SymbolicLink.
  // Only a name with nothing at all gives no attributes.
  const struct {
    std::string name;
    bool exists, isDirectory;
    std::optional<FileType> type;
  } cases[] = {
      {"file.txt", true, false, FileType::Regular},
      {"folder", true, true, FileType::Directory},
      {"to-folder", true, true, FileType::SymbolicLink},
      {"dangling", false, false, FileType::SymbolicLink},
      {"missing", false, false, std::nullopt},
  };
  for (const auto& [name, exists, isDirectory, type] : cases) {
    // This is reset each round, so a true left by folder cannot pass for a later case.
    bool foundDirectory = false;
    EXPECT_EQ(fileExistsAtPath(home + "/" + name, foundDirectory), exists) << name;
    EXPECT_EQ(foundDirectory, isDirectory) << name;
    const auto attributes = attributesOfItemAtPath(home + "/" + name);
    EXPECT_EQ(attributes ? std::optional(attributes->type) : std::nullopt, type) << name;
  }

  const auto file = attributesOfItemAtPath(home + "/file.txt");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->size, 5u);
  EXPECT_EQ(file->posixPermissions, 0640u);
  EXPECT_DOUBLE_EQ(file->modificationDate.timeIntervalSince1970, 1'500'000'000.25);
  // The creation date is optional because not every file system records one. When present, it must
  // be later than the modification time that was set back above.
  if (file->creationDate) {
    EXPECT_GT(*file->creationDate, file->modificationDate);
  }
  // A link's size is the length of its target text, here the six bytes of "folder". That shows the
  // attributes are read without following the link.
  EXPECT_EQ(attributesOfItemAtPath(home + "/to-folder")->size, std::string("folder").size());
}

TEST_F(FileManagerTest, ListingNamesEveryEntryOnlyForFolders) {
  writeTextFile(home + "/list/a.txt", "");
  writeTextFile(home + "/list/.hidden", "");
  writeTextFile(home + "/list/sub/inner.txt", "");
  auto names = contentsOfDirectoryAtPath(home + "/list");
  ASSERT_TRUE(names);
  // The listing comes in no set order, so it is sorted before comparing.
  std::sort(names->begin(), names->end());
  // The listing includes hidden names and subfolders, but it is one level deep, so inner.txt is
  // absent.
  EXPECT_EQ(*names, (std::vector<std::string>{".hidden", "a.txt", "sub"}));

  // A missing path and a plain file both give nullopt, not an empty list.
  EXPECT_EQ(contentsOfDirectoryAtPath(home + "/missing"), std::nullopt);
  EXPECT_EQ(contentsOfDirectoryAtPath(home + "/list/a.txt"), std::nullopt);
}

// The cases run in order against the same folder. The second /single fails because the first made
// it. With Create, an existing folder counts as success. /a/b/c needs Create, and a file at or
// above the path fails even with Create.
TEST_F(FileManagerTest, CreatesFoldersWithOrWithoutIntermediates) {
  writeTextFile(home + "/file", "");
  const struct {
    std::string path;
    IntermediateDirectories intermediates;
    bool created;
  } cases[] = {
      {"/single", IntermediateDirectories::DoNotCreate, true},
      {"/single", IntermediateDirectories::DoNotCreate, false},  // exists now
      {"/single", IntermediateDirectories::Create, true},        // is a folder already
      {"/a/b/c", IntermediateDirectories::DoNotCreate, false},
      {"/a/b/c", IntermediateDirectories::Create, true},
      {"/file/below", IntermediateDirectories::Create, false},
      {"/file", IntermediateDirectories::Create, false},
  };
  for (const auto& [path, intermediates, created] : cases) {
    EXPECT_EQ(createDirectoryAtPath(home + path, intermediates), created) << path;
  }
  bool isDirectory = false;
  EXPECT_TRUE(fileExistsAtPath(home + "/a/b/c", isDirectory) && isDirectory);
  // Folders made as intermediates also get 0755 under the 022 umask.
  EXPECT_EQ(attributesOfItemAtPath(home + "/a/b/c")->posixPermissions, 0755u);
}

TEST_F(FileManagerTest, MoveNeverReplaces) {
  writeTextFile(home + "/one.txt", "one");
  writeTextFile(home + "/two.txt", "two");
  writeTextFile(home + "/full/keep.txt", "keep");
  ASSERT_TRUE(createDirectoryAtPath(home + "/empty", IntermediateDirectories::DoNotCreate));
  ASSERT_TRUE(createDirectoryAtPath(home + "/folder", IntermediateDirectories::DoNotCreate));

  // Moving onto an existing file fails instead of overwriting it, and both files keep their
  // contents.
  EXPECT_FALSE(moveItemAtPath(home + "/one.txt", home + "/two.txt"));
  // A plain rename would put a folder in place of an empty one.
  EXPECT_FALSE(moveItemAtPath(home + "/folder", home + "/empty"));
  // Moving a folder into itself fails.
  EXPECT_FALSE(moveItemAtPath(home + "/full", home + "/full/inside"));
  EXPECT_FALSE(moveItemAtPath(home + "/missing", home + "/anything"));
  EXPECT_EQ(readTextFile(home + "/one.txt"), "one");
  EXPECT_EQ(readTextFile(home + "/two.txt"), "two");
  EXPECT_TRUE(fileExistsAtPath(home + "/folder"));

  EXPECT_TRUE(moveItemAtPath(home + "/one.txt", home + "/folder/one.txt"));
  EXPECT_TRUE(moveItemAtPath(home + "/full", home + "/folder/full"));
  // Moved items keep their modes and contents, and a moved folder brings its files along.
  EXPECT_EQ(describeTree(home + "/folder"), (std::map<std::string, std::string>{
                                                {"one.txt", "file 0644 one"},
                                                {"full", "folder 0755"},
                                                {"full/keep.txt", "file 0644 keep"},
                                            }));
}

TEST_F(FileManagerTest, MoveWithoutTheReplaceFlagNeverReplacesEither) {
  writeTextFile(home + "/one.txt", "one");
  writeTextFile(home + "/two.txt", "two");
  writeTextFile(home + "/tree/keep.txt", "keep");
  ::symlink("one.txt", (home + "/link").c_str());
  ASSERT_TRUE(createDirectoryAtPath(home + "/empty", IntermediateDirectories::DoNotCreate));

  // The internal move used where replacing cannot be refused by the rename itself must make the
  // same refusals: onto a file, onto an empty folder, and a folder onto a file.
  EXPECT_FALSE(detail::moveWithoutReplaceFlag(home + "/one.txt", home + "/two.txt"));
  EXPECT_FALSE(detail::moveWithoutReplaceFlag(home + "/tree", home + "/empty"));
  EXPECT_FALSE(detail::moveWithoutReplaceFlag(home + "/tree", home + "/two.txt"));
  EXPECT_EQ(readTextFile(home + "/two.txt"), "two");
  EXPECT_EQ(describeTree(home + "/empty"), (std::map<std::string, std::string>{}));

  EXPECT_TRUE(detail::moveWithoutReplaceFlag(home + "/one.txt", home + "/tree/one.txt"));
  // A link moves as a link, keeping its relative target text, as the tree below shows.
  EXPECT_TRUE(detail::moveWithoutReplaceFlag(home + "/link", home + "/tree/link"));
  EXPECT_TRUE(detail::moveWithoutReplaceFlag(home + "/tree", home + "/moved"));
  EXPECT_FALSE(fileExistsAtPath(home + "/tree"));
  EXPECT_EQ(describeTree(home + "/moved"), (std::map<std::string, std::string>{
                                               {"keep.txt", "file 0644 keep"},
                                               {"one.txt", "file 0644 one"},
                                               {"link", "link -> one.txt"},
                                           }));
}

// /dev/shm is another file system than the test's home on the machines that run the tests;
// where it is not, there is nothing to show.
TEST_F(FileManagerTest, MoveAcrossFileSystemsCopiesThenRemoves) {
  // mkdtemp rewrites the XXXXXX in place with a unique name and creates the folder, so the name
  // must be a writable array.
  char other[] = "/dev/shm/vexmo-move-XXXXXX";
  ASSERT_NE(::mkdtemp(other), nullptr);
  struct stat here {}, there {};
  ::stat(home.c_str(), &here);
  ::stat(other, &there);
  // Equal st_dev values mean one file system, where a plain rename would succeed and the
  // copy-then-remove path would never run. The temporary folder is removed before skipping.
  if (here.st_dev == there.st_dev) {
    std::filesystem::remove_all(other);
    GTEST_SKIP() << "/dev/shm is on the same file system as " << home;
  }
  writeSampleTree(home + "/tree");
  writeTextFile(std::string(other) + "/taken/old.txt", "old");
  const auto before = describeTree(home + "/tree");

  // A taken destination makes the move fail before anything is copied, so the old folder keeps
  // only its one file.
  EXPECT_FALSE(moveItemAtPath(home + "/tree", std::string(other) + "/taken"));
  EXPECT_EQ(describeTree(std::string(other) + "/taken"), (std::map<std::string, std::string>{
                                                            {"old.txt", "file 0644 old"},
                                                        }));
  EXPECT_TRUE(moveItemAtPath(home + "/tree", std::string(other) + "/tree"));
  // before was taken ahead of the move. The moved tree must match it exactly: the 0555 folder, the
  // private modes, the hidden file and both links.
  EXPECT_EQ(describeTree(std::string(other) + "/tree"), before);
  EXPECT_FALSE(fileExistsAtPath(home + "/tree"));
  std::filesystem::remove_all(other);
}

// Run on one file system, then, where /dev/shm is another one, with the new file across.
TEST_F(FileManagerTest, ReplaceRenamesOverFilesAndLinksButNeverOverFolders) {
  char other[] = "/dev/shm/vexmo-replace-XXXXXX";
  ASSERT_NE(::mkdtemp(other), nullptr);
  struct stat here {}, there {};
  ::stat(home.c_str(), &here);
  ::stat(other, &there);
  std::vector<std::string> newFileFolders{home + "/incoming"};
  // The second round runs only when /dev/shm is another file system, so the new file then has to
  // cross file systems.
  if (here.st_dev != there.st_dev) newFileFolders.push_back(other);
  writeTextFile(outside + "/target.txt", "outside");

  // Each round rebuilds Downloads from nothing. linked-folder is unlinked at the end of each round
  // so that the next round's symlink call does not meet an existing name.
  for (const std::string& incoming : newFileFolders) {
    SCOPED_TRACE(incoming);
    const std::string folder = home + "/Downloads";
    std::filesystem::remove_all(folder);
    writeTextFile(folder + "/same.txt", "old");
    writeTextFile(folder + "/inside/kept.txt", "kept");
    ::symlink((outside + "/target.txt").c_str(), (folder + "/link.txt").c_str());
    ::symlink(folder.c_str(), (home + "/linked-folder").c_str());
    // New files get mode 0600, so "file 0600" in the expected tree shows the replacement carries
    // the new file's mode, not the old file's 0644.
    const auto newFile = [&](const std::string& name) {
      writeTextFile(incoming + "/" + name, "new " + name);
      ::chmod((incoming + "/" + name).c_str(), 0600);
      return incoming + "/" + name;
    };

    // fresh.txt has no original, same.txt replaces a file, and link.txt replaces the link itself
    // while its outside target stays untouched. A nullopt result means success, and the source is
    // then gone.
    for (const char* name : {"fresh.txt", "same.txt", "link.txt"}) {
      const std::string source = newFile(name);
      EXPECT_EQ(replaceItemAtPath(folder + "/" + name, source), std::nullopt) << name;
      EXPECT_FALSE(fileExistsAtPath(source)) << name;
    }
    // Each refusal has its own errno: a folder gives EISDIR, ".." gives EINVAL, a parent reached
    // through a link gives ENOTDIR, and a missing parent gives ENOENT.
    const struct {
      std::string original;
      int errorNumber;
    } refused[] = {
        {folder + "/inside", EISDIR},
        {folder + "/..", EINVAL},
        {home + "/linked-folder/same.txt", ENOTDIR},
        {home + "/missing/x.txt", ENOENT},
    };
    for (const auto& [original, errorNumber] : refused) {
      const std::string source = newFile("refused.txt");
      const std::optional<Error> error = replaceItemAtPath(original, source);
      ASSERT_TRUE(error) << original;
      EXPECT_EQ(error->domain, POSIXErrorDomain);
      EXPECT_EQ(error->code, errorNumber) << original;
      EXPECT_TRUE(fileExistsAtPath(source)) << "the new file stays where it was";
    }

    EXPECT_EQ(describeTree(folder), (std::map<std::string, std::string>{
                                        {"fresh.txt", "file 0600 new fresh.txt"},
                                        {"same.txt", "file 0600 new same.txt"},
                                        {"link.txt", "file 0600 new link.txt"},
                                        {"inside", "folder 0755"},
                                        {"inside/kept.txt", "file 0644 kept"},
                                    }));
    // Had link.txt been followed, the outside file would now hold the new text.
    EXPECT_EQ(readTextFile(outside + "/target.txt"), "outside") << "nothing written through the link";
    ::unlink((home + "/linked-folder").c_str());
  }
  std::filesystem::remove_all(other);
}

TEST_F(FileManagerTest, CopyKeepsContentsModesAndLinksAsLinks) {
  writeTextFile(outside + "/secret.txt", "secret");
  writeSampleTree(home + "/tree");
  // Bigger than one copy step of small files, in case a loop stops short.
  std::string large(3'000'001, '\0');
  // A fixed seed makes the random contents the same on every run.
  std::mt19937 random(7);
  std::generate(large.begin(), large.end(), [&] { return static_cast<char>(random()); });
  writeTextFile(home + "/tree/large.bin", large);

  ASSERT_TRUE(copyItemAtPath(home + "/tree", home + "/copy"));
  EXPECT_EQ(describeTree(home + "/copy"), describeTree(home + "/tree"));
  // The absolute link is copied as a link to the same target, not as a copy of the outside folder.
  EXPECT_EQ(describeTree(home + "/copy")["to-outside"], "link -> " + outside);
  // The read-only folder keeps 0555 in the copy, even though a file was copied into it.
  EXPECT_EQ(describeTree(home + "/copy")["locked"], "folder 0555");

  // Copying a link on its own also gives a link, not a copy of its target.
  ASSERT_TRUE(copyItemAtPath(home + "/tree/to-notes", home + "/copied-link"));
  EXPECT_EQ(describeTree(home)["copied-link"], "link -> notes.txt");
}

TEST_F(FileManagerTest, CopyFailsWholeOrNotAtAll) {
  writeTextFile(home + "/tree/a.txt", "a");
  writeTextFile(home + "/taken/b.txt", "b");
  ASSERT_TRUE(createDirectoryAtPath(home + "/pipe-tree", IntermediateDirectories::DoNotCreate));
  // A named pipe sits in the tree beside a plain file. The copy of pipe-tree must fail, and it
  // must leave no partial pipe-copy behind.
  ASSERT_EQ(::mkfifo((home + "/pipe-tree/pipe").c_str(), 0644), 0);
  writeTextFile(home + "/pipe-tree/z.txt", "z");

  // Copying onto an existing folder, onto an existing file or into itself fails, and the trees
  // checked below are unchanged.
  EXPECT_FALSE(copyItemAtPath(home + "/tree", home + "/taken"));
  EXPECT_FALSE(copyItemAtPath(home + "/tree/a.txt", home + "/taken/b.txt"));
  EXPECT_FALSE(copyItemAtPath(home + "/tree", home + "/tree/inside"));
  EXPECT_FALSE(copyItemAtPath(home + "/pipe-tree", home + "/pipe-copy"));
  EXPECT_FALSE(copyItemAtPath(home + "/missing", home + "/missing-copy"));

  EXPECT_EQ(describeTree(home + "/taken"), (std::map<std::string, std::string>{{"b.txt", "file 0644 b"}}));
  EXPECT_EQ(describeTree(home + "/tree"), (std::map<std::string, std::string>{{"a.txt", "file 0644 a"}}));
  EXPECT_FALSE(fileExistsAtPath(home + "/pipe-copy"));
  EXPECT_FALSE(fileExistsAtPath(home + "/missing-copy"));
}

// Large enough that its room is reserved before the copy, and not a whole number of pages:
// the copy is its source, byte for byte, and no longer.
TEST_F(FileManagerTest, CopyOfALargeFileIsItsSourceExactly) {
  // The file is 64 random blocks of 1,048,576 bytes, each preceded by its index in decimal, then
  // "the end". The indexes add 10 one-digit and 54 two-digit numbers, 118 bytes, so the total is
  // 67,108,864 + 118 + 7 = 67,108,989 bytes. That is 125 bytes past a whole number of 4096-byte
  // pages.
  std::string block(1 << 20, '\0');
  std::mt19937 random(11);
  std::generate(block.begin(), block.end(), [&] { return static_cast<char>(random()); });
  std::string large;
  for (int i = 0; i < 64; ++i) large += std::to_string(i) + block;
  large += "the end";
  writeTextFile(home + "/large.bin", large);

  ASSERT_TRUE(copyItemAtPath(home + "/large.bin", home + "/copy.bin"));
  // EXPECT_TRUE on == keeps a failure from printing two 64 MB strings.
  EXPECT_TRUE(readTextFile(home + "/copy.bin") == large);
}

// Enough files that several threads copy them: the copy is still the whole tree, modes,
// hidden files and links included.
TEST_F(FileManagerTest, CopyOfAManyFileTreeIsWhole) {
  // Six folders of 30 files give 180 files. Each file holds folder*100+file, so folder 2, file 7
  // holds "207" and no two contents are alike.
  for (int folder = 0; folder < 6; ++folder) {
    for (int file = 0; file < 30; ++file) {
      writeTextFile(home + "/tree/folder" + std::to_string(folder) + "/file" + std::to_string(file),
                    std::to_string(folder * 100 + file));
    }
  }
  writeSampleTree(home + "/tree/sample");

  ASSERT_TRUE(copyItemAtPath(home + "/tree", home + "/copy"));
  EXPECT_EQ(describeTree(home + "/copy"), describeTree(home + "/tree"));
}

TEST_F(FileManagerTest, RemoveNeverFollowsLinks) {
  writeTextFile(outside + "/secret.txt", "secret");
  writeSampleTree(home + "/tree");
  ::symlink(outside.c_str(), (home + "/link-to-outside").c_str());

  // Removing a link deletes only the link.
  EXPECT_TRUE(removeItemAtPath(home + "/link-to-outside"));
  EXPECT_TRUE(removeItemAtPath(home + "/tree"));
  // Removing what is already gone returns false.
  EXPECT_FALSE(removeItemAtPath(home + "/tree"));
  EXPECT_FALSE(fileExistsAtPath(home + "/link-to-outside"));
  // The outside folder still holds only secret.txt, so nothing was removed through either link.
  EXPECT_EQ(describeTree(outside), (std::map<std::string, std::string>{{"secret.txt", "file 0644 secret"}}));
}

TEST_F(FileManagerTest, RemoveClearsFoldersThatAreReadOnly) {
  const std::string playground = home + "/playground";
  // locked and deeper keep read and search but lose write, while sealed and inner lose every
  // permission. Entries cannot be unlinked from a folder without write permission, and a mode 0
  // folder cannot even be listed, so the removal must widen modes as it descends. inner is changed
  // before sealed, because once sealed is 0 its inner folder can no longer be reached.
  writeTextFile(playground + "/tree/locked/deeper/file.txt", "x");
  writeTextFile(playground + "/tree/sealed/inner/file.txt", "x");
  ::chmod((playground + "/tree/locked/deeper").c_str(), 0500);
  ::chmod((playground + "/tree/locked").c_str(), 0555);
  ::chmod((playground + "/tree/sealed/inner").c_str(), 0);
  ::chmod((playground + "/tree/sealed").c_str(), 0);

  EXPECT_TRUE(
      testsupport::runUnprivileged(playground, [&] { return removeItemAtPath(playground + "/tree"); }));
  EXPECT_FALSE(fileExistsAtPath(playground + "/tree"));
}

// Deeper than the descriptors a process may hold, and too long a path for the system calls
// that take one.
TEST_F(FileManagerTest, RemoveWorksAtAnyDepth) {
  // With 256 descriptors, a removal that held one open descriptor per level could not reach the
  // bottom of 3000 levels.
  const rlimit fewDescriptors{256, 256};
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &fewDescriptors), 0);
  ASSERT_TRUE(createDirectoryAtPath(home + "/deep", IntermediateDirectories::DoNotCreate));
  // The tree is built relative to an open folder descriptor, because a path of 3000 "d" levels is
  // about 6000 characters, beyond PATH_MAX. Each level closes its parent once the child is open,
  // so building holds at most two descriptors. Each level also gets a file, so every folder must
  // be emptied.
  int folder = ::open((home + "/deep").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int level = 0; level < 3000 && folder >= 0; ++level) {
    const std::string side = "file" + std::to_string(level);
    ::close(::openat(folder, side.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    ::mkdirat(folder, "d", 0755);
    const int below = ::openat(folder, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(folder);
    folder = below;
  }
  // A negative descriptor means some level failed to open.
  ASSERT_GE(folder, 0);
  ::close(folder);

  EXPECT_TRUE(removeItemAtPath(home + "/deep"));
  EXPECT_FALSE(fileExistsAtPath(home + "/deep"));
}

TEST_F(FileManagerTest, CreateFileWritesWholeContents) {
  writeTextFile(home + "/file.txt", "old contents that are longer");
  // Writing shorter contents over a longer file must truncate it, not leave the old tail.
  EXPECT_TRUE(createFileAtPath(home + "/file.txt", "new"));
  EXPECT_EQ(readTextFile(home + "/file.txt"), "new");
  // A missing parent folder is not created, so the write fails.
  EXPECT_FALSE(createFileAtPath(home + "/missing/file.txt", "new"));
}

}  // namespace
}  // namespace platform::files
