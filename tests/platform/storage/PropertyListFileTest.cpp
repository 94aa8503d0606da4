/*
 * Tests the file side of propertylist: writeFile, readFile, readDictionaryFile's check that the
 * root is a dictionary, and the error code each kind of failure sets. The fixture makes a folder
 * named lists in the app's temporary directory and a path for list.plist inside it. It offers two
 * probes. The set of names in the folder shows whether a temporary file was left behind. A file's
 * inode number tells a file replaced by a rename apart from one rewritten in place.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "platform/base/Path.h"
#include "platform/storage/AppHome.h"
#include "platform/storage/PropertyList.h"

namespace platform {
namespace {

using propertylist::ErrorCode;

// A fresh folder in the test's app home, and what is in it.
class PropertyListFileTest : public testing::Test {
 protected:
  PropertyListFileTest()
      : folder_(path::appendingPathComponent(apphome::temporaryDirectory(), "lists")),
        file_(path::appendingPathComponent(folder_, "list.plist")) {
    std::filesystem::create_directory(folder_);
  }

  [[nodiscard]] std::set<std::string> folderContents() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  // If stat fails, the test is marked failed and the zeroed struct's st_ino is returned.
  [[nodiscard]] ino_t inodeOf(const std::string& path) const {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_ino;
  }

  const std::string folder_;
  const std::string file_;
};

TEST_F(PropertyListFileTest, DictionaryFileRefusesAnotherRoot) {
  ASSERT_TRUE(propertylist::writeFile(Dictionary{{"name", "x"}}, file_));
  EXPECT_EQ(propertylist::readDictionaryFile(file_), (Dictionary{{"name", "x"}}));

  // Writing an array over the same path leaves a well-formed file whose root is not a dictionary.
  // The read therefore fails with InvalidValue rather than a parse error.
  ASSERT_TRUE(propertylist::writeFile(Array{"x"}, file_));
  Error error;
  EXPECT_EQ(propertylist::readDictionaryFile(file_, &error), std::nullopt);
  EXPECT_EQ(error.code, static_cast<std::int64_t>(ErrorCode::InvalidValue));
}

TEST_F(PropertyListFileTest, WriteReplacesTheFileAndLeavesNoTemporaryFile) {
  ASSERT_TRUE(propertylist::writeFile(Dictionary{{"version", 1}}, file_));
  const ino_t firstInode = inodeOf(file_);

  Error error;
  ASSERT_TRUE(propertylist::writeFile(Dictionary{{"version", 2}}, file_, &error))
      << error.localizedDescription();

  // A new inode shows the data went into a separate file that was then renamed over the old one.
  EXPECT_NE(inodeOf(file_), firstInode) << "rewritten in place, not renamed over";
  EXPECT_EQ(propertylist::readFile(file_), Value(Dictionary{{"version", 2}}));
  // Only list.plist remains, so a successful write leaves no temporary file.
  EXPECT_EQ(folderContents(), std::set<std::string>{"list.plist"});
}

TEST_F(PropertyListFileTest, FailedWriteLeavesTheFolderAsItWas) {
  // Renaming a file over a folder fails, whoever runs the test.
  std::filesystem::create_directory(file_);
  // The name list.plist is now taken by the folder made above.
  Error error;
  EXPECT_FALSE(propertylist::writeFile(Dictionary{{"version", 1}}, file_, &error));
  EXPECT_EQ(error.code, static_cast<std::int64_t>(ErrorCode::FileWriteFailed));
  EXPECT_NE(error.localizedDescription().find(file_), std::string::npos)
      << error.localizedDescription();
  // The folder's only entry is still the list.plist folder, so the failed write left no temporary
  // file.
  EXPECT_EQ(folderContents(), std::set<std::string>{"list.plist"});
  EXPECT_TRUE(std::filesystem::is_directory(file_));

  const std::string other = path::appendingPathComponent(folder_, "other.plist");
  // An array holding a null Value cannot be serialized. The write fails before any file is made,
  // and other.plist never appears.
  EXPECT_FALSE(propertylist::writeFile(Array{Value()}, other, &error));
  EXPECT_EQ(error.code, static_cast<std::int64_t>(ErrorCode::NotSerializable));
  EXPECT_EQ(folderContents(), std::set<std::string>{"list.plist"});
}

TEST_F(PropertyListFileTest, ReadTellsAMissingFileFromAMalformedOne) {
  Error error;
  EXPECT_FALSE(propertylist::readFile(file_, &error));
  EXPECT_EQ(error.code, static_cast<std::int64_t>(ErrorCode::FileNotFound));

  std::ofstream(file_) << "<plist version=\"1.0\"><dict>";
  EXPECT_FALSE(propertylist::readFile(file_, &error));
  EXPECT_EQ(error.code, static_cast<std::int64_t>(ErrorCode::MalformedDocument));

  // The folder exists but cannot be read as a file, which is the third kind of failure.
  EXPECT_FALSE(propertylist::readFile(folder_, &error));
  EXPECT_EQ(error.code, static_cast<std::int64_t>(ErrorCode::FileReadFailed));
}

}  // namespace
}  // namespace platform
