/*
 * Round-trips plain values and Coding objects through KeyedArchiver and KeyedUnarchiver, and
 * checks that malformed, truncated or mismatched archives decode to nothing. As the hand-built
 * archives here lay out, an archive is a property list dictionary with $archiver, $version and
 * $top. Each entry is either {"$value": v} for a plain value or {"$class": name, "$keys": {...}}
 * for an object whose keys hold further entries. Objects are rebuilt by factories registered under
 * their class name, which the fixture does before each test. Values and objects are kept apart:
 * asking for one where the archive holds the other gives nothing.
 */
#include "platform/storage/KeyedArchiver.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/storage/KeyedUnarchiver.h"
#include "platform/storage/PropertyList.h"

namespace platform {
namespace {

// A configuration like the app's remote one: a dictionary of parameters, and another
// configuration nested in it.
class Config : public Coding {
 public:
  static constexpr const char* paramsKey = "ConfigParamsCodeKey";
  static constexpr const char* fallbackKey = "fallback";

  std::optional<Dictionary> params;
  std::shared_ptr<Config> fallback;

  [[nodiscard]] std::string classNameForArchiver() const override { return "Config"; }
  void encodeWithCoder(KeyedArchiver& coder) const override {
    if (params) coder.encodeObject(*params, paramsKey);
    if (fallback) coder.encodeObject(*fallback, fallbackKey);
  }
  static std::shared_ptr<Coding> make(KeyedUnarchiver& coder) {
    auto config = std::make_shared<Config>();
    if (std::optional<Value> params = coder.decodeObjectForKey(paramsKey)) {
      // A params entry that is not a dictionary makes the factory return nullptr. The cases below
      // show that this fails the whole archive, even several objects deep.
      if (!params->asDictionary()) return nullptr;
      config->params = *params->asDictionary();
    }
    // A missing key leaves fallback empty. A fallback of another class, or a plain value in its
    // place, fails the whole archive instead.
    config->fallback = coder.decodeObjectOfClass<Config>(fallbackKey);
    return config;
  }
};

// Note stands for an object of some class other than the one asked for. Its factory ignores the
// keys it is given.
class Note : public Coding {
 public:
  [[nodiscard]] std::string classNameForArchiver() const override { return "Note"; }
  void encodeWithCoder(KeyedArchiver& coder) const override { coder.encodeObject("text", "text"); }
};

class KeyedArchiverTest : public testing::Test {
 protected:
  KeyedArchiverTest() {
    // Registration lives on KeyedUnarchiver itself, not on an instance. Each test's fixture
    // registers both factories before any archive is read.
    KeyedUnarchiver::registerClass("Config", &Config::make);
    KeyedUnarchiver::registerClass("Note", [](KeyedUnarchiver&) { return std::make_shared<Note>(); });
  }
};

Data dataOf(const std::string& text) { return Data(text.begin(), text.end()); }

// An archive written by hand, to show the reader what the archiver would never write.
Data archive(const Value& top, const Value& archiver = "KeyedArchiver", const Value& version = 1) {
  return dataOf(*propertylist::serialize(
      Dictionary{{"$archiver", archiver}, {"$version", version}, {"$top", top}}));
}

// valueEntry and objectEntry build the two entry shapes an archive may hold.
Value valueEntry(const Value& value) { return Dictionary{{"$value", value}}; }
Value objectEntry(const std::string& className, const Dictionary& keys) {
  return Dictionary{{"$class", className}, {"$keys", keys}};
}

TEST_F(KeyedArchiverTest, ValuesComeBackUnchanged) {
  // The values include bytes that are not plain text in strings and keys, mixed types, an empty
  // string, and a dictionary whose keys look like entry markers. That dictionary must come back as
  // data, not be read as an entry.
  const Value values[] = {
      Dictionary{{"Files", Array{"a.mp3", "b\x01.zip", "\xFF\xFE"}},
                 {"Directory", "/Downloads/Music"},
                 {"Action", "2"}},
      // Dates in whole seconds: an archive is a property list, which keeps no fraction.
      Array{1, 2.5, true, Date{1488722829}, Data{0, 255}, Dictionary{}},
      "",
      Dictionary{{"$value", "looks like an entry"}, {"$class", "Config"}},
  };
  for (const Value& value : values) {
    const std::optional<Data> data = KeyedArchiver::archivedDataWithRootObject(value);
    ASSERT_TRUE(data) << value;
    EXPECT_EQ(KeyedUnarchiver::unarchivedValueFromData(*data), value);
    // An archive of a plain value is not an object, not even as the Coding base class.
    EXPECT_FALSE(KeyedUnarchiver::unarchivedObjectOfClass<Coding>(*data)) << "a value as an object";
  }
}

TEST_F(KeyedArchiverTest, ObjectsComeBackWithTheObjectsNestedInThem) {
  Config config;
  config.params = Dictionary{{"AP_bannerAdViewIDPhone_RC", "phone-id"}, {"odd\x02", Array{1}}};
  config.fallback = std::make_shared<Config>();
  config.fallback->fallback = std::make_shared<Config>();
  config.fallback->fallback->params = Dictionary{{"depth", 2}};

  const std::optional<Data> data = KeyedArchiver::archivedDataWithRootObject(config);
  ASSERT_TRUE(data);
  const std::shared_ptr<Config> copy = KeyedUnarchiver::unarchivedObjectOfClass<Config>(*data);

  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->params, config.params);
  ASSERT_TRUE(copy->fallback);
  // The middle Config had no params, and it comes back with none rather than an empty dictionary.
  EXPECT_EQ(copy->fallback->params, std::nullopt);
  ASSERT_TRUE(copy->fallback->fallback);
  EXPECT_EQ(copy->fallback->fallback->params, (Dictionary{{"depth", 2}}));
  EXPECT_FALSE(copy->fallback->fallback->fallback);
  // Asking for the base class accepts a Config.
  EXPECT_TRUE(KeyedUnarchiver::unarchivedObjectOfClass<Coding>(*data)) << "a base class";
  EXPECT_EQ(KeyedUnarchiver::unarchivedValueFromData(*data), std::nullopt) << "an object as a value";
}

TEST_F(KeyedArchiverTest, MalformedTruncatedOrConfusedDataGivesNothing) {
  const Value params = valueEntry(Dictionary{{"k", "v"}});
  const struct {
    const char* name;
    Data data;
  } cases[] = {
      {"no bytes", {}},
      {"junk", dataOf("\x89PNG\r\n\x1A\n not an archive")},
      {"a plain property list", dataOf(*propertylist::serialize(Dictionary{{"k", "v"}}))},
      {"another archiver", archive(params, "SomeoneElse")},
      {"another version", archive(params, "KeyedArchiver", 2)},
      {"the version as text", archive(params, "KeyedArchiver", "1")},
      {"an entry that is not a dictionary", archive(Array{"v"})},
      {"an entry with a value and a class",
       archive(Dictionary{{"$value", 1}, {"$class", "Config"}, {"$keys", Dictionary{}}})},
      {"an entry with another key", archive(Dictionary{{"$value", 1}, {"$note", 1}})},
      {"a class name that is not text", archive(Dictionary{{"$class", 7}, {"$keys", Dictionary{}}})},
      {"keys that are not a dictionary", archive(Dictionary{{"$class", "Config"}, {"$keys", Array{}}})},
      {"an unknown class", archive(objectEntry("Unknown", {}))},
      {"an object of another class", archive(objectEntry("Note", {}))},
      {"an object where a value is asked for",
       archive(objectEntry("Config", {{Config::paramsKey, objectEntry("Config", {})}}))},
      {"a value where an object is asked for",
       archive(objectEntry("Config", {{Config::fallbackKey, valueEntry(1)}}))},
      {"a nested object of another class",
       archive(objectEntry("Config", {{Config::fallbackKey, objectEntry("Note", {})}}))},
      {"a value the class refuses",
       archive(objectEntry("Config", {{Config::paramsKey, valueEntry(Array{"v"})}}))},
      {"a refusal deep inside",
       archive(objectEntry("Config", {{Config::fallbackKey,
                                       objectEntry("Config", {{Config::paramsKey, valueEntry(3)}})}}))},
  };
  for (const auto& [name, data] : cases) {
    EXPECT_FALSE(KeyedUnarchiver::unarchivedObjectOfClass<Config>(data)) << name;
    EXPECT_EQ(KeyedUnarchiver::unarchivedValueFromData(data), std::nullopt) << name;
  }
  EXPECT_TRUE(KeyedUnarchiver::unarchivedObjectOfClass<Config>(archive(objectEntry("Config", {}))))
      << "the well-formed archive the cases above spoil";
}

TEST_F(KeyedArchiverTest, EveryTruncationGivesNothing) {
  Config config;
  config.params = Dictionary{{"key", "value"}};
  config.fallback = std::make_shared<Config>();
  const std::optional<Data> data = KeyedArchiver::archivedDataWithRootObject(config);
  ASSERT_TRUE(data);
  const std::string text(data->begin(), data->end());
  // whole ends just past "</plist>". Any shorter prefix must fail, including length 0, while bytes
  // after the closing tag are not tried.
  const std::size_t whole = text.rfind("</plist>") + std::string("</plist>").size();

  for (std::size_t length = 0; length < whole; ++length) {
    const Data truncated(data->begin(), data->begin() + static_cast<std::ptrdiff_t>(length));
    EXPECT_FALSE(KeyedUnarchiver::unarchivedObjectOfClass<Config>(truncated)) << length;
  }
}

TEST_F(KeyedArchiverTest, WhatCannotBeReadBackIsNotArchived) {
  // An empty Value inside an array, and a date of 1e20 seconds, are refused at archive time rather
  // than written.
  EXPECT_EQ(KeyedArchiver::archivedDataWithRootObject(Array{Value()}), std::nullopt);
  EXPECT_EQ(KeyedArchiver::archivedDataWithRootObject(Date{1e20}), std::nullopt);

  auto cycle = std::make_shared<Config>();
  // A Config whose fallback is itself has no finite archive, so archiving it gives nothing.
  cycle->fallback = cycle;
  EXPECT_EQ(KeyedArchiver::archivedDataWithRootObject(*cycle), std::nullopt);
  // Clearing the fallback breaks the shared_ptr cycle, so the object is freed when the test ends.
  cycle->fallback.reset();
}

}  // namespace
}  // namespace platform
