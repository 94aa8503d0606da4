/*
 * Checks that DictionaryModel::make fills a subclass's optional fields from a Dictionary, matching
 * keys to the names its properties() list declares. Keys that are not declared are ignored, and
 * absent or null values leave their fields empty. A value of the wrong type makes make return
 * nullptr and fill the Error with the model's domain, the member-type code and a message naming
 * the member.
 */
#include "platform/kits/DictionaryModel.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

class Sample : public DictionaryModel {
 public:
  std::optional<std::string> name;
  std::optional<double> size;
  std::optional<bool> enabled;
  std::optional<Array> tags;
  std::optional<Dictionary> params;

 private:
  // Pairs each key with the field it fills; make looks keys up through this list.
  std::vector<Property> properties() override {
    return {{"name", &name}, {"size", &size}, {"enabled", &enabled}, {"tags", &tags},
            {"params", &params}};
  }
};

TEST(DictionaryModelTest, DeclaredMembersFillTheirProperties) {
  Error error;
  // The "undeclared" key holds Data, which no field takes, yet the mapping still succeeds.
  const auto model = DictionaryModel::make<Sample>(
      Dictionary{{"name", "a"},
                 {"size", 3},
                 {"enabled", true},
                 {"tags", Array{"x"}},
                 {"params", Dictionary{{"AP_k_RC", "v"}}},
                 {"undeclared", Data{1}}},
      &error);
  ASSERT_TRUE(model) << error.localizedDescription();
  EXPECT_EQ(model->name, "a");
  // An integer 3 is accepted by a double field and read as 3.0.
  EXPECT_EQ(model->size, 3.0);
  EXPECT_EQ(model->enabled, true);
  EXPECT_EQ(model->tags, (Array{"x"}));
  EXPECT_EQ(model->params, (Dictionary{{"AP_k_RC", "v"}}));
}

TEST(DictionaryModelTest, AbsentOrNullMembersLeaveTheirPropertiesAbsent) {
  Error error;
  // A null Value counts as absent, not as a value of the wrong type for params.
  const auto model = DictionaryModel::make<Sample>(Dictionary{{"params", Value()}}, &error);
  ASSERT_TRUE(model) << error.localizedDescription();
  EXPECT_FALSE(model->name || model->size || model->enabled || model->tags || model->params);
}

TEST(DictionaryModelTest, AMemberOfAnotherTypeFailsTheMapping) {
  // There is no conversion between types: a bool or a numeric string is not a number, and 1 is not
  // a boolean. In the last case a valid member comes first, yet the message names the bad one.
  const std::pair<Dictionary, const char*> cases[] = {
      {{{"params", Array{}}}, "The member \"params\" is not a dictionary."},
      {{{"params", "text"}}, "The member \"params\" is not a dictionary."},
      {{{"name", 1}}, "The member \"name\" is not a string."},
      {{{"size", true}}, "The member \"size\" is not a number."},
      {{{"size", "3"}}, "The member \"size\" is not a number."},
      {{{"enabled", 1}}, "The member \"enabled\" is not a boolean."},
      {{{"tags", Dictionary{}}}, "The member \"tags\" is not an array."},
      {{{"name", "fine"}, {"tags", "not fine"}}, "The member \"tags\" is not an array."},
  };
  for (const auto& [dictionary, description] : cases) {
    Error error;
    // Each case uses a fresh Error, so a message left from an earlier case cannot pass.
    EXPECT_EQ(DictionaryModel::make<Sample>(dictionary, &error), nullptr) << description;
    EXPECT_EQ(error.domain, DictionaryModelErrorDomain);
    EXPECT_EQ(error.code, DictionaryModelErrorMemberType);
    EXPECT_EQ(error.localizedDescription(), description);
  }
}

}  // namespace
}  // namespace platform
