/*
 * Checks that the main bundle is found beside the running program, that its Info.plist is read,
 * and that pathForResource returns a path only for a file that exists in the resources folder.
 */
#include "platform/storage/Bundle.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace platform {
namespace {

TEST(BundleTest, MainBundleReadsInfoPlistNextToTheProgram) {
  const Bundle& bundle = Bundle::mainBundle();
  // On Linux /proc/self/exe is a link to the running executable, so its parent folder is where the
  // resources folder must sit.
  const auto program = std::filesystem::read_symlink("/proc/self/exe");
  EXPECT_EQ(bundle.resourcePath(), (program.parent_path() / "resources").string());
  EXPECT_EQ(bundle.bundleIdentifier(), "com.kavlinapps.vexmo");
  EXPECT_EQ(bundle.infoDictionary().at("BundleName"), Value("Vexmo"));
}

TEST(BundleTest, PathForResourceFindsOnlyExistingFiles) {
  const Bundle& bundle = Bundle::mainBundle();
  const std::string info = bundle.resourcePath() + "/Info.plist";
  // Each case gives a name, a type and a subfolder. The type may be empty when the name already
  // carries the extension. A file outside the named subfolder is not found, and an empty name
  // finds nothing.
  const struct {
    std::string_view name, type, directory;
    std::optional<std::string> expected;
  } cases[] = {
      {"Info", "plist", "", info},
      {"Info.plist", "", "", info},
      {"Info", "plist", "images", std::nullopt},
      {"Missing", "plist", "", std::nullopt},
      {"", "", "", std::nullopt},
  };
  for (const auto& [name, type, directory, expected] : cases) {
    EXPECT_EQ(bundle.pathForResource(name, type, directory), expected)
        << name << " / " << type << " / " << directory;
  }
}

}  // namespace
}  // namespace platform
