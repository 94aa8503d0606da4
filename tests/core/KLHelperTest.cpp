#include "core/KLHelper.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <ctime>
#include <filesystem>
#include <fstream>

#include "platform/storage/AppHome.h"

namespace {

namespace fs = std::filesystem;

TEST(KLHelperTest, FixedFoldersAreMadeAgainAfterTheyWereRemoved) {
  const fs::path documents = platform::apphome::documentsDirectory();
  for (const auto& folder : {KLHelper::downloadsDirectory(), KLHelper::artworkDirectory()}) {
    SCOPED_TRACE(folder);
    EXPECT_EQ(fs::path(folder).parent_path(), documents);
    fs::remove_all(folder);
  }
  EXPECT_EQ(KLHelper::downloadsDirectory(), (documents / "Downloads").string());
  EXPECT_EQ(KLHelper::artworkDirectory(), (documents / "Artworks").string());
  EXPECT_TRUE(fs::is_directory(documents / "Downloads"));
  EXPECT_TRUE(fs::is_directory(documents / "Artworks"));
}

TEST(KLHelperTest, IsDirectoryOnlyForAnExistingFolder) {
  const fs::path downloads = KLHelper::downloadsDirectory();
  std::ofstream(downloads / "notes.txt") << "text";
  fs::create_directory_symlink(downloads, downloads / "link to folder");

  EXPECT_TRUE(KLHelper::isDirectory(downloads));
  EXPECT_TRUE(KLHelper::isDirectory(downloads / "link to folder"));
  EXPECT_FALSE(KLHelper::isDirectory(downloads / "notes.txt"));
  EXPECT_FALSE(KLHelper::isDirectory(downloads / "missing"));
}

TEST(KLHelperTest, DateTextIsDayMonthYearAndTwentyFourHourTimeInTheLocalZone) {
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  tzset();
  std::tm local{};
  local.tm_year = 2017 - 1900;
  local.tm_mon = 2;
  local.tm_mday = 5;
  local.tm_hour = 14;
  local.tm_min = 7;
  local.tm_sec = 9;
  local.tm_isdst = -1;
  const auto date = platform::Date{static_cast<double>(std::mktime(&local))};

  EXPECT_EQ(KLHelper::stringForDate(date), "05/03/2017 14:07:09");
}

}  // namespace
