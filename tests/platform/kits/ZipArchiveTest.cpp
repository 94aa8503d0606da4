/*
 * Tests extracting ZIP archives into a folder: modes, dates, links, nested archives, limits and
 * refusals. Each test writes an archive from a JSON description through the fixture helper and
 * extracts it into a destination under the home folder the environment names. It then compares the
 * resulting tree, mapping each path to "kind mode contents", with the expected one. A sentinel
 * folder next to the destination lets tests prove nothing outside it changed. Limits on bytes
 * written and entries are passed per call, and some tests read the log for the reason of a
 * refusal.
 */
#include "platform/kits/ZipArchive.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

#include "platform/base/Log.h"
#include "tests/support/fixtures/FileTree.h"
#include "tests/support/fixtures/ZipFixture.h"

namespace platform::kits {
namespace {

using testsupport::describeTree;
using testsupport::readTextFile;
using testsupport::writeTextFile;
using Tree = std::map<std::string, std::string>;

class ZipArchiveTest : public ::testing::Test {
 protected:
  // Fixes the umask at 022 so the default and masked modes are the same on every machine. Then it
  // writes outside/keep.txt as the sentinel and makes the empty destination.
  void SetUp() override {
    ::umask(022);
    writeTextFile(outside + "/keep.txt", "keep");
    std::filesystem::create_directories(destination);
  }

  // Writes the archive that `entries` describe (see make_zip.py) and extracts it.
  bool extract(const std::string& entries, const ZipExtractionLimits& limits = {}) {
    // If the fixture cannot be written, extraction is not tried and false comes back.
    return testsupport::makeZipFixture(archive, entries) &&
           ZipArchive::unzipFileAtPath(archive, destination, limits);
  }

  // Everything in the work folder but the destination: what no extraction may touch.
  Tree outsideOfDestination() {
    Tree tree = describeTree(work);
    // Keys are relative to work, so dropping those that start with "extracted" removes the
    // destination and everything in it.
    std::erase_if(tree, [](const auto& item) { return item.first.starts_with("extracted"); });
    return tree;
  }

  // Every path below derives from this home folder.
  const std::string home = ::getenv("VEXMO_HOME");
  const std::string archive = home + "/archive.zip";
  const std::string work = home + "/work";
  const std::string destination = work + "/extracted";
  const std::string outside = work + "/outside";
};

std::time_t modificationTime(const std::string& path) {
  // Zeroed so that a failed lstat gives 0; lstat reports a link itself, not its target.
  struct stat status {};
  ::lstat(path.c_str(), &status);
  return status.st_mtime;
}

TEST_F(ZipArchiveTest, RestoresTreeWithDatesAndMaskedModes) {
  // Three hours east of UTC, so that reading DOS dates as UTC would show.
  ::setenv("TZ", "UTC-3", 1);
  ::tzset();
  // An existing file that the archive's existing.txt must overwrite.
  writeTextFile(destination + "/existing.txt", "old contents");
  // Modes are given in decimal: 488 is 0750, 416 is 0640, 493 is 0755, 365 is 0555, 2541 is 04755,
  // 1512 is 02750 and 1023 is 01777. The setuid, setgid and sticky bits are dropped, leaving 0755,
  // 0750 and 0777.
  ASSERT_TRUE(extract(R"([
      {"name": "docs/", "folder": true, "mode": 488, "date": [2019, 5, 6, 7, 8, 10]},
      {"name": "docs/readme.txt", "text": "hello", "mode": 416, "date": [2019, 5, 6, 7, 8, 10]},
      {"name": "bin/run.sh", "text": "#!/bin/sh", "mode": 493},
      {"name": "locked/", "folder": true, "mode": 365},
      {"name": "locked/inside.txt", "text": "in"},
      {"name": "sealed/", "folder": true, "mode": 0},
      {"name": "utc.txt", "text": "u", "mtime": 1234567891},
      {"name": "dos.txt", "text": "d", "system": 0},
      {"name": "existing.txt", "text": "new"},
      {"name": "setuid", "text": "s", "mode": 2541},
      {"name": "setgid", "text": "g", "mode": 1512},
      {"name": "sticky/", "folder": true, "mode": 1023}
  ])"));

  // Entries with no mode, dos.txt from a DOS host among them, come out as 0644 files and 0755
  // folders. Folder modes 0555 and 0 come out as 0755 and 0700.
  EXPECT_EQ(describeTree(destination), (Tree{
                                           {"docs", "folder 0750"},
                                           {"docs/readme.txt", "file 0640 hello"},
                                           {"bin", "folder 0755"},
                                           {"bin/run.sh", "file 0755 #!/bin/sh"},
                                           // Folders keep what the app needs to remove them.
                                           {"locked", "folder 0755"},
                                           {"locked/inside.txt", "file 0644 in"},
                                           {"sealed", "folder 0700"},
                                           {"utc.txt", "file 0644 u"},
                                           {"dos.txt", "file 0644 d"},
                                           {"existing.txt", "file 0644 new"},
                                           {"setuid", "file 0755 s"},
                                           {"setgid", "file 0750 g"},
                                           {"sticky", "folder 0777"},
                                       }));
  const std::time_t dosDate = 1557115690;  // 2019-05-06 07:08:10 at UTC+3
  // With TZ three hours east, the DOS date is read as local time; reading it as UTC would put it
  // 10800 seconds off.
  EXPECT_EQ(modificationTime(destination + "/docs/readme.txt"), dosDate);
  EXPECT_EQ(modificationTime(destination + "/docs"), dosDate) << "a folder's date is set after its files";
  // utc.txt carries its own UTC time, which is used as is whatever the time zone.
  EXPECT_EQ(modificationTime(destination + "/utc.txt"), 1234567891);
}

// Enough entries that several threads write them, with two of one name, the later of which
// stays.
TEST_F(ZipArchiveTest, ManyEntriesAreWrittenWhole) {
  // twice.txt comes first, then 5 folders of 1 + 30 entries each, then twice.txt again: 157
  // entries in all, and the later twice.txt wins.
  std::string entries = R"([{"name": "twice.txt", "text": "first"})";
  Tree expected{{"twice.txt", "file 0644 second"}};
  for (int folder = 0; folder < 5; ++folder) {
    const std::string name = "folder" + std::to_string(folder);
    entries += R"(, {"name": ")" + name + R"(/", "folder": true, "mode": 488})";
    expected[name] = "folder 0750";
    for (int file = 0; file < 30; ++file) {
      const std::string path = name + "/file" + std::to_string(file);
      entries += R"(, {"name": ")" + path + R"(", "text": ")" + path + R"("})";
      expected[path] = "file 0644 " + path;
    }
  }
  // Closes the JSON array with the second twice.txt.
  ASSERT_TRUE(extract(entries + R"(, {"name": "twice.txt", "text": "second"}])"));
  EXPECT_EQ(describeTree(destination), expected);
}

TEST_F(ZipArchiveTest, ReadOnlyFoldersDoNotKeepOutTheirEntries) {
  const std::string playground = destination + "/playground";
  // 365 is 0555, a folder its owner cannot write.
  ASSERT_TRUE(testsupport::makeZipFixture(archive, R"([
      {"name": "locked/", "folder": true, "mode": 365},
      {"name": "locked/inside.txt", "text": "in"}
  ])"));
  // Without privileges a 0555 folder really does block writes, so this shows that the entry inside
  // still lands.
  EXPECT_TRUE(testsupport::runUnprivileged(
      playground, [&] { return ZipArchive::unzipFileAtPath(archive, playground); }));
  EXPECT_EQ(readTextFile(playground + "/locked/inside.txt"), "in");
}

TEST_F(ZipArchiveTest, RefusesEntriesThatLandOutside) {
  const struct {
    const char* what;
    std::string entries;
  } cases[] = {
      {"parent", R"([{"name": "../outside/evil.txt", "text": "evil"}])"},
      {"parent after a folder", R"([{"name": "sub/../../outside/evil.txt", "text": "evil"}])"},
      {"absolute name", R"([{"name": ")" + outside + R"(/evil.txt", "text": "evil"}])"},
      {"link to a parent", R"([{"name": "escape", "link": "../outside"}])"},
      {"link climbing above its depth", R"([{"name": "a/b/escape", "link": "../../../outside"}])"},
      {"absolute link", R"([{"name": "escape", "link": ")" + outside + R"("}])"},
      {"link climbing after a name",
       R"([{"name": "sub/up", "link": ".."}, {"name": "sub/escape", "link": "up/../outside"}])"},
      {"write through an earlier link",
       R"([{"name": "real/", "folder": true}, {"name": "alias", "link": "real"},
           {"name": "alias/evil.txt", "text": "evil"}])"},
      {"nested archive with a parent",
       R"([{"name": "inner.zip", "zip": [{"name": "../outside/evil.txt", "text": "evil"}]}])"},
  };
  // The snapshot is taken once; every case must report failure and leave the outside exactly as
  // this snapshot.
  const Tree before = outsideOfDestination();
  for (const auto& [what, entries] : cases) {
    // Each case starts from an empty destination, so nothing one case made affects the next.
    std::filesystem::remove_all(destination);
    std::filesystem::create_directories(destination);
    EXPECT_FALSE(extract(entries)) << what;
    EXPECT_EQ(outsideOfDestination(), before) << what;
  }
  EXPECT_FALSE(std::filesystem::exists(destination + "/real/evil.txt"));
  // The last row: the inner archive is kept, since it was not extracted.
  EXPECT_TRUE(std::filesystem::exists(destination + "/inner.zip"));
}

TEST_F(ZipArchiveTest, KeepsLinksThatStayInside) {
  // Links are kept with their relative targets as written when they resolve inside the
  // destination. "links/later" is made before later.txt exists and still reads through once it
  // does.
  ASSERT_TRUE(extract(R"([
      {"name": "docs/readme.txt", "text": "read me"},
      {"name": "links/readme", "link": "../docs/readme.txt"},
      {"name": "links/here", "link": "."},
      {"name": "links/a/b/docs", "link": "../../../docs"},
      {"name": "links/later", "link": "../later.txt"},
      {"name": "later.txt", "text": "later"},
      {"name": "target.txt", "text": "original"},
      {"name": "replaced", "link": "target.txt"},
      {"name": "replaced", "text": "a file now"}
  ])"));
  const Tree tree = describeTree(destination);
  EXPECT_EQ(tree.at("links/readme"), "link -> ../docs/readme.txt");
  EXPECT_EQ(tree.at("links/here"), "link -> .");
  EXPECT_EQ(tree.at("links/a/b/docs"), "link -> ../../../docs");
  EXPECT_EQ(readTextFile(destination + "/links/readme"), "read me");
  EXPECT_EQ(readTextFile(destination + "/links/later"), "later");
  // A file entry replaces a link of its name instead of writing through it.
  EXPECT_EQ(tree.at("replaced"), "file 0644 a file now");
  // The link's old target keeps its contents, so the file entry was not written through the link.
  EXPECT_EQ(tree.at("target.txt"), "file 0644 original");
}

TEST_F(ZipArchiveTest, ExtractsNestedArchivesWhereTheyLieAndRemovesThem) {
  // "Pack.ZIP" is found despite its upper-case extension. Each nested archive is extracted into
  // the folder where it lies and then removed, while fake.zip, which is not an archive, stays a
  // file and the extraction still succeeds.
  ASSERT_TRUE(extract(R"([
      {"name": "top.txt", "text": "top"},
      {"name": "inner/Pack.ZIP", "zip": [
          {"name": "a.txt", "text": "a"},
          {"name": "deeper/b.zip", "zip": [{"name": "b.txt", "text": "b"}]}
      ]},
      {"name": "fake.zip", "text": "not an archive"}
  ])"));
  EXPECT_EQ(describeTree(destination), (Tree{
                                           {"top.txt", "file 0644 top"},
                                           {"inner", "folder 0755"},
                                           {"inner/a.txt", "file 0644 a"},
                                           {"inner/deeper", "folder 0755"},
                                           {"inner/deeper/b.txt", "file 0644 b"},
                                           {"fake.zip", "file 0644 not an archive"},
                                       }));
}

// An archive holding an archive of its own name, ten deep: each is extracted over the name of
// the one being read, and the nesting stops at the limit.
TEST_F(ZipArchiveTest, SelfNestingArchiveStopsAtTheDepthLimit) {
  // Built inside out: level 10 is innermost, and each wrap adds levelN.txt beside a self.zip
  // holding the previous list, ending with level 0 at the top.
  std::string entries = R"([{"name": "level10.txt", "text": "10"}])";
  for (int level = 9; level >= 0; --level) {
    entries = R"([{"name": "level)" + std::to_string(level) + R"(.txt", "text": ")" + std::to_string(level) +
              R"("}, {"name": "self.zip", "zip": )" + entries + "}]";
  }
  ASSERT_TRUE(extract(entries));
  const Tree tree = describeTree(destination);
  // Level k lies inside k nested archives, so levels 0 to 8 coming out means eight nested archives
  // were opened.
  for (int level = 0; level <= 8; ++level) {
    EXPECT_TRUE(tree.contains("level" + std::to_string(level) + ".txt")) << level;
  }
  EXPECT_FALSE(tree.contains("level9.txt"));
  EXPECT_TRUE(tree.contains("self.zip")) << "the archive nested too deep stays a file";
  // Nine text files plus the unopened self.zip make 10.
  EXPECT_EQ(tree.size(), 10u);
}

TEST_F(ZipArchiveTest, BoundsWhatEntriesWrite) {
  const struct {
    const char* what;
    std::string entries;
    std::uint64_t limit;
    Tree expected;
  } cases[] = {
      {"past the limit",
       R"([{"name": "a.txt", "repeat": ["x", 600]}, {"name": "b.txt", "repeat": ["y", 600]}])", 1000,
       Tree{{"a.txt", "file 0644 " + std::string(600, 'x')}}},
      // A damaged file is removed, not left half written.
      {"more than declared", R"([{"name": "lie.txt", "repeat": ["A", 5000], "declared_size": 100}])", 1000,
       Tree{}},
      {"less than declared", R"([{"name": "short.txt", "repeat": ["A", 100], "declared_size": 500}])", 1000,
       Tree{}},
      {"encrypted", R"([{"name": "secret.txt", "text": "plain", "encrypted": true}])", 1000, Tree{}},
  };
  // Each case gets an empty destination. Under the 1000-byte limit, a.txt's 600 bytes fit, but
  // b.txt would bring the total to 1200 and is not left behind.
  for (const auto& [what, entries, limit, expected] : cases) {
    std::filesystem::remove_all(destination);
    std::filesystem::create_directories(destination);
    EXPECT_FALSE(extract(entries, {.maximumBytesWritten = limit})) << what;
    EXPECT_EQ(describeTree(destination), expected) << what;
  }
  // The log must name lie.txt and show that reading stopped at its declared 100 bytes, though the
  // entry holds 5000.
  const auto messages = loggedMessages();
  EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const std::string& message) {
    return message.find("\"lie.txt\"") != std::string::npos &&
           message.find("100 of 100 bytes") != std::string::npos;
  })) << "the entry that hides more data than it declares is read no further than declared";

  // What nested archives write counts too; the one that would pass the limit is kept.
  std::filesystem::remove_all(destination);
  // c.txt is stored, so n.zip alone takes more than its 900 bytes; with c.txt the total passes
  // 1500, so the inner extraction is refused and only n.zip remains.
  std::filesystem::create_directories(destination);
  EXPECT_FALSE(
      extract(R"([{"name": "n.zip", "zip": [{"name": "c.txt", "repeat": ["z", 900], "stored": true}]}])",
              {.maximumBytesWritten = 1500}));
  EXPECT_EQ(describeTree(destination).size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(destination + "/n.zip"));
}

TEST_F(ZipArchiveTest, FailsOnWhatIsNoArchiveOrNoFolder) {
  // A file with a .zip name that holds text.
  writeTextFile(home + "/text.zip", "not an archive");
  ASSERT_TRUE(testsupport::makeZipFixture(archive, R"([{"name": "a.txt", "text": "a"}])"));
  // Opening a pipe for reading would wait for a writer that never comes.
  ASSERT_EQ(::mkfifo((home + "/pipe.zip").c_str(), 0644), 0);
  // Must come back false rather than block.
  EXPECT_FALSE(ZipArchive::unzipFileAtPath(home + "/pipe.zip", destination));
  EXPECT_FALSE(ZipArchive::unzipFileAtPath(home + "/text.zip", destination));
  EXPECT_FALSE(ZipArchive::unzipFileAtPath(home + "/missing.zip", destination));
  // The missing destination folder is not created, as the checks below show.
  EXPECT_FALSE(ZipArchive::unzipFileAtPath(archive, home + "/missing-folder"));
  EXPECT_TRUE(describeTree(destination).empty());
  EXPECT_FALSE(std::filesystem::exists(home + "/missing-folder"));
}


// Sizes and offsets saturated in the 32-bit fields and given in the ZIP64 field, as archives
// with entries past 4 GiB have them, and the ZIP64 end records.
TEST_F(ZipArchiveTest, ReadsZip64SizesAndOffsets) {
  // The object form with "zip64" writes the ZIP64 records; 384 is mode 0600, and empty.txt, having
  // no text, comes out as an empty file.
  ASSERT_TRUE(extract(R"({"zip64": true, "entries": [
      {"name": "docs/", "folder": true},
      {"name": "docs/long.txt", "repeat": ["a", 10000], "mode": 384},
      {"name": "stored.txt", "text": "stored", "stored": true},
      {"name": "empty.txt"}
  ]})"));
  EXPECT_EQ(describeTree(destination), (Tree{
                                           {"docs", "folder 0755"},
                                           {"docs/long.txt", "file 0600 " + std::string(10000, 'a')},
                                           {"stored.txt", "file 0644 stored"},
                                           {"empty.txt", "file 0644 "},
                                       }));
}

TEST_F(ZipArchiveTest, EmptyArchiveExtractsNothing) {
  // An archive with no entries counts as a success.
  ASSERT_TRUE(extract("[]"));
  EXPECT_TRUE(describeTree(destination).empty());
}

TEST_F(ZipArchiveTest, RefusesUnsupportedCompressionByName) {
  // Method 12 is not supported: the entry is not written, and the log names both the entry and the
  // reason.
  EXPECT_FALSE(extract(R"([{"name": "packed.txt", "text": "bzip2 said", "method": 12}])"));
  EXPECT_TRUE(describeTree(destination).empty());
  const auto messages = loggedMessages();
  EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const std::string& message) {
    return message.find("\"packed.txt\"") != std::string::npos &&
           message.find("unsupported compression") != std::string::npos;
  }));
}

// Many directory entries sharing one local header: a few kilobytes that would make an entry
// each. Refused whole, at once, before anything is made; inside an archive, that inner
// archive stays a file and the rest is extracted.
TEST_F(ZipArchiveTest, RefusesEntriesThatOverlap) {
  const std::string nested = home + "/nested.zip";
  // 10000 central-directory entries all point at one local header.
  ASSERT_TRUE(testsupport::makeZipFixture(archive, R"({"shared_header": 10000, "entries": [{"name": "file000000"}]})"));
  ASSERT_TRUE(testsupport::makeZipFixture(nested, R"([
      {"name": "before.txt", "text": "before"},
      {"name": "fan.zip", "zip": {"shared_header": 10000, "entries": [{"name": "file000000"}]}},
      {"name": "after.txt", "text": "after"}
  ])"));

  // Refused whole, before any entry is read: nothing of the fan-out is made.
  EXPECT_FALSE(ZipArchive::unzipFileAtPath(archive, destination));
  EXPECT_TRUE(describeTree(destination).empty());
  // The outer archive reports failure, yet before.txt, after.txt and fan.zip kept as a file make
  // three entries.
  EXPECT_FALSE(ZipArchive::unzipFileAtPath(nested, destination));
  const Tree tree = describeTree(destination);
  EXPECT_EQ(tree.size(), 3u);
  EXPECT_EQ(tree.at("after.txt"), "file 0644 after");
  EXPECT_TRUE(tree.contains("fan.zip"));
}

// An inner archive that fails (damaged, or past the bound on entries that all levels share)
// is kept as a file; the outer entries after it are still extracted, and the answer says the
// whole is not complete.
TEST_F(ZipArchiveTest, InnerArchiveThatFailsStaysAFileAndTheRestIsExtracted) {
  // The JSON list of 30 files, f0.txt to f29.txt, with a comma before each but the first.
  const std::string thirtyFiles = [] {
    std::string entries = "[";
    for (int index = 0; index < 30; ++index) {
      entries += (index ? ", " : "") + std::string(R"({"name": "f)") + std::to_string(index) + R"(.txt"})";
    }
    return entries + "]";
  }();
  // The bound of 50 entries counts entries across all levels together.
  EXPECT_FALSE(extract(R"([
      {"name": "one/one.zip", "zip": )" + thirtyFiles + R"(},
      {"name": "two/two.zip", "zip": )" + thirtyFiles + R"(},
      {"name": "bad.zip", "zip": [{"name": "lie.txt", "repeat": ["A", 5000], "declared_size": 100}]},
      {"name": "later/last.txt", "text": "last"}
  ])",
                       {.maximumEntries = 50}));
  const Tree tree = describeTree(destination);
  EXPECT_TRUE(tree.contains("one/f29.txt")) << "4 + 30 entries fit the bound";
  EXPECT_FALSE(tree.contains("one/one.zip"));
  // 4 outer entries plus 30 give 34, and another 30 would give 64.
  EXPECT_TRUE(tree.contains("two/two.zip")) << "30 more would pass it";
  EXPECT_FALSE(tree.contains("two/f0.txt"));
  // The damaged inner archive stays a file.
  EXPECT_TRUE(tree.contains("bad.zip"));
  // Entries after the failed inner archives still come out, though the call returns false.
  EXPECT_EQ(tree.at("later/last.txt"), "file 0644 last");
  EXPECT_LT(tree.size(), 50u);
}

}  // namespace
}  // namespace platform::kits
