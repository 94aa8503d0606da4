/*
 * Tests an ordered dictionary from strings to ints that keeps keys in the order they were first
 * set and can be read by position. Lookups by key and by index must stay in step through
 * insertions, overwrites and removals.
 */
#include "platform/kits/OrderedDictionary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Dictionary = platform::OrderedDictionary<std::string, int>;

std::vector<int> valuesInOrder(const Dictionary& dictionary) {
  std::vector<int> values;
  // Reads the values by position, so the vector shows the dictionary's order.
  for (std::size_t index = 0; index < dictionary.count(); ++index) values.push_back(dictionary.objectAtIndex(index));
  return values;
}

TEST(OrderedDictionaryTest, KeepsKeysInTheOrderTheyWereFirstSet) {
  Dictionary dictionary;
  // setObject takes the value first and the key second.
  dictionary.setObject(1, "c");
  dictionary.setObject(2, "a");
  dictionary.setObject(3, "b");
  dictionary.setObject(20, "a");  // a key it holds keeps its place

  EXPECT_EQ(valuesInOrder(dictionary), (std::vector<int>{1, 20, 3}));
  // "b" was set third, so it sits at index 2; overwriting "a" did not move anything.
  EXPECT_EQ(dictionary.indexOfKey("b"), 2U);
  EXPECT_EQ(dictionary.objectForKey("a"), 20);
  EXPECT_EQ(dictionary.indexOfKey("missing"), Dictionary::notFound);
  EXPECT_EQ(dictionary.objectForKey("missing"), std::nullopt);
}

TEST(OrderedDictionaryTest, RemovalsCloseTheGapAndForgetTheKey) {
  Dictionary dictionary;
  // Each value is the count before its insertion, so a, b, c and d hold 0, 1, 2 and 3.
  for (const auto* key : {"a", "b", "c", "d"}) dictionary.setObject(static_cast<int>(dictionary.count()), key);

  dictionary.removeObjectAtIndex(1);
  dictionary.removeObjectForKey("d");
  // Removing a key that is absent does nothing and raises no error.
  dictionary.removeObjectForKey("never there");

  // Index 1 was "b" (1) and "d" (3) went by key, leaving 0 and 2.
  EXPECT_EQ(valuesInOrder(dictionary), (std::vector<int>{0, 2}));
  EXPECT_EQ(dictionary.indexOfKey("c"), 1U);
  EXPECT_EQ(dictionary.objectForKey("b"), std::nullopt);
  dictionary.setObject(9, "b");
  EXPECT_EQ(dictionary.indexOfKey("b"), 2U) << "a key set again after its removal is new: at the end";
  // The count is 3 after "b" was re-added, so index 3 is one past the end and throws.
  EXPECT_THROW(dictionary.removeObjectAtIndex(3), std::out_of_range);

  dictionary.removeAllObjects();
  EXPECT_EQ(dictionary.count(), 0U);
  EXPECT_EQ(dictionary.indexOfKey("a"), Dictionary::notFound);
}

}  // namespace
