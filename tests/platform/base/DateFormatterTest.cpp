/*
 * Checks that DateFormatter turns a Date into text from a pattern of field letters and quoted
 * literal text, using the local time zone that TZ names at the moment of formatting. The time-zone
 * test runs under a German locale, so the digits and separators must not depend on the language.
 * Dates that no calendar can hold give empty text.
 */
#include "platform/base/DateFormatter.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <ctime>

#include "tests/platform/base/OtherLanguage.h"

namespace platform {
namespace {

constexpr double fourInTheMorning = 1488686829;  // 2017-03-05T04:07:09Z

// Sets TZ and calls tzset so the C library's local-time functions use it at once; this is for
// tests that do not themselves check whether the formatter reads TZ again.
void useTimeZone(const char* zone) {
  setenv("TZ", zone, 1);
  tzset();
}

TEST(DateFormatterTest, PatternLettersGiveTheirFieldsAndQuotedTextStaysAsItIs) {
  useTimeZone("UTC0");
  // Repeating a letter pads the field with zeros to that many digits ("ddd" gives "005"), and two
  // quotes in a row give one quote. Seconds are cut, not rounded: 0.999 past the second, and -0.5
  // before 1970, both show the earlier whole second.
  const struct {
    const char* pattern;
    double date;
    const char* expected;
  } cases[] = {
      {"dd'/'MM'/'yyyy HH':'mm':'ss", fourInTheMorning, "05/03/2017 04:07:09"},
      {"d/M/y H:m:s", fourInTheMorning, "5/3/2017 4:7:9"},
      {"yyyy-MM-dd'T'HH:mm:ss", fourInTheMorning + 0.999, "2017-03-05T04:07:09"},
      {"'o''clock' HH", fourInTheMorning, "o'clock 04"},
      {"dd''MM", fourInTheMorning, "05'03"},
      {"'dd MM yyyy'", fourInTheMorning, "dd MM yyyy"},
      {"ddd yyyyy", fourInTheMorning, "005 02017"},
      {"dd/MM/yyyy HH:mm:ss", -0.5, "31/12/1969 23:59:59"},
      {"", fourInTheMorning, ""},
  };
  for (const auto& [pattern, date, expected] : cases) {
    EXPECT_EQ(DateFormatter(pattern).stringFromDate(Date{date}), expected) << pattern;
  }
}

TEST(DateFormatterTest, UsesTheTimeZoneOfTheMomentWhateverTheLanguage) {
  ASSERT_TRUE(testsupport::switchToGerman());
  const DateFormatter formatter("dd'/'MM'/'yyyy HH':'mm':'ss");
  const struct {
    const char* zone;
    const char* fourInTheMorningUtc;
  } cases[] = {
      {"UTC0", "05/03/2017 04:07:09"},
      {"IST-5:30", "05/03/2017 09:37:09"},
      {"EST5EDT,M3.2.0,M11.1.0", "04/03/2017 23:07:09"},
      {"NZST-12NZDT,M9.5.0,M4.1.0/3", "05/03/2017 17:07:09"},
  };
  for (const auto& [zone, fourInTheMorningUtc] : cases) {
    SCOPED_TRACE(zone);
    // Set as a user would, without telling the C library: the formatter must look again.
    setenv("TZ", zone, 1);
    EXPECT_EQ(formatter.stringFromDate(Date{fourInTheMorning}), fourInTheMorningUtc);

    // Builds 14:07:09 on 5 March 2017 as local time in the current zone; tm_isdst -1 lets mktime
    // decide whether daylight saving applies, so formatting the result must give the same
    // wall-clock text back in every zone.
    std::tm local{};
    local.tm_year = 2017 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 5;
    local.tm_hour = 14;
    local.tm_min = 7;
    local.tm_sec = 9;
    local.tm_isdst = -1;
    EXPECT_EQ(formatter.stringFromDate(Date{static_cast<double>(std::mktime(&local))}),
              "05/03/2017 14:07:09");
  }
}

TEST(DateFormatterTest, ADateNoCalendarCanPlaceGivesNoText) {
  const DateFormatter formatter("dd/MM/yyyy");
  // A date far past any calendar year, and NaN, both give an empty string rather than text.
  EXPECT_EQ(formatter.stringFromDate(Date{1e300}), "");
  EXPECT_EQ(formatter.stringFromDate(Date{std::numeric_limits<double>::quiet_NaN()}), "");
}

}  // namespace
}  // namespace platform
