/*
 * Tests the process-wide UserDefaults object against its plist file in the preferences folder. It
 * covers changes that stay in memory until synchronize, typed getters, when a synchronize rewrites
 * the file, changes kept after a failed write, loading an existing file on first use, recovery
 * from a damaged file in a fresh child process, refusal of values the file cannot hold, and
 * concurrent use. Helpers locate the file from the bundle identifier and read it straight from
 * disk. An inode probe tells a rewrite apart from no write.
 */
#include "platform/storage/UserDefaults.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "platform/base/Path.h"
#include "platform/storage/AppHome.h"
#include "platform/storage/AtomicFile.h"
#include "platform/storage/Bundle.h"
#include "platform/storage/PropertyList.h"
#include "tests/support/ChildProcess.h"

namespace platform {
namespace {

// The file the defaults will use, known before they are first made.
std::string defaultsFile() {
  return path::appendingPathComponent(apphome::preferencesDirectory(),
                                      Bundle::mainBundle().bundleIdentifier() + ".plist");
}

// If stat fails, the test is marked failed and st_ino of the zeroed struct is returned.
ino_t inodeOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return status.st_ino;
}

// Reads the file from disk, bypassing the values held in memory.
std::optional<Value> fileContents() { return propertylist::readFile(defaultsFile()); }

TEST(UserDefaultsTest, SynchronizeWritesTheValuesToThePreferencesFile) {
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  EXPECT_EQ(defaults.filePath(), apphome::homeDirectory() +
                                     "/Library/Preferences/com.kavlinapps.vexmo.plist");

  defaults.setObject("name", "first");
  defaults.setObject("count", 3);
  defaults.setObject("nested", Dictionary{{"list", Array{1, "two"}}});
  defaults.setObject("gone", true);
  defaults.removeObjectForKey("gone");
  defaults.setObject("count", Value());  // null removes
  // setObject and removeObjectForKey change only memory, so the file must not exist yet.
  EXPECT_FALSE(std::filesystem::exists(defaults.filePath())) << "written before synchronize";

  ASSERT_TRUE(defaults.synchronize());
  // Only name and nested remain. The key gone was removed, and count was cleared by the null
  // value.
  EXPECT_EQ(fileContents(), Value(Dictionary{{"name", "first"},
                                             {"nested", Dictionary{{"list", Array{1, "two"}}}}}));
}

// boolForKey, integerForKey and doubleForKey convert numbers: 2.7 reads as true, 2 and 2.7. They
// give false, 0 and 0 for text such as "12" and for absent keys. stringForKey returns only real
// strings.
TEST(UserDefaultsTest, TypedGettersConvertNumbersOnly) {
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  defaults.setObject("real", 2.7);
  defaults.setObject("false", false);
  defaults.setObject("text", "12");
  const struct {
    const char* key;
    bool boolean;
    std::int64_t integer;
    double real;
    std::optional<std::string> string;
  } cases[] = {
      {"real", true, 2, 2.7, std::nullopt},
      {"false", false, 0, 0, std::nullopt},
      {"text", false, 0, 0, "12"},
      {"absent", false, 0, 0, std::nullopt},
  };
  for (const auto& [key, boolean, integer, real, string] : cases) {
    SCOPED_TRACE(key);
    EXPECT_EQ(defaults.boolForKey(key), boolean);
    EXPECT_EQ(defaults.integerForKey(key), integer);
    EXPECT_EQ(defaults.doubleForKey(key), real);
    EXPECT_EQ(defaults.stringForKey(key), string);
  }
}

TEST(UserDefaultsTest, OnlyASetSinceTheLastWriteRewritesTheFile) {
  // The inode shows whether synchronize wrote a new file. It is unchanged after a synchronize with
  // no set in between. It is new after any set, even one storing the value already there.
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  defaults.setObject("flag", true);
  ASSERT_TRUE(defaults.synchronize());
  const ino_t written = inodeOf(defaults.filePath());

  ASSERT_TRUE(defaults.synchronize());
  EXPECT_EQ(inodeOf(defaults.filePath()), written) << "rewritten with nothing set";

  defaults.setObject("flag", true);
  ASSERT_TRUE(defaults.synchronize());
  EXPECT_NE(inodeOf(defaults.filePath()), written) << "a set of the same value was dropped";
}

TEST(UserDefaultsTest, FailedSynchronizeKeepsTheChangesPending) {
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  // A folder where the file goes makes the rename fail, whoever runs the test.
  std::filesystem::create_directory(defaults.filePath());
  defaults.setObject("kept", "yes");
  // The rename fails, and the change must stay pending for the next synchronize.
  EXPECT_FALSE(defaults.synchronize());

  // With the folder gone, the same pending change is written without being set again.
  std::filesystem::remove(defaults.filePath());
  ASSERT_TRUE(defaults.synchronize());
  EXPECT_EQ(fileContents(), Value(Dictionary{{"kept", "yes"}}));
}

TEST(UserDefaultsTest, LoadsTheExistingFileWhenFirstUsed) {
  // Written before the defaults are first used, so the load reads it.
  ASSERT_TRUE(propertylist::writeFile(Dictionary{{"stored", 7}}, defaultsFile()));

  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  EXPECT_EQ(defaults.integerForKey("stored"), 7);

  defaults.setObject("added", "later");
  ASSERT_TRUE(defaults.synchronize());
  // The loaded entry is written back together with the new one.
  EXPECT_EQ(fileContents(), Value(Dictionary{{"stored", 7}, {"added", "later"}}));
}

// What a new process finds in the defaults, and how many lines it logged about the file.
VEXMO_CHILD_STEP(LoadDefaults) {
  // A fixed virtual clock gives the damaged copy a predictable timestamp in its name.
  clock::useVirtualTime(Date{1488722829});  // 2017-03-05T14:07:09Z
  const UserDefaults& defaults = UserDefaults::standardUserDefaults();
  const std::vector<std::string> messages = loggedMessages();
  // Counts the log lines that name the defaults file. Each damaged case expects exactly one.
  const auto naming = std::count_if(messages.begin(), messages.end(), [&](const std::string& message) {
    return message.find(defaults.filePath()) != std::string::npos;
  });
  // Prints a and b, or "-" when absent, on one line that the parent compares whole.
  std::printf("a=%s b=%s lines=%td\n", defaults.objectForKey("a").value_or("-").description().c_str(),
              defaults.objectForKey("b").value_or("-").description().c_str(), naming);
  return 0;
}

// For each damaged file, a child process loads the defaults. It keeps the readable entries and
// logs one line naming the file. The file is rewritten with only those entries, and the original
// bytes are kept under a damaged- name stamped with the virtual time.
TEST(UserDefaultsTest, DamagedFileKeepsItsReadableEntriesAndACopyBesideIt) {
  const std::string start = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
  const struct {
    const char* name;
    std::string contents;
    const char* loaded;
    Dictionary written;
  } cases[] = {
      {"truncated", start + "<dict><key>a</key><integer>1</integer><key>b</key><string>wh",
       "a=1 b=\"-\" lines=1\n", {{"a", 1}}},
      {"one malformed entry",
       start + "<dict><key>a</key><integer>x</integer><key>b</key><true/></dict></plist>",
       "a=\"-\" b=true lines=1\n", {{"b", true}}},
      {"an array at the root", start + "<array><integer>1</integer></array></plist>",
       "a=\"-\" b=\"-\" lines=1\n", {}},
      {"binary junk", std::string("\x89PNG\r\n\x1A\n\0\0\xFF\xFE", 12), "a=\"-\" b=\"-\" lines=1\n", {}},
  };
  const std::string kept = path::appendingPathComponent(
      apphome::preferencesDirectory(), "com.kavlinapps.vexmo.damaged-20170305T140709Z.plist");
  for (const auto& [name, contents, loaded, written] : cases) {
    SCOPED_TRACE(name);
    // Binary mode and trunc write the junk case's NUL bytes exactly and leave none of the old
    // contents.
    std::ofstream(defaultsFile(), std::ios::binary | std::ios::trunc) << contents;

    EXPECT_EQ(testsupport::runChildStep("LoadDefaults").output, loaded);

    EXPECT_EQ(fileContents(), Value(written)) << "the entries read were not written back";
    std::string keptContents;
    files::FileFailure failure;
    EXPECT_TRUE(files::readWholeFile(kept, keptContents, failure)) << failure.description;
    EXPECT_EQ(keptContents, contents);
    // Removed so the next case starts without a kept copy.
    std::filesystem::remove(kept);
  }
}

TEST(UserDefaultsTest, AValueTheFileCannotHoldIsRefusedAndLaterSetsAreWritten) {
  // setObject returns false for a value the file could not hold, such as a null inside an array or
  // a date of 1e20 seconds, and leaves the key as it was. Control characters and non-UTF-8 bytes
  // are accepted because the writer can encode them.
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  ASSERT_TRUE(defaults.setObject("kept", "before"));

  EXPECT_FALSE(defaults.setObject("kept", Array{"x", Value()}));
  EXPECT_FALSE(defaults.setObject("when", Date{1e20}));
  EXPECT_TRUE(defaults.setObject("later", "\x01 and \xFF"));

  EXPECT_EQ(defaults.objectForKey("kept"), Value("before"));
  EXPECT_EQ(defaults.objectForKey("when"), std::nullopt);
  ASSERT_TRUE(defaults.synchronize());
  EXPECT_EQ(fileContents(), Value(Dictionary{{"kept", "before"}, {"later", "\x01 and \xFF"}}));
}

TEST(UserDefaultsTest, ConcurrentSetsReadsAndSynchronizesKeepEveryValue) {
  // Four threads each set their own key 200 times, read a neighbour's key each round, and
  // synchronize every 50 rounds. A read must see 0 for an absent key or a value up to 200, and the
  // final file must hold 200 for every key.
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  constexpr int threadCount = 4;
  constexpr int rounds = 200;
  std::vector<std::thread> threads;
  for (int thread = 0; thread < threadCount; ++thread) {
    threads.emplace_back([&defaults, thread] {
      const std::string own = "thread" + std::to_string(thread);
      const std::string other = "thread" + std::to_string((thread + 1) % threadCount);
      for (int round = 1; round <= rounds; ++round) {
        defaults.setObject(own, round);
        const std::int64_t seen = defaults.integerForKey(other);
        EXPECT_TRUE(seen >= 0 && seen <= rounds) << seen;
        if (round % 50 == 0) {
          EXPECT_TRUE(defaults.synchronize());
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  ASSERT_TRUE(defaults.synchronize());
  const std::optional<Value> contents = fileContents();
  ASSERT_TRUE(contents && contents->asDictionary());
  for (int thread = 0; thread < threadCount; ++thread) {
    EXPECT_EQ(contents->asDictionary()->at("thread" + std::to_string(thread)), Value(rounds));
  }
}

}  // namespace
}  // namespace platform
