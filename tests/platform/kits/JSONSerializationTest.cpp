/*
 * Tests JSONSerialization reading bytes into Value trees and writing Values back to bytes. The
 * reading tables cover each JSON kind, number edge cases and duplicate keys. The error tables
 * cover malformed text, invalid UTF-8 and nesting depth, and each of these must give an
 * unreadable-text error carrying a debug description. The writing tests check a round trip and
 * refuse values that have no JSON form.
 */
#include "platform/kits/JSONSerialization.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace platform {
namespace {

// Copies the characters as bytes; the length comes from the string_view, so embedded NULs are
// kept.
Data bytes(std::string_view text) { return Data(text.begin(), text.end()); }

// error may be null, and the checks that only need the value leave it out.
std::optional<Value> parsed(std::string_view text, Error* error = nullptr) {
  return JSONSerialization::JSONObjectWithData(bytes(text), error);
}

TEST(JSONSerializationTest, ReadsEveryJSONValue) {
  // The largest int64 stays an integer, while 18446744073709551615 does not fit int64 and is read
  // as a Real. "1e3" is also Real though it is integral. With a repeated key, the later value wins
  // and one entry remains.
  const std::pair<const char*, Value> cases[] = {
      {R"({"params": {"AP_x_RC": "id", "n": [1, -2, 2.5, true, null]}})",
       Dictionary{{"params", Dictionary{{"AP_x_RC", "id"},
                                        {"n", Array{1, -2, 2.5, true, Value()}}}}}},
      {"[]", Array{}},
      {"null", Value()},
      {" \"caf\\u00e9 \xE2\x82\xAC\" ", "caf\xC3\xA9 \xE2\x82\xAC"},
      {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
      {"18446744073709551615", 18446744073709551615.0},
      {"1e3", 1000.0},
      {R"({"a": 1, "a": 2})", Dictionary{{"a", 2}}},
  };
  for (const auto& [text, expected] : cases) {
    Error error;
    const std::optional<Value> value = parsed(text, &error);
    ASSERT_TRUE(value) << text << ": " << error.localizedDescription();
    EXPECT_EQ(*value, expected) << text;
  }
  EXPECT_EQ(parsed("1")->type(), Value::Type::Integer);
  // The written form decides the type: "1.0" is Real even though it equals 1.
  EXPECT_EQ(parsed("1.0")->type(), Value::Type::Real);
}

TEST(JSONSerializationTest, TextThatIsNotJSONIsAnErrorNotACrash) {
  // The cases include several byte sequences that are not valid UTF-8, and a string built with
  // length 5 so that its NUL byte survives. There are also 100000 opening brackets, which must
  // fail cleanly, and 513 nested levels, one more than allowed.
  const std::string cases[] = {
      "",
      "   ",
      "{",
      "{\"a\": }",
      "[1, 2,]",
      "{} {}",
      "nul",
      "'single'",
      "\"\xFF\xFE\"",
      "{\"caf\xE9\": 1}",
      "\"\xC3\"",
      "\"\xED\xA0\x80\"",
      std::string("\"a\0b\"", 5),
      std::string(100000, '['),
      std::string(513, '[') + std::string(513, ']'),
  };
  for (const std::string& text : cases) {
    Error error;
    EXPECT_FALSE(parsed(text, &error)) << text.substr(0, 20);
    EXPECT_EQ(error.domain, JSONErrorDomain) << text.substr(0, 20);
    EXPECT_EQ(error.code, JSONErrorUnreadableText) << text.substr(0, 20);
    EXPECT_TRUE(error.userInfo.contains(JSONErrorDebugDescriptionKey)) << text.substr(0, 20);
  }
  // Together with the 513-level case above, this puts the depth limit at exactly 512.
  EXPECT_TRUE(parsed(std::string(512, '[') + std::string(512, ']'))) << "512 deep is fine";
}

TEST(JSONSerializationTest, WritesWhatItReadsBack) {
  const Value value = Dictionary{
      {"params", Dictionary{{"text", "caf\xC3\xA9 \"quoted\"\n"}, {"list", Array{1, 2.5, false}}}},
      {"none", Value()}};
  Error error;
  const std::optional<Data> written = JSONSerialization::dataWithJSONObject(value, &error);
  ASSERT_TRUE(written) << error.localizedDescription();
  // The round trip goes back through the reader, so the escaped quote, the newline and the
  // non-ASCII text must all survive.
  EXPECT_EQ(JSONSerialization::JSONObjectWithData(*written, nullptr), value);
}

// Dates, raw data at any depth, NaN, infinity and text or keys that are not UTF-8 all have no JSON
// form, so writing them gives an unwritable-value error.
TEST(JSONSerializationTest, ValuesWithoutAJSONFormAreAnError) {
  const std::pair<const char*, Value> cases[] = {
      {"date", Date{1000}},
      {"data", Data{1, 2}},
      {"nested data", Dictionary{{"a", Array{Data{1}}}}},
      {"NaN", std::nan("")},
      {"infinity", Array{std::numeric_limits<double>::infinity()}},
      {"string that is not UTF-8", Dictionary{{"a", "caf\xE9"}}},
      {"key that is not UTF-8", Dictionary{{"caf\xE9", 1}}},
  };
  for (const auto& [name, value] : cases) {
    Error error;
    EXPECT_FALSE(JSONSerialization::dataWithJSONObject(value, &error)) << name;
    EXPECT_EQ(error.domain, JSONErrorDomain) << name;
    EXPECT_EQ(error.code, JSONErrorUnwritableValue) << name;
  }
}

}  // namespace
}  // namespace platform
