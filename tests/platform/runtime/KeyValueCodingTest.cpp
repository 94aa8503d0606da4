/*
 * Tests key-value coding over a model whose properties are each declared under a string key:
 * listing keys, reading and writing through Value, converting numbers and text to each property's
 * type, refusing mismatches without change, clearing optionals, observing by key and naming object
 * classes. Two of the table tests build a fresh Track per row so that every row starts from the
 * defaults.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/KeyValueCoding.h"

namespace platform {
namespace {

// A small model object declaring one property of each kind.
class Track : public KeyValueCoding {
 public:
  // The order of these calls is the order propertyNames() reports; the members are already
  // constructed here because members are initialised before the constructor body runs.
  Track() {
    declareProperty("title", title);
    declareProperty("size", size);
    declareProperty("progress", progress);
    declareProperty("paused", paused);
    declareProperty("addedAt", addedAt);
    declareProperty("tags", tags);
    declareProperty("artist", artist);
    declareProperty("rating", rating);
  }

  // These starting values serve as the "before" values in the refusal tests and as the initial
  // value 0 that the size observer receives.
  ObservedProperty<std::string> title{"Untitled"};
  ObservedProperty<std::int64_t> size{0};
  ObservedProperty<double> progress{0};
  ObservedProperty<bool> paused{false};
  // Left default-constructed, unlike the four properties above.
  ObservedProperty<std::optional<Date>> addedAt;
  ObservedProperty<std::vector<std::string>> tags;
  ObservedProperty<std::optional<std::string>> artist;
  ObservedProperty<std::optional<double>> rating;
};

TEST(KeyValueCodingTest, ListsPropertiesInDeclarationOrder) {
  Track track;
  EXPECT_EQ(track.propertyNames(),
            (std::vector<std::string>{"title", "size", "progress", "paused", "addedAt", "tags",
                                      "artist", "rating"}));
  EXPECT_TRUE(track.hasProperty("tags"));
  // Keys match case-sensitively.
  EXPECT_FALSE(track.hasProperty("Tags"));
}

TEST(KeyValueCodingTest, ReadsAndSetsEachKindOfProperty) {
  Track track;
  struct Row {
    std::string key;
    Value value;
  };
  // One row per kind of property, all set on the same track, so each row also proves that writing
  // one key leaves the others readable.
  const std::vector<Row> rows = {
      {"title", Value("Intro")},      {"size", Value(1200)},
      {"progress", Value(0.5)},       {"paused", Value(true)},
      {"addedAt", Value(Date{1000})}, {"tags", Value(Array{"live", "demo"})},
      {"artist", Value("Someone")},   {"rating", Value(4.5)},
  };
  for (const auto& row : rows) {
    EXPECT_TRUE(track.setValueForKey(row.key, row.value)) << row.key;
    EXPECT_EQ(track.valueForKey(row.key), row.value) << row.key;
  }
  // An Array of strings is stored as a std::vector<std::string>.
  EXPECT_EQ(track.tags.get(), (std::vector<std::string>{"live", "demo"}));
  // An unknown key reads as no value at all.
  EXPECT_EQ(track.valueForKey("missing"), std::nullopt);
}

TEST(KeyValueCodingTest, NumbersAndTextConvertToTheTypeOfTheProperty) {
  struct Row {
    std::string key;
    Value given;
    Value stored;
  };
  // Worked conversions: 2.7 into the integer size keeps 2, true gives 1, 2 into the bool gives
  // true, 0.0 gives false, "12" parses to 12, "abc" is accepted as 0, " 0.5x" gives 0.5 despite
  // the space and the trailing text, "yes" is true, and non-string array elements are dropped.
  const std::vector<Row> rows = {
      {"size", Value(2.7), Value(2)},         {"size", Value(true), Value(1)},
      {"progress", Value(3), Value(3.0)},     {"paused", Value(2), Value(true)},
      {"paused", Value(0.0), Value(false)},   {"rating", Value(4), Value(4.0)},
      {"size", Value("12"), Value(12)},       {"size", Value("abc"), Value(0)},
      {"progress", Value(" 0.5x"), Value(0.5)}, {"paused", Value("yes"), Value(true)},
      {"paused", Value("0"), Value(false)},   {"rating", Value("4.5"), Value(4.5)},
      {"tags", Value(Array{"live", 1, Dictionary{}, "demo"}), Value(Array{"live", "demo"})},
  };
  for (const auto& row : rows) {
    // A fresh track per row, so a conversion that failed would show against the default.
    Track track;
    EXPECT_TRUE(track.setValueForKey(row.key, row.given))
        << row.key << " = " << row.given.description();
    EXPECT_EQ(track.valueForKey(row.key), row.stored)
        << row.key << " = " << row.given.description();
  }
}

TEST(KeyValueCodingTest, RefusesValuesOfTheWrongTypeAndChangesNothing) {
  struct Row {
    std::string key;
    Value given;
  };
  // Each row gives a value no conversion maps onto the property: a number is not turned into text,
  // "yesterday" is not read as a Date, a lone string is not wrapped into an Array, and an unknown
  // key is refused.
  const std::vector<Row> rows = {
      {"size", Value(Dictionary{})},
      {"paused", Value(Date{1})},
      {"progress", Value(Data{1})},
      {"title", Value(5)},
      {"addedAt", Value("yesterday")},
      {"tags", Value("live")},
      {"artist", Value(Dictionary{})},
      {"missing", Value(1)},
  };
  for (const auto& row : rows) {
    Track track;
    // Captured first so that the refused write can be shown to have left the value as it was.
    const auto before = track.valueForKey(row.key);
    EXPECT_FALSE(track.setValueForKey(row.key, row.given))
        << row.key << " = " << row.given.description();
    EXPECT_EQ(track.valueForKey(row.key), before) << row.key;
  }
}

TEST(KeyValueCodingTest, NoValueClearsAnOptionalPropertyAndIsRefusedElsewhere) {
  Track track;
  ASSERT_TRUE(track.setValueForKey("artist", Value("Someone")));
  // No value clears an optional property, after which it reads back as no value.
  EXPECT_TRUE(track.setValueForKey("artist", std::nullopt));
  EXPECT_EQ(track.artist.get(), std::nullopt);
  EXPECT_EQ(track.valueForKey("artist"), std::nullopt);

  // Non-optional properties refuse no value and keep what they held.
  for (const std::string key : {"title", "size", "paused", "tags"}) {
    const auto before = track.valueForKey(key);
    EXPECT_FALSE(track.setValueForKey(key, std::nullopt)) << key;
    EXPECT_EQ(track.valueForKey(key), before) << key;
  }
}

TEST(KeyValueCodingTest, ObservesAPropertyByKey) {
  Track track;
  std::vector<KeyValueChange> changes;
  // With ObserveInitial::Yes the observer is called at once with the current value 0 and no old
  // value.
  auto subscription = track.observeValueForKey(
      "size", [&](const KeyValueChange& change) { changes.push_back(change); },
      ObserveInitial::Yes);
  ASSERT_TRUE(track.setValueForKey("size", Value(5)));
  // Setting the property directly also reaches the observer registered by key.
  track.size.set(6);

  ASSERT_EQ(changes.size(), 3U);
  EXPECT_EQ(changes[0].newValue, Value(0));
  EXPECT_EQ(changes[0].oldValue, std::nullopt);
  EXPECT_EQ(changes[1].newValue, Value(5));
  EXPECT_EQ(changes[1].oldValue, Value(0));
  EXPECT_EQ(changes[2].newValue, Value(6));
  EXPECT_EQ(changes[2].oldValue, Value(5));

  // After cancel(), later changes are not delivered.
  subscription.cancel();
  track.size.set(7);
  EXPECT_EQ(changes.size(), 3U);
}

TEST(KeyValueCodingTest, ObservingAnOptionalReportsAbsentValuesAsNone) {
  Track track;
  std::vector<KeyValueChange> changes;
  // Without an initial call, the first recorded change is the first set.
  auto subscription = track.observeValueForKey(
      "artist", [&](const KeyValueChange& change) { changes.push_back(change); });
  ASSERT_TRUE(track.setValueForKey("artist", Value("Someone")));
  ASSERT_TRUE(track.setValueForKey("artist", std::nullopt));

  ASSERT_EQ(changes.size(), 2U);
  EXPECT_EQ(changes[0].newValue, Value("Someone"));
  EXPECT_EQ(changes[0].oldValue, std::nullopt);
  // A cleared optional is reported as no value, both as the new value here and as the old value of
  // whatever change follows.
  EXPECT_EQ(changes[1].newValue, std::nullopt);
  EXPECT_EQ(changes[1].oldValue, Value("Someone"));
}

TEST(KeyValueCodingTest, ObservingAnUnknownKeyGivesAnInactiveSubscription) {
  Track track;
  bool called = false;
  // An unknown key gives an inactive subscription and no initial call, even with
  // ObserveInitial::Yes.
  auto subscription = track.observeValueForKey(
      "missing", [&](const KeyValueChange&) { called = true; }, ObserveInitial::Yes);
  EXPECT_FALSE(subscription.isActive());
  EXPECT_FALSE(called);
}

TEST(KeyValueCodingTest, ClassOfPropertyNamesObjectTypesOnly) {
  Track track;
  // Object-typed properties, optional or not, have a class name; numbers, bools, the optional
  // double and unknown keys have none.
  const std::vector<std::pair<std::string, std::optional<std::string>>> rows = {
      {"title", "String"},      {"addedAt", "Date"},      {"tags", "Array"},
      {"artist", "String"},     {"size", std::nullopt},   {"progress", std::nullopt},
      {"paused", std::nullopt}, {"rating", std::nullopt}, {"missing", std::nullopt},
  };
  for (const auto& [key, expected] : rows) {
    EXPECT_EQ(track.classOfPropertyNamed(key), expected) << key;
  }
}

}  // namespace
}  // namespace platform
