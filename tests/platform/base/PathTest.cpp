/*
 * Checks the path functions against tables of inputs and expected results: taking and removing the
 * last component or extension, standardizing, appending, splitting into components, and telling
 * whether a path is absolute. Each table row carries a function pointer and its name, filled in by
 * the PATH_FUNCTION macro, so one loop runs every row and the failure message names both the
 * function and the input.
 */
#include "platform/base/Path.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// One row for a function of a single path; functionName is used only in the failure message.
struct UnaryCase {
  std::string (*function)(std::string_view);
  const char* functionName;
  const char* path;
  const char* expected;
};

// Expands to two initializers, the function's address and its name as a string, which fill a row's
// first two fields.
#define PATH_FUNCTION(name) &path::name, #name

TEST(PathTest, SingleArgumentOperationsFollowThePlatformRules) {
  // Trailing slashes are ignored before a component or extension is taken ("scratch///" gives
  // "scratch"), and a lone root stays "/". A leading dot does not start an extension (".tiff" and
  // "/tmp/.hidden" have none), only the text after the last dot counts ("a.tar.gz" gives "gz"),
  // and a dot in a directory name such as "/tmp.d" never counts.
  const UnaryCase cases[] = {
      {PATH_FUNCTION(lastPathComponent), "/tmp/scratch.tiff", "scratch.tiff"},
      {PATH_FUNCTION(lastPathComponent), "/tmp/", "tmp"},
      {PATH_FUNCTION(lastPathComponent), "scratch///", "scratch"},
      {PATH_FUNCTION(lastPathComponent), "scratch", "scratch"},
      {PATH_FUNCTION(lastPathComponent), "/", "/"},
      {PATH_FUNCTION(lastPathComponent), "//", "/"},
      {PATH_FUNCTION(lastPathComponent), "", ""},

      {PATH_FUNCTION(pathExtension), "/tmp/scratch.tiff", "tiff"},
      {PATH_FUNCTION(pathExtension), ".scratch.tiff", "tiff"},
      {PATH_FUNCTION(pathExtension), "/tmp/", ""},
      {PATH_FUNCTION(pathExtension), "/scratch..tiff", "tiff"},
      {PATH_FUNCTION(pathExtension), "/tmp/.hidden", ""},
      {PATH_FUNCTION(pathExtension), "a.tar.gz", "gz"},
      {PATH_FUNCTION(pathExtension), "scratch.", ""},
      {PATH_FUNCTION(pathExtension), "/tmp.d/scratch", ""},
      {PATH_FUNCTION(pathExtension), "scratch.tiff/", "tiff"},
      {PATH_FUNCTION(pathExtension), "/", ""},

      {PATH_FUNCTION(deletingLastPathComponent), "/tmp/scratch.tiff", "/tmp"},
      {PATH_FUNCTION(deletingLastPathComponent), "/tmp/lock/", "/tmp"},
      {PATH_FUNCTION(deletingLastPathComponent), "/tmp/", "/"},
      {PATH_FUNCTION(deletingLastPathComponent), "/tmp", "/"},
      {PATH_FUNCTION(deletingLastPathComponent), "/", "/"},
      {PATH_FUNCTION(deletingLastPathComponent), "scratch.tiff", ""},
      {PATH_FUNCTION(deletingLastPathComponent), "a//b", "a"},

      {PATH_FUNCTION(deletingPathExtension), "/tmp/scratch.tiff", "/tmp/scratch"},
      {PATH_FUNCTION(deletingPathExtension), "/tmp/", "/tmp"},
      {PATH_FUNCTION(deletingPathExtension), "scratch.bundle/", "scratch"},
      {PATH_FUNCTION(deletingPathExtension), "scratch..tiff", "scratch."},
      {PATH_FUNCTION(deletingPathExtension), ".tiff", ".tiff"},
      {PATH_FUNCTION(deletingPathExtension), "/tmp.d/scratch", "/tmp.d/scratch"},
      {PATH_FUNCTION(deletingPathExtension), "/", "/"},

      {PATH_FUNCTION(standardized), "/a//b/", "/a/b"},
      {PATH_FUNCTION(standardized), "///", "/"},
      {PATH_FUNCTION(standardized), "a", "a"},
      // Bytes, not characters: UTF-8 passes through untouched.
      {PATH_FUNCTION(lastPathComponent), "/t\xC3\xA9l\xC3\xA9/\xE6\x96\x87.txt",
       "\xE6\x96\x87.txt"},
      {PATH_FUNCTION(pathExtension), "/tmp/caf\xC3\xA9.\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
  };
  // Runs each row through its function; the message names the function and quotes the input.
  for (const UnaryCase& testCase : cases) {
    EXPECT_EQ(testCase.function(testCase.path), testCase.expected)
        << testCase.functionName << "(\"" << testCase.path << "\")";
  }
}

// Like UnaryCase, for functions that take a path and one more string.
struct BinaryCase {
  std::string (*function)(std::string_view, std::string_view);
  const char* functionName;
  const char* path;
  const char* argument;
  const char* expected;
};

TEST(PathTest, AppendingFollowsThePlatformRules) {
  // appendingPathComponent standardizes its result, so doubled and trailing slashes go ("tmp//x/"
  // plus "y" gives "tmp/x/y") and an empty part adds nothing. appendingPathExtension drops a
  // trailing slash before adding ".tiff", and leaves "/" and "" unchanged.
  const BinaryCase cases[] = {
      {PATH_FUNCTION(appendingPathComponent), "/tmp", "scratch.tiff", "/tmp/scratch.tiff"},
      {PATH_FUNCTION(appendingPathComponent), "/tmp/", "scratch", "/tmp/scratch"},
      {PATH_FUNCTION(appendingPathComponent), "/", "scratch", "/scratch"},
      {PATH_FUNCTION(appendingPathComponent), "", "scratch.tiff", "scratch.tiff"},
      {PATH_FUNCTION(appendingPathComponent), "/tmp/", "/a//b/", "/tmp/a/b"},
      {PATH_FUNCTION(appendingPathComponent), "/tmp", "", "/tmp"},
      {PATH_FUNCTION(appendingPathComponent), "tmp//x/", "y", "tmp/x/y"},

      {PATH_FUNCTION(appendingPathExtension), "/tmp/scratch.old", "tiff", "/tmp/scratch.old.tiff"},
      {PATH_FUNCTION(appendingPathExtension), "/tmp/scratch.", "tiff", "/tmp/scratch..tiff"},
      {PATH_FUNCTION(appendingPathExtension), "/tmp/", "tiff", "/tmp.tiff"},
      {PATH_FUNCTION(appendingPathExtension), "scratch", "tiff", "scratch.tiff"},
      {PATH_FUNCTION(appendingPathExtension), "/", "tiff", "/"},
      {PATH_FUNCTION(appendingPathExtension), "", "tiff", ""},
  };
  for (const BinaryCase& testCase : cases) {
    EXPECT_EQ(testCase.function(testCase.path, testCase.argument), testCase.expected)
        << testCase.functionName << "(\"" << testCase.path << "\", \"" << testCase.argument
        << "\")";
  }
}

TEST(PathTest, ComponentsStartWithTheRootAndDropEmptyOnes) {
  struct Case {
    const char* path;
    std::vector<std::string> expected;
  };
  // The root comes first as its own "/" component, repeated slashes collapse, and a trailing slash
  // adds no empty component; an empty path has no components.
  const Case cases[] = {
      {"/tmp/scratch", {"/", "tmp", "scratch"}},
      {"tmp/scratch/", {"tmp", "scratch"}},
      {"//tmp///scratch", {"/", "tmp", "scratch"}},
      {"/", {"/"}},
      {"scratch", {"scratch"}},
      {"", {}},
  };
  for (const Case& testCase : cases) {
    EXPECT_EQ(path::pathComponents(testCase.path), testCase.expected) << testCase.path;
  }
}

// Only a leading slash makes a path absolute; the empty path is relative.
TEST(PathTest, OnlyPathsFromTheRootAreAbsolute) {
  EXPECT_TRUE(path::isAbsolutePath("/tmp"));
  EXPECT_TRUE(path::isAbsolutePath("/"));
  EXPECT_FALSE(path::isAbsolutePath("tmp/"));
  EXPECT_FALSE(path::isAbsolutePath(""));
}

}  // namespace
}  // namespace platform
