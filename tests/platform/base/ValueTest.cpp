/*
 * Checks how a Value converts between booleans, integers and reals, and how non-numeric kinds
 * refuse those conversions. It also checks that equality looks into nested arrays and
 * dictionaries, how free text is read as a number, and how description() prints each kind. The
 * table-driven tests run every row under SCOPED_TRACE, so a failure names its row.
 */
#include "platform/base/Value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/platform/base/OtherLanguage.h"

namespace platform {
namespace {

// Each row gives the boolean, integer and real that a numeric Value must yield. Reals truncate
// toward zero, so 2.7 gives 2 and -2.7 gives -2. Any nonzero number is true, so 0.4 is true even
// though its integer is 0. Reals outside the int64 range clamp to its bounds: 1e300 gives kMax and
// -1e300 gives kMin.
TEST(ValueTest, NumbersConvertIntoOneAnother) {
  struct Case {
    const char* name;
    Value value;
    bool boolean;
    std::int64_t integer;
    double real;
  };
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  // The last row checks that 2^62, which a double holds exactly, passes through every conversion
  // without rounding.
  const Case cases[] = {
      {"true", true, true, 1, 1.0},
      {"false", false, false, 0, 0.0},
      {"integer", 2, true, 2, 2.0},
      {"negative integer", -7, true, -7, -7.0},
      {"zero", 0, false, 0, 0.0},
      {"real", 2.7, true, 2, 2.7},
      {"negative real", -2.7, true, -2, -2.7},
      {"small real", 0.4, true, 0, 0.4},
      {"real zero", 0.0, false, 0, 0.0},
      {"huge real", 1e300, true, kMax, 1e300},
      {"huge negative real", -1e300, true, kMin, -1e300},
      {"2^62 exactly", std::int64_t{1} << 62, true, std::int64_t{1} << 62, 4611686018427387904.0},
  };
  for (const Case& testCase : cases) {
    // Without this trace the loop's assertions would look alike for every row.
    SCOPED_TRACE(testCase.name);
    EXPECT_TRUE(testCase.value.isNumber());
    EXPECT_EQ(testCase.value.asBoolean(), testCase.boolean);
    EXPECT_EQ(testCase.value.asInteger(), testCase.integer);
    EXPECT_EQ(testCase.value.asReal(), testCase.real);
  }
}

// NaN has no integer value, so asInteger gives 0. NaN still compares unequal to zero, so as a
// boolean it counts as true.
TEST(ValueTest, NotANumberConvertsToZeroButStaysTrue) {
  const Value value(std::nan(""));
  EXPECT_EQ(value.asInteger(), 0);
  EXPECT_EQ(value.asBoolean(), true);
}

// Null, string, date, data, array and dictionary all answer std::nullopt to every numeric
// conversion, even the string "1", which reads as a number as text. Each typed accessor returns
// null for the wrong kind.
TEST(ValueTest, OtherTypesGiveNoNumberAndOnlyTheirOwnObject) {
  const Value values[] = {Value(), Value("1"), Value(Date{1}), Value(Data{1}), Value(Array{1}),
                          Value(Dictionary{{"1", 1}})};
  for (const Value& value : values) {
    SCOPED_TRACE(value.description());
    EXPECT_FALSE(value.isNumber());
    EXPECT_EQ(value.asBoolean(), std::nullopt);
    EXPECT_EQ(value.asInteger(), std::nullopt);
    EXPECT_EQ(value.asReal(), std::nullopt);
  }
  // The indexes follow the order of values above: 0 is null, 1 is the string and 2 is the date.
  EXPECT_TRUE(values[0].isNull());
  EXPECT_EQ(*values[1].asString(), "1");
  EXPECT_EQ(values[1].asArray(), nullptr);
  EXPECT_EQ(values[2].type(), Value::Type::Date);
  EXPECT_EQ(values[2].asString(), nullptr);
}

// make builds the same nested dictionary each time with a different innermost number. Changing
// only a value three levels down must therefore break equality. A string and a number, or null and
// zero, never compare equal, even when they read alike.
TEST(ValueTest, EqualityComparesNestedContents) {
  const auto make = [](std::int64_t innermost) {
    return Value(Dictionary{{"list", Array{1, "x", Dictionary{{"n", innermost}}}},
                            {"data", Data{0xde, 0xad}}});
  };
  const Value original = make(3);
  const Value copy = original;
  EXPECT_EQ(copy, original);
  EXPECT_EQ(make(3), original);
  EXPECT_NE(make(4), original);
  EXPECT_NE(Value("1"), Value(1));
  EXPECT_NE(Value(), Value(0));
}

// The three readers take only the leading numeric prefix after spaces and tabs. For "-12.75e1x"
// the integer stops at the point, giving -12, while the real applies the exponent, giving -127.5.
// The boolean follows the integer, so ".5" and "0.5" are false. Words such as yes, Yes, true or T
// also count as true. Integers out of range clamp to kMax or kMin, while reals overflow to
// infinity or underflow to 0.
TEST(ValueTest, TextIsReadAsANumberFromItsLeadingNumericPrefix) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  constexpr double infinity = std::numeric_limits<double>::infinity();
  const struct {
    std::string text;
    std::int64_t integer;
    double real;
    bool boolean;
  } cases[] = {
      {"1", 1, 1.0, true},
      {"abc", 0, 0.0, false},
      {"", 0, 0.0, false},
      {" \t42abc", 42, 42.0, true},
      {"\n42", 0, 0.0, false},  // only spaces and tabs are skipped
      {"+7", 7, 7.0, true},
      {"-12.75e1x", -12, -127.5, true},
      {"2.5", 2, 2.5, true},
      {".5", 0, 0.5, false},
      {"0.5", 0, 0.5, false},
      {"-0003", -3, -3.0, true},
      {"5.", 5, 5.0, true},
      {"1e", 1, 1.0, true},
      {"1e+2", 1, 100.0, true},
      {"- 1", 0, 0.0, false},
      {"yes", 0, 0.0, true},
      {"Yes", 0, 0.0, true},
      {"true", 0, 0.0, true},
      {"T", 0, 0.0, true},
      {"no", 0, 0.0, false},
      {"false", 0, 0.0, false},
      {"inf", 0, 0.0, false},
      {"0x10", 0, 0.0, false},
      {"9223372036854775807", kMax, 9223372036854775807.0, true},
      {"9223372036854775808", kMax, 9223372036854775808.0, true},
      {"-9223372036854775808", kMin, -9223372036854775808.0, true},
      {"-99999999999999999999", kMin, -1e20, true},
      {"1e999", 1, infinity, true},
      {"-1e999", -1, -infinity, true},
      {"1e-999", 1, 0.0, true},
  };
  for (const auto& [text, integer, real, boolean] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(integerValueOfText(text), integer);
    EXPECT_EQ(realValueOfText(text), real);
    EXPECT_EQ(booleanValueOfText(text), boolean);
  }
}

// Reading must not follow the process locale. Under a German locale, whose decimal separator is a
// comma, "2.5" still gives 2.5, and "2,5" stops at the comma, giving 2.
TEST(ValueTest, TextIsReadAsANumberWhateverTheLocale) {
  ASSERT_TRUE(testsupport::switchToGerman());  // a decimal comma
  EXPECT_EQ(realValueOfText("2.5"), 2.5);
  EXPECT_EQ(realValueOfText("2,5"), 2.0);
}

// Strings are quoted, with quotes, backslashes and newlines escaped. Data prints as hex in angle
// brackets and arrays as comma-separated items in parentheses. Each dictionary entry prints as
// "key" = value followed by "; ". The date prints to the whole second, dropping the .75.
TEST(ValueTest, DescriptionIsCompactAndReadable) {
  struct Case {
    Value value;
    const char* expected;
  };
  const Case cases[] = {
      {Value(), "null"},
      {true, "true"},
      {42, "42"},
      {2.5, "2.5"},
      {"say \"hi\"\\\n", R"("say \"hi\"\\\n")"},
      {Date{978307200.75}, "2001-01-01T00:00:00Z"},
      {Data{0x0a, 0xff}, "<0aff>"},
      {Data{}, "<>"},
      {Array{1, "x"}, R"((1, "x"))"},
      {Array{}, "()"},
      {Dictionary{{"a", Array{1, "x"}}, {"b", false}}, R"({"a" = (1, "x"); "b" = false; })"},
      {Dictionary{}, "{}"},
  };
  for (const Case& testCase : cases) {
    EXPECT_EQ(testCase.value.description(), testCase.expected);
  }
}

}  // namespace
}  // namespace platform
