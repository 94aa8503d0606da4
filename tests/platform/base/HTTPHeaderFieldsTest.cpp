/*
 * Checks HTTPHeaderFields, an ordered list of name-value pairs whose names match without regard to
 * case.
 */
#include "platform/base/HTTPHeaderFields.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

using Fields = std::vector<HTTPHeaderFields::Field>;

TEST(HTTPHeaderFieldsTest, NamesMatchWhateverTheirCase) {
  HTTPHeaderFields fields;
  fields.set("Content-Type", "text/plain");
  fields.set("X-Other", "1");
  EXPECT_EQ(fields.value("content-TYPE"), "text/plain");

  // Setting a name that matches in another case replaces the value in place and keeps the first
  // spelling; setting nullopt removes the field.
  fields.set("CONTENT-TYPE", "application/json");
  EXPECT_EQ(fields.fields(), (Fields{{"Content-Type", "application/json"}, {"X-Other", "1"}}))
      << "a new value keeps the field's place and spelling";

  fields.set("x-other", std::nullopt);
  EXPECT_EQ(fields.fields(), (Fields{{"Content-Type", "application/json"}}));
  EXPECT_EQ(fields.value("X-Other"), std::nullopt);
}

TEST(HTTPHeaderFieldsTest, RepeatedFieldsJoinWithCommas) {
  HTTPHeaderFields fields;
  // add joins a value onto an existing field of the same name with ", " rather than making a
  // second entry, and an empty value still makes a field.
  fields.add("Vary", "Accept");
  fields.add("vary", "Origin");
  fields.add("Empty", "");
  EXPECT_EQ(fields.fields(), (Fields{{"Vary", "Accept, Origin"}, {"Empty", ""}}));
}

}  // namespace
}  // namespace platform
