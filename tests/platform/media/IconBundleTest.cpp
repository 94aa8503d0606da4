/*
 * Tests the icon helpers. iconFileName is expected to turn a MIME type into a single file name
 * with dashes for slashes and a ".png" ending, refusing empty input, over-long input or input
 * holding a NUL. bundleIconNamed is expected to find 64 × 64 icons with or without the extension,
 * but nothing outside the bundle.
 */
#include "platform/media/IconBundle.h"

#include <gtest/gtest.h>

#include <string>

namespace platform::icons {
namespace {

TEST(IconBundleTest, IconFileNameIsOnePathComponentNamedAfterTheMIMEType) {
  // 251 characters plus ".png" makes 255. One more "a" must be refused.
  const std::string longest(251, 'a');  // with ".png", the longest file name
  const struct {
    std::string mimeType;
    std::optional<std::string> expected;
  } rows[] = {
      {"image/png", "image-png.png"},
      {"video/x-generic", "video-x-generic.png"},
      {"application/vnd.rar", "application-vnd.rar.png"},
      {"../../secret", "..-..-secret.png"},
      {"text", "text.png"},
      {longest, longest + ".png"},
      {longest + "a", std::nullopt},
      {"", std::nullopt},
      {std::string("image/png\0.txt", 14), std::nullopt},
  };
  for (const auto& row : rows) EXPECT_EQ(iconFileName(row.mimeType), row.expected) << row.mimeType;
}

TEST(IconBundleTest, BundleIconNamedFindsOnlyTheBundlesOwnIcons) {
  for (const char* name : {"generic.png", "folder.png", "video-x-generic.png", "generic"}) {
    const std::shared_ptr<Image> icon = bundleIconNamed(name);
    ASSERT_NE(icon, nullptr) << name;
    EXPECT_EQ(icon->size(), (Size{64, 64})) << name;
  }
  // The tab images sit just outside the bundle.
  for (const char* name : {"missing.png", "../Browser.png", "..", ".", ""}) {
    EXPECT_EQ(bundleIconNamed(name), nullptr) << name;
  }
}

}  // namespace
}  // namespace platform::icons
