/*
 * Checks the static KLFileType registry. Lookups return null until loadAllFileTypes fills it.
 * Extension and MIME lookups then match exactly, and the extension decides whenever it matches.
 * Custom types come from KLSettings, override built-ins when reloadCustomFileTypes runs, and are
 * replaced, not added to, by each reload. enabled reads the disabled list on every call. Path
 * typing, icon fallbacks and app launch, which loads built-ins and then custom types, are covered
 * last. The first test expects an empty registry, and the launch test loads only through the app
 * delegate.
 */
#include "files/KLFileType.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "core/KLSettings.h"
#include "platform/storage/AppHome.h"
#include "platform/ui/Application.h"
#include "platform/ui/Make.h"
#include "tests/support/OfflineConfiguration.h"
#include "tests/support/fixtures/FileTree.h"

namespace {

using platform::Array;
using platform::Dictionary;

// The category the add-type form files custom types under, also used here to find them in
// allCategories.
constexpr const char* customCategory = "Custom File Types";

// An entry as the add-type form writes it.
Dictionary customEntry(Array extensions, Array MIMETypes) {
  // The empty GenericType is why a custom type reports no image, video or audio kind.
  return {{"Extensions", std::move(extensions)},
          {"Mimetypes", std::move(MIMETypes)},
          {"Category", customCategory},
          {"GenericType", ""},
          {"DefaultAction", 0}};
}

// Turns a null type into "(none)", so lookups compare as plain strings.
std::string nameOf(const std::shared_ptr<KLFileType>& type) { return type ? type->name() : "(none)"; }

// Returns an empty list both before loading, when allCategories is null, and for an absent
// category, so callers never need a null check.
std::vector<std::string> namesIn(const std::string& category) {
  std::vector<std::string> names;
  const auto* categories = KLFileType::allCategories();
  if (!categories || !categories->contains(category)) return names;
  for (const auto& type : categories->at(category)) names.push_back(type->name());
  return names;
}

std::string imageName(const std::shared_ptr<platform::Image>& image) { return image ? image->name() : "(none)"; }

TEST(KLFileTypeTest, BuiltInTypesAreFoundByTheirExactKeysOnceLoaded) {
  // Before any load, lookups give null rather than an empty registry.
  EXPECT_EQ(KLFileType::fileTypeForExtension("mp3"), nullptr);
  EXPECT_EQ(KLFileType::allCategories(), nullptr);

  KLFileType::loadAllFileTypes();

  struct Lookup {
    std::optional<std::string> extension;
    std::optional<std::string> MIMEType;
    std::string expected;
  };
  // Keys match exactly: "MP3", " mp3" and "AUDIO/MPEG" all miss, and two nulls give nothing. With
  // both keys, "png" beats audio/mpeg. An unknown extension falls through to the MIME type, so it
  // gives MP4 video.
  const std::vector<Lookup> lookups = {
      {"mp3", std::nullopt, "MP3 audio"},     {"MP3", std::nullopt, "(none)"},
      {" mp3", std::nullopt, "(none)"},       {std::nullopt, "audio/mpeg", "MP3 audio"},
      {std::nullopt, "AUDIO/MPEG", "(none)"}, {std::nullopt, std::nullopt, "(none)"},
      {"png", "audio/mpeg", "PNG image"},     {"unknown", "video/mp4", "MP4 video"},
  };
  for (const Lookup& lookup : lookups) {
    SCOPED_TRACE(lookup.extension.value_or("(null)") + " " + lookup.MIMEType.value_or("(null)"));
    EXPECT_EQ(nameOf(KLFileType::fileTypeForExtension(lookup.extension, lookup.MIMEType)), lookup.expected);
    // The one-argument forms are checked only where the omitted key is null, so they must agree
    // with the two-argument call.
    if (!lookup.MIMEType) {
      EXPECT_EQ(nameOf(KLFileType::fileTypeForExtension(lookup.extension)), lookup.expected);
    }
    if (!lookup.extension) {
      EXPECT_EQ(nameOf(KLFileType::fileTypeForMIMEType(lookup.MIMEType)), lookup.expected);
    }
  }

  const auto zip = KLFileType::fileTypeForExtension("zip");
  ASSERT_TRUE(zip);
  EXPECT_EQ(zip->primaryMIMEType(), "application/zip");
  EXPECT_EQ(zip->category(), "Archives");
  EXPECT_FALSE(zip->forceExtensionUse());
  const auto archives = namesIn("Archives");
  // The zip type is also filed under its category, which is what the category screens list.
  EXPECT_NE(std::ranges::find(archives, "ZIP archive"), archives.end());
}

TEST(KLFileTypeTest, KindsFollowTheGenericType) {
  KLFileType::loadAllFileTypes();
  struct Kind {
    const char* extension;
    bool image, video, audio;
  };
  // zip has a generic type matching none of the three kinds, so all three flags stay false.
  for (const Kind& kind : {Kind{"png", true, false, false}, Kind{"mp4", false, true, false},
                           Kind{"mp3", false, false, true}, Kind{"zip", false, false, false}}) {
    SCOPED_TRACE(kind.extension);
    const auto type = KLFileType::fileTypeForExtension(kind.extension);
    ASSERT_TRUE(type);
    EXPECT_EQ(type->isImage(), kind.image);
    EXPECT_EQ(type->isVideo(), kind.video);
    EXPECT_EQ(type->isAudio(), kind.audio);
  }
}

TEST(KLFileTypeTest, CustomTypesWinAndAReloadReplacesThem) {
  KLFileType::loadAllFileTypes();
  auto& settings = KLSettings::sharedInstance();
  // "Broken" maps to a plain string instead of an entry dictionary, and the assertions below
  // expect it to be skipped.
  settings.setCustomFileTypes(
      Dictionary{{"My tunes", customEntry({"mp3", "tune"}, {"audio/x-tune"})}, {"Broken", "not an entry"}});

  // Reloading twice shows that a reload refiles custom types instead of appending a second copy.
  KLFileType::reloadCustomFileTypes();
  KLFileType::reloadCustomFileTypes();

  EXPECT_EQ(namesIn(customCategory), std::vector<std::string>{"My tunes"}) << "filed once after two reloads";
  const auto custom = KLFileType::fileTypeForExtension("mp3");
  ASSERT_EQ(nameOf(custom), "My tunes");
  // The custom mp3 type forces extension use and wins even when a conflicting video/mp4 MIME type
  // is passed.
  EXPECT_TRUE(custom->forceExtensionUse());
  EXPECT_FALSE(custom->isAudio()) << "a custom type has no generic type";
  EXPECT_EQ(KLFileType::fileTypeForExtension("mp3", "video/mp4"), custom);
  EXPECT_EQ(nameOf(KLFileType::fileTypeForMIMEType("audio/x-tune")), "My tunes");
  // audio/mpeg still finds the built-in type, because the custom entry lists only audio/x-tune.
  EXPECT_EQ(nameOf(KLFileType::fileTypeForMIMEType("audio/mpeg")), "MP3 audio");

  // Clearing the settings and reloading removes every custom key and restores the built-in mp3
  // type.
  settings.setCustomFileTypes(Dictionary{});
  KLFileType::reloadCustomFileTypes();

  EXPECT_EQ(nameOf(KLFileType::fileTypeForExtension("mp3")), "MP3 audio");
  EXPECT_EQ(KLFileType::fileTypeForExtension("tune"), nullptr);
  EXPECT_EQ(KLFileType::fileTypeForMIMEType("audio/x-tune"), nullptr);
  EXPECT_TRUE(namesIn(customCategory).empty());
}

// The same mp3 object flips state as the settings change, with no reload, so enabled reads the
// list on each call.
TEST(KLFileTypeTest, EnabledFollowsTheDisabledListAtOnce) {
  KLFileType::loadAllFileTypes();
  const auto mp3 = KLFileType::fileTypeForExtension("mp3");
  ASSERT_TRUE(mp3);
  auto& settings = KLSettings::sharedInstance();
  EXPECT_TRUE(mp3->enabled()) << "no list: every type is enabled";

  // Matching is by type name: listing "MP3 audio" disables mp3 and leaves png enabled.
  settings.setDisabledTypes(std::vector<std::string>{"ZIP archive", "MP3 audio"});
  EXPECT_FALSE(mp3->enabled());
  EXPECT_TRUE(KLFileType::fileTypeForExtension("png")->enabled());

  settings.setDisabledTypes(std::vector<std::string>{"ZIP archive"});
  EXPECT_TRUE(mp3->enabled());
}

TEST(KLFileTypeTest, FilesAreTypedByTheirNameWhenTheyCanBeRead) {
  KLFileType::loadAllFileTypes();
  // Real files are written because path typing depends on what exists on disk. "archive.RAR" is
  // deliberately upper case.
  const std::string folder = platform::apphome::temporaryDirectory();
  for (const char* name : {"song.mp3", "archive.RAR", "notes.unknown-kind"}) {
    testsupport::writeTextFile(folder + "/" + name, "contents");
  }

  struct Case {
    std::string name;
    std::optional<std::string> MIMEType;
    std::string type;
  };
  // A missing .mp3 yields neither a MIME type nor a type, yet a missing .rar still yields
  // application/rar and the RAR type. The upper-case .RAR on disk gives application/vnd.rar and
  // the same type. An unknown extension gives application/octet-stream and no type.
  const std::vector<Case> cases = {
      {"song.mp3", "audio/mpeg", "MP3 audio"},
      {"missing.mp3", std::nullopt, "(none)"},
      {"missing.rar", "application/rar", "RAR archive"},
      {"archive.RAR", "application/vnd.rar", "RAR archive"},
      {"notes.unknown-kind", "application/octet-stream", "(none)"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const std::string path = folder + "/" + row.name;
    EXPECT_EQ(KLFileType::mimeTypeForFileAtPath(path), row.MIMEType);
    EXPECT_EQ(nameOf(KLFileType::fileTypeForFilePath(path)), row.type);
  }
}

// Whatever the machine's MIME database calls a name, an extension the registry lists gives
// the registry's type for it; a folder has no type, whatever its name.
TEST(KLFileTypeTest, EveryListedExtensionGivesItsTypeAndFoldersHaveNone) {
  KLFileType::loadAllFileTypes();
  const std::string folder = platform::apphome::temporaryDirectory();
  // Walks every extension of every loaded type. The result is compared with the extension lookup,
  // not the owning type, because one extension may be listed by several types.
  for (const auto& [category, types] : *KLFileType::allCategories()) {
    for (const auto& type : types) {
      for (const std::string& extension : type->extensions()) {
        SCOPED_TRACE(type->name() + " ." + extension);
        const std::string path = folder + "/file." + extension;
        testsupport::writeTextFile(path, "contents");
        const auto listed = KLFileType::fileTypeForExtension(extension);
        ASSERT_NE(listed, nullptr);
        EXPECT_EQ(nameOf(KLFileType::fileTypeForFilePath(path)), listed->name());
      }
    }
  }
  // Names the MIME database gives no type, or another one.
  EXPECT_EQ(nameOf(KLFileType::fileTypeForFilePath(folder + "/file.log")), "Plain text");
  // Like .log above, these names get the registry's type even though the system MIME database maps
  // them to no type or to another one.
  EXPECT_EQ(nameOf(KLFileType::fileTypeForFilePath(folder + "/file.text")), "Plain text");
  EXPECT_EQ(nameOf(KLFileType::fileTypeForFilePath(folder + "/file.opus")), "Opus audio");

  // A directory with a type's extension in its name gets neither a MIME type nor a file type.
  const std::string album = folder + "/Album.mp3";
  std::filesystem::create_directory(album);
  EXPECT_EQ(KLFileType::mimeTypeForFileAtPath(album), std::nullopt);
  EXPECT_EQ(KLFileType::fileTypeForFilePath(album), nullptr);
}

TEST(KLFileTypeTest, IconsComeFromTheMIMETypeThenTheGenericTypeThenGeneric) {
  KLFileType::loadAllFileTypes();
  // Builds an unregistered type straight from a dictionary, so the icon fallbacks can be driven by
  // its MIME list and generic type alone.
  const auto typeWith = [](Array MIMETypes, const char* genericType) {
    return std::make_shared<KLFileType>("Test type",
                                        Dictionary{{"Mimetypes", std::move(MIMETypes)}, {"GenericType", genericType}});
  };
  // The fallback order is: an icon named after the MIME type, then the Icons.bundle icon of the
  // generic type, then Icons.bundle/generic.png. The generic icon is also used for an unmatched
  // generic type, empty lists and a null type.
  EXPECT_EQ(imageName(KLFileType::iconForFileType(KLFileType::fileTypeForExtension("png"))), "image-png.png");
  EXPECT_EQ(imageName(KLFileType::iconForFileType(typeWith({"video/x-unknown"}, "video/x-generic"))),
            "Icons.bundle/video-x-generic.png");
  EXPECT_EQ(imageName(KLFileType::iconForFileType(typeWith({"x/none"}, "x/none"))), "Icons.bundle/generic.png");
  EXPECT_EQ(imageName(KLFileType::iconForFileType(typeWith({}, ""))), "Icons.bundle/generic.png");
  EXPECT_EQ(imageName(KLFileType::iconForFileType(nullptr)), "Icons.bundle/generic.png");
  EXPECT_EQ(imageName(KLFileType::iconForFolder()), "Icons.bundle/folder.png");
}

TEST(KLFileTypeTest, LaunchLoadsTheBuiltInTypesThenTheCustomOnes) {
  // The custom entry is stored before launch, so launch must load the built-in types first and
  // then let the custom mp3 replace the built-in one.
  KLSettings::sharedInstance().setCustomFileTypes(Dictionary{{"My tunes", customEntry({"mp3"}, {})}});

  testsupport::keepConfigurationServiceOnLoopback();
  platform::Application::sharedApplication().launch(platform::make<AppDelegate>());

  // zip stays built-in and the custom type is filed once, so launch loads custom types exactly
  // once on top of the built-ins.
  EXPECT_EQ(nameOf(KLFileType::fileTypeForExtension("mp3")), "My tunes");
  EXPECT_EQ(nameOf(KLFileType::fileTypeForExtension("zip")), "ZIP archive");
  EXPECT_EQ(namesIn(customCategory), std::vector<std::string>{"My tunes"});
}

}  // namespace
