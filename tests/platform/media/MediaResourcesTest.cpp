// The bundle's "FileTypes" list and the pictures that go with it, read as the file-type
// registry and the players read them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/media/IconBundle.h"
#include "platform/storage/Bundle.h"
#include "platform/storage/PropertyList.h"
#include "platform/ui/Image.h"

namespace platform {
namespace {

// A missing or unreadable list is reported as a non-fatal failure, and the function returns an
// empty dictionary. Loops over the result then simply find nothing, which is why the first test
// asserts that the list is not empty.
Dictionary readFileTypes() {
  const std::optional<std::string> path = Bundle::mainBundle().pathForResource("FileTypes", "plist");
  if (!path) {
    ADD_FAILURE() << "the bundle has no FileTypes.plist";
    return {};
  }
  Error error;
  std::optional<Dictionary> types = propertylist::readDictionaryFile(*path, &error);
  if (!types) ADD_FAILURE() << error.localizedDescription();
  return types.value_or(Dictionary{});
}

// Returns a reference to a function-local static empty string when the key is absent or not a
// string, so the reference stays valid after return. Callers detect that case by comparing with
// "".
const std::string& stringAt(const Dictionary& entry, const char* key) {
  static const std::string none;
  const auto found = entry.find(key);
  return found != entry.end() && found->second.asString() ? *found->second.asString() : none;
}

// Array elements that are not strings become "" instead of being skipped. That keeps the result as
// long as the array, and the first test relies on this.
std::vector<std::string> stringsAt(const Dictionary& entry, const char* key) {
  std::vector<std::string> strings;
  const auto found = entry.find(key);
  if (found == entry.end() || !found->second.asArray()) return strings;
  for (const Value& value : *found->second.asArray()) strings.push_back(value.asString() ? *value.asString() : "");
  return strings;
}

TEST(FileTypesListTest, EveryEntryHoldsTheSevenKeysWithValuesOfTheirKinds) {
  const Dictionary types = readFileTypes();
  ASSERT_FALSE(types.empty());
  for (const auto& [name, value] : types) {
    const Dictionary* entry = value.asDictionary();
    ASSERT_NE(entry, nullptr) << name;
    // Exactly seven keys. Each one is checked by name below, so an extra key or a missing one
    // cannot pass.
    EXPECT_EQ(entry->size(), 7u) << name;
    for (const char* key : {"Mimetypes", "Extensions"}) {
      EXPECT_FALSE(stringsAt(*entry, key).empty()) << name << " " << key;
      // Equal counts alone do not prove the elements are strings, since stringsAt turns
      // non-strings into "" rather than dropping them.
      EXPECT_EQ(stringsAt(*entry, key).size(), entry->at(key).asArray()->size()) << name << " " << key;
    }
    for (const char* key : {"GenericType", "Category"}) EXPECT_NE(stringAt(*entry, key), "") << name << " " << key;
    for (const char* key : {"ForceExtension", "Hidden"}) {
      EXPECT_EQ(entry->at(key).type(), Value::Type::Boolean) << name << " " << key;
    }
    EXPECT_EQ(entry->at("DefaultAction").type(), Value::Type::Integer) << name;
  }
}

TEST(FileTypesListTest, ArchivesAndMediaHaveTheNamesAndKindsTheirFeaturesNeed) {
  const Dictionary types = readFileTypes();
  ASSERT_TRUE(types.contains("ZIP archive"));
  const Dictionary& zip = *types.at("ZIP archive").asDictionary();
  EXPECT_EQ(stringAt(zip, "Category"), "Archives");
  EXPECT_EQ(stringsAt(zip, "Extensions"), std::vector<std::string>{"zip"});

  // The kind of file by its category, and the extension that the download detection and the
  // file cells find the type by.
  const std::map<std::string, std::string> genericTypeOfCategory{
      {"Video", "video/x-generic"}, {"Audio", "audio/x-generic"}, {"Images", "image/x-generic"}};
  // Collects every category seen, so the last loop can require Video, Audio and Images to each
  // occur at least once.
  std::set<std::string> categories;
  for (const auto& [name, value] : types) {
    const Dictionary& entry = *value.asDictionary();
    categories.insert(stringAt(entry, "Category"));
    const auto kind = genericTypeOfCategory.find(stringAt(entry, "Category"));
    // Entries outside those three categories have no required generic type.
    if (kind == genericTypeOfCategory.end()) continue;
    EXPECT_EQ(stringAt(entry, "GenericType"), kind->second) << name;
  }
  for (const auto& [category, genericType] : genericTypeOfCategory) EXPECT_TRUE(categories.contains(category));
}

// The registry keys its tables by MIME type and by extension, compared exactly: a key listed
// twice would go to whichever entry registers last.
TEST(FileTypesListTest, NoMIMETypeOrExtensionBelongsToTwoTypes) {
  std::map<std::string, std::string> ownerOfMIMEType, ownerOfExtension;
  for (const auto& [name, value] : readFileTypes()) {
    for (const std::string& mimeType : stringsAt(*value.asDictionary(), "Mimetypes")) {
      // emplace never overwrites. When added is false, owner points at the type that listed the
      // key first, which the message names.
      const auto [owner, added] = ownerOfMIMEType.emplace(mimeType, name);
      EXPECT_TRUE(added) << mimeType << " is listed by " << owner->second << " and " << name;
    }
    for (const std::string& extension : stringsAt(*value.asDictionary(), "Extensions")) {
      const auto [owner, added] = ownerOfExtension.emplace(extension, name);
      EXPECT_TRUE(added) << extension << " is listed by " << owner->second << " and " << name;
      // Extensions are looked up as the URL gives them, lower-cased.
      EXPECT_TRUE(std::none_of(extension.begin(), extension.end(), [](unsigned char c) { return std::isupper(c) || c == '.'; }))
          << extension;
    }
  }
}

TEST(FileTypesListTest, EveryTypeHasAnIconOfItsOwnOrOfItsGenericType) {
  for (const auto& [name, value] : readFileTypes()) {
    const Dictionary& entry = *value.asDictionary();
    const std::vector<std::string> mimeTypes = stringsAt(entry, "Mimetypes");
    // Only the first MIME type is used. An empty list yields "", which iconFileName refuses, so
    // ownIcon is then empty.
    const std::optional<std::string> ownIcon = icons::iconFileName(mimeTypes.empty() ? "" : mimeTypes.front());
    const std::optional<std::string> genericIcon = icons::iconFileName(stringAt(entry, "GenericType"));
    // The type's own icon is looked up through Image::imageNamed and the generic one only inside
    // the icon bundle. Either is enough.
    const bool found = (ownIcon && Image::imageNamed(*ownIcon)) || (genericIcon && icons::bundleIconNamed(*genericIcon));
    EXPECT_TRUE(found) << name << " has no icon";
  }
  // These two are required whatever the list holds.
  for (const char* name : {"generic.png", "folder.png"}) EXPECT_NE(icons::bundleIconNamed(name), nullptr) << name;
}

TEST(PlaceholderPicturesTest, AreInTheBundleAtTheirSizes) {
  const struct {
    const char* name;
    Size size;
  } rows[] = {{"VideoIconLarge", {256, 256}}, {"AlbumIconLarge", {256, 256}}, {"AudioPlayerNoArtwork", {300, 300}}};
  for (const auto& row : rows) {
    const std::shared_ptr<Image> picture = Image::imageNamed(row.name);
    ASSERT_NE(picture, nullptr) << row.name;
    EXPECT_EQ(picture->size(), row.size) << row.name;
  }
}

}  // namespace
}  // namespace platform
