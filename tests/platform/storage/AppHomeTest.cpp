/*
 * Tests apphome's home folder. VEXMO_HOME is used when it is set and not empty, with a trailing
 * slash dropped. Otherwise an absolute XDG_DATA_HOME with "/vexmo" added is used, and failing
 * that, HOME with "/.local/share/vexmo" added. The environment is read again on every call, and
 * the folder is made if missing. Documents, Library, Library/Preferences and tmp are made below
 * the home with mode 0755, along with any intermediate folders.
 */
#include "platform/storage/AppHome.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <optional>

namespace platform {
namespace {

// nullopt unsets the variable; a value replaces whatever was there.
void setOrUnset(const char* name, const std::optional<std::string>& value) {
  if (value) {
    setenv(name, value->c_str(), 1);
  } else {
    unsetenv(name);
  }
}

bool isFolder(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Rows run one after the other in one process, so each also shows that the previous
// environment was not remembered.
TEST(AppHomeTest, HomeFollowsTheEnvironmentOnEveryCall) {
  // The starting VEXMO_HOME serves as the scratch base for every path below.
  const std::string base = getenv("VEXMO_HOME");
  // The rows, in order: a trailing slash is dropped; XDG_DATA_HOME is used once VEXMO_HOME is
  // gone; an empty VEXMO_HOME counts as unset; a relative XDG_DATA_HOME falls back to HOME; and
  // with neither set, HOME is used.
  const struct {
    std::optional<std::string> vexmoHome, dataHome, userHome;
    std::string expected;
  } cases[] = {
      {base + "/explicit/", base + "/xdg", base + "/user", base + "/explicit"},
      {std::nullopt, base + "/xdg", base + "/user", base + "/xdg/vexmo"},
      {"", base + "/xdg2", base + "/user", base + "/xdg2/vexmo"},
      {std::nullopt, "relative/xdg", base + "/user", base + "/user/.local/share/vexmo"},
      {std::nullopt, std::nullopt, base + "/user2", base + "/user2/.local/share/vexmo"},
  };
  for (const auto& [vexmoHome, dataHome, userHome, expected] : cases) {
    setOrUnset("VEXMO_HOME", vexmoHome);
    setOrUnset("XDG_DATA_HOME", dataHome);
    setOrUnset("HOME", userHome);
    EXPECT_EQ(apphome::homeDirectory(), expected);
    // The call itself must have made the folder.
    EXPECT_TRUE(isFolder(expected)) << expected;
  }
}

TEST(AppHomeTest, FoldersAreMadeBelowTheHomeWithMode0755) {
  ::umask(0);  // so that the mode seen is the mode asked for
  // Two levels below the base, and not there yet.
  const std::string home = std::string(getenv("VEXMO_HOME")) + "/fresh/home";
  setenv("VEXMO_HOME", home.c_str(), 1);

  // Every path is computed as the array is built, so all the folders exist before the loop checks
  // them.
  const struct {
    std::string path;
    std::string expected;
  } cases[] = {
      {apphome::documentsDirectory(), home + "/Documents"},
      {apphome::libraryDirectory(), home + "/Library"},
      {apphome::preferencesDirectory(), home + "/Library/Preferences"},
      {apphome::temporaryDirectory(), home + "/tmp"},
      {apphome::homeDirectory(), home},
  };
  for (const auto& [path, expected] : cases) {
    EXPECT_EQ(path, expected);
    struct stat status {};
    ASSERT_EQ(::stat(expected.c_str(), &status), 0) << expected;
    EXPECT_TRUE(S_ISDIR(status.st_mode)) << expected;
    // Compares the permission bits only, not the file type bits.
    EXPECT_EQ(status.st_mode & 07777, 0755u) << expected;
  }
  struct stat parent {};
  // home + "/.." is the "fresh" folder, made along the way to the home.
  ASSERT_EQ(::stat((home + "/..").c_str(), &parent), 0);
  EXPECT_EQ(parent.st_mode & 07777, 0755u) << "intermediate folders too";
}

}  // namespace
}  // namespace platform
