#include "platform/base/Value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace platform {
namespace {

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
    SCOPED_TRACE(testCase.name);
    EXPECT_TRUE(testCase.value.isNumber());
    EXPECT_EQ(testCase.value.asBoolean(), testCase.boolean);
    EXPECT_EQ(testCase.value.asInteger(), testCase.integer);
    EXPECT_EQ(testCase.value.asReal(), testCase.real);
  }
}

TEST(ValueTest, NotANumberConvertsToZeroButStaysTrue) {
  const Value value(std::nan(""));
  EXPECT_EQ(value.asInteger(), 0);
  EXPECT_EQ(value.asBoolean(), true);
}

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
  EXPECT_TRUE(values[0].isNull());
  EXPECT_EQ(*values[1].asString(), "1");
  EXPECT_EQ(values[1].asArray(), nullptr);
  EXPECT_EQ(values[2].type(), Value::Type::Date);
  EXPECT_EQ(values[2].asString(), nullptr);
}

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
