/*
 * Checks that each password item is stored as its own file under the app home's Library/Keychain
 * folder. The file holds a salted hash, never the password text. The tests cover matching,
 * replacement, deletion, damaged files and service or account names that try to lead outside that
 * folder. keychainFiles reads the folder back through describeTree, so the assertions see names,
 * modes and raw file contents.
 */
#include "platform/storage/Keychain.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "platform/base/Path.h"
#include "platform/storage/AppHome.h"
#include "tests/support/fixtures/FileTree.h"

namespace platform::keychain {
namespace {

const GenericPassword passcodeItem{"KLPasscodeService", "KLPasscodeAccount"};

std::string keychainFolder() { return path::appendingPathComponent(apphome::libraryDirectory(), "Keychain"); }

// The keychain folder's files, by name, as "file <mode> <contents>".
std::map<std::string, std::string> keychainFiles() {
  std::map<std::string, std::string> files = testsupport::describeTree(keychainFolder());
  // Only descriptions that start with "file " are kept, which drops folders and links. rfind with
  // position 0 is a starts-with test.
  std::erase_if(files, [](const auto& entry) { return entry.second.rfind("file ", 0) != 0; });
  return files;
}

TEST(KeychainTest, StoresOnlyASaltedHashInAPrivateFile) {
  // A folder left looser by someone else is narrowed before anything goes in.
  ASSERT_EQ(::mkdir(keychainFolder().c_str(), 0755), 0);
  ASSERT_TRUE(setPassword(passcodeItem, "7356"));
  EXPECT_TRUE(hasPassword(passcodeItem));

  const auto home = testsupport::describeTree(apphome::homeDirectory());
  EXPECT_EQ(home.at("Library/Keychain"), "folder 0700");
  auto files = keychainFiles();
  ASSERT_EQ(files.size(), 1U);
  const std::string first = files.begin()->second;
  // The file must be mode 0600 and must not contain the password text anywhere.
  EXPECT_EQ(first.rfind("file 0600 ", 0), 0U) << first;
  EXPECT_EQ(first.find("7356"), std::string::npos) << first;

  // Salted: the same password stored again is stored differently, in the same file.
  ASSERT_TRUE(setPassword(passcodeItem, "7356"));
  files = keychainFiles();
  ASSERT_EQ(files.size(), 1U);
  // The second store is salted afresh, so the same password gives different contents, yet it stays
  // in the one file.
  EXPECT_NE(files.begin()->second, first);
}

TEST(KeychainTest, OnlyTheStoredPasswordMatches) {
  EXPECT_FALSE(passwordMatches(passcodeItem, "7356")) << "nothing stored yet";
  ASSERT_TRUE(setPassword(passcodeItem, "7356"));
  // The candidates are one digit off, empty, a prefix and an extension, so only a whole, exact
  // match passes.
  for (const char* candidate : {"7357", "", "735", "73560"}) {
    EXPECT_FALSE(passwordMatches(passcodeItem, candidate)) << candidate;
  }
  EXPECT_TRUE(passwordMatches(passcodeItem, "7356"));

  ASSERT_TRUE(setPassword(passcodeItem, "0000"));
  EXPECT_FALSE(passwordMatches(passcodeItem, "7356")) << "the new password replaces the old";
  EXPECT_TRUE(passwordMatches(passcodeItem, "0000"));
}

TEST(KeychainTest, DeleteRemovesOnlyThatItem) {
  const GenericPassword other{"KLPasscodeService", "OtherAccount"};
  ASSERT_TRUE(setPassword(passcodeItem, "7356"));
  ASSERT_TRUE(setPassword(other, "7356"));
  EXPECT_TRUE(deletePassword(passcodeItem));
  EXPECT_FALSE(hasPassword(passcodeItem));
  EXPECT_FALSE(passwordMatches(passcodeItem, "7356"));
  EXPECT_TRUE(hasPassword(other));
  // Only the other item's file is left.
  EXPECT_EQ(keychainFiles().size(), 1U);
  // Deleting an item that is already gone still succeeds.
  EXPECT_TRUE(deletePassword(passcodeItem)) << "deleting what is gone";
}

TEST(KeychainTest, DamagedItemStaysStoredAndMatchesNothing) {
  ASSERT_TRUE(setPassword(passcodeItem, "7356"));
  const std::string file = path::appendingPathComponent(keychainFolder(), keychainFiles().begin()->first);
  const std::string hash = testsupport::readTextFile(file);
  // Each damaged content still counts as stored but matches nothing. hash.substr(0, 20) assumes
  // the stored hash is longer than 20 bytes.
  const struct {
    const char* name;
    std::string contents;
  } rows[] = {
      {"empty", ""},
      {"not a hash", "7356"},
      {"cut short", hash.substr(0, hash.size() / 2)},
      {"bytes after the hash", hash + "garbage"},
      {"a NUL inside", hash.substr(0, 20) + std::string(1, '\0') + hash.substr(20)},
  };
  for (const auto& row : rows) {
    testsupport::writeTextFile(file, row.contents);
    EXPECT_TRUE(hasPassword(passcodeItem)) << row.name;
    EXPECT_FALSE(passwordMatches(passcodeItem, "7356")) << row.name;
  }
}

TEST(KeychainTest, NamesNeverLeaveTheKeychainFolder) {
  // The items include parent and absolute paths, dots, empty names, and a 1000-character service.
  // The pairs "a"/"bc" and "ab"/"c" would give the same text if service and account were simply
  // joined. Each item must still get its own file.
  const std::vector<GenericPassword> items = {
      {"../../../escaped", "account"},
      {"service", "../../escaped"},
      {"/tmp/escaped", "/etc/passwd"},
      {"..", "."},
      {"", ""},
      {"a", "bc"},
      {"ab", "c"},
      {std::string(1000, 'x'), "a/b"},
  };
  for (const auto& item : items) {
    ASSERT_TRUE(setPassword(item, "7356")) << item.service << " / " << item.account;
  }
  for (const auto& item : items) {
    EXPECT_TRUE(hasPassword(item)) << item.service << " / " << item.account;
  }
  // Every item has a file of its own, and nothing else was made anywhere in the home.
  EXPECT_EQ(keychainFiles().size(), items.size());
  const auto home = testsupport::describeTree(apphome::homeDirectory());
  // Every regular file anywhere in the home must lie under Library/Keychain/.
  for (const auto& [path, description] : home) {
    if (description.rfind("file ", 0) == 0) {
      EXPECT_EQ(path.rfind("Library/Keychain/", 0), 0U) << path;
    }
  }
}

}  // namespace
}  // namespace platform::keychain
