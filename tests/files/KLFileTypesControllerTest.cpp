// The file-type screens as a person reaches them from the Settings tab: the categories, the
// types of one with their checkmarks, deleting custom types and adding one.
#include "files/KLFileTypesController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/KLSettings.h"
#include "files/KLCategoriesController.h"
#include "files/KLFileType.h"
#include "files/KLNewFileTypeController.h"
#include "platform/storage/UserDefaults.h"
#include "tests/core/SettingsTab.h"
#include "tests/support/Person.h"

namespace {

using platform::Dictionary;
using settingstest::Lines;
using settingstest::rowsOf;
using settingstest::rowTitled;

// One stored custom entry in the same shape as the add form's output, with a single extension and
// no MIME types.
Dictionary customType(const std::string& category, const std::string& extension) {
  return Dictionary{{"Category", category},
                    {"Extensions", platform::Array{extension}},
                    {"Mimetypes", platform::Array{}},
                    {"GenericType", ""},
                    {"DefaultAction", 0}};
}

// Custom types stored by an earlier run, before the app starts.
void storeCustomTypes(const Dictionary& types) {
  // Written straight to user defaults, so the entries exist before FileTypesScreens opens the
  // screens. The delete test shows that KLSettings reads the same entries back.
  auto& defaults = platform::UserDefaults::standardUserDefaults();
  defaults.setObject("customFileTypes_KL", types);
  defaults.synchronize();
}

// The Settings tab with its File Types row tapped.
struct FileTypesScreens : settingstest::SettingsTab {
  // Opens the categories screen by tapping the Settings row. Every test reaches the type screens
  // through this controller.
  FileTypesScreens() {
    EXPECT_TRUE(testsupport::tapRow(*table, rowTitled(*table, "File Types")));
    categories = top<KLCategoriesController>();
    EXPECT_TRUE(categories);
  }

  // The expectations show disclosure rows ending in " >" and enabled types ending in " ✓".
  [[nodiscard]] Lines categoryRows() const { return rowsOf(*categories->tableView()); }

  // Taps the row titled `title` of the screen on top, which is `Screen`.
  template <class Screen>
  std::shared_ptr<Screen> tapOnTop(const std::string& title) const {
    // The tapped screen is whatever table controller is on top, so calls must follow the
    // navigation order. The title is streamed into the failure, so a missing row names itself.
    const auto screen = top<platform::TableViewController>();
    EXPECT_TRUE(testsupport::tapRow(*screen->tableView(), rowTitled(*screen->tableView(), title))) << title;
    return top<Screen>();
  }

  std::shared_ptr<KLCategoriesController> categories;
};

// With no custom types, the five built-in categories appear alphabetically in a single section.
TEST(FileTypeScreens, WithoutCustomTypesTheCategoriesAreOneSection) {
  FileTypesScreens screens;
  EXPECT_EQ(screens.categories->title(), "File Types");
  EXPECT_EQ(screens.categoryRows(), (Lines{"Archives >", "Audio >", "Documents >", "Images >", "Video >"}));
}

TEST(FileTypeScreens, CustomTypesAddTheirSectionAndTheirOwnCategoriesSortAmongTheOthers) {
  storeCustomTypes({{"Comic", customType("comics", "cbz")}, {"Notes", customType("Custom File Types", "note")}});
  FileTypesScreens screens;

  // The lowercase "comics" sorts between Audio and Documents, so sorting ignores case. "Custom
  // File Types" stays after all of them in its own section.
  EXPECT_EQ(screens.categoryRows(),
            (Lines{"Archives >", "Audio >", "comics >", "Documents >", "Images >", "Video >", "Custom File Types >"}));
  const auto comics = screens.tapOnTop<KLFileTypesController>("comics");
  ASSERT_TRUE(comics);
  // A stored custom type starts enabled, so its row shows a checkmark.
  EXPECT_EQ(rowsOf(*comics->tableView()), Lines{"Comic ✓"});
}

TEST(FileTypeScreens, TappingATypeSwitchesItsCheckmarkAndWhetherTheBrowserOffersIt) {
  FileTypesScreens screens;
  const auto video = screens.tapOnTop<KLFileTypesController>("Video");
  ASSERT_TRUE(video);
  EXPECT_EQ(video->title(), "Video");
  // Built-in categories get no Edit button, and a left swipe raises no Delete confirmation.
  EXPECT_EQ(video->navigationItem()->rightBarButtonItem(), nullptr) << "built-in types cannot be edited";
  const auto table = video->tableView();
  // Index 5 is the MP4 video row in the Video list; the later checks rely on that position.
  EXPECT_EQ(rowsOf(*table).at(5), "MP4 video ✓");
  EXPECT_TRUE(testsupport::swipeRowLeft(*table, rowTitled(*table, "MP4 video")));
  EXPECT_EQ(table->rowShowingDeleteConfirmation(), std::nullopt) << "no Delete button";

  // One tap clears the checkmark, disables the type in the registry at once, stores its name in
  // disabledTypes and leaves no row selected.
  ASSERT_TRUE(testsupport::tapRow(*table, rowTitled(*table, "MP4 video")));
  EXPECT_EQ(rowsOf(*table).at(5), "MP4 video");
  EXPECT_FALSE(KLFileType::fileTypeForExtension("mp4")->enabled());
  EXPECT_EQ(KLSettings::sharedInstance().disabledTypes(), std::vector<std::string>{"MP4 video"});
  EXPECT_FALSE(table->indexPathForSelectedRow());

  // A second tap restores the checkmark and empties the list instead of leaving a stale name.
  ASSERT_TRUE(testsupport::tapRow(*table, rowTitled(*table, "MP4 video")));
  EXPECT_EQ(rowsOf(*table).at(5), "MP4 video ✓");
  EXPECT_TRUE(KLFileType::fileTypeForExtension("mp4")->enabled());
  EXPECT_EQ(KLSettings::sharedInstance().disabledTypes(), std::vector<std::string>{});
}

TEST(FileTypeScreens, DeletingTheLastCustomTypeGoesBackAndTheCustomSectionGoesWithIt) {
  storeCustomTypes({{"Comic", customType("Custom File Types", "cbz")}, {"Notes", customType("Custom File Types", "note")}});
  FileTypesScreens screens;
  const auto custom = screens.tapOnTop<KLFileTypesController>("Custom File Types");
  ASSERT_TRUE(custom);
  const auto table = custom->tableView();
  EXPECT_EQ(rowsOf(*table), (Lines{"Comic ✓", "Notes ✓"}));
  // Disabling Notes first shows that deleting a type keeps its name in disabledTypes.
  ASSERT_TRUE(testsupport::tapRow(*table, rowTitled(*table, "Notes")));  // disabled, then deleted
  // Only a custom category shows the Edit button.
  EXPECT_EQ(custom->navigationItem()->rightBarButtonItem(), custom->editButtonItem());

  ASSERT_TRUE(testsupport::swipeRowLeft(*table, rowTitled(*table, "Notes")));
  ASSERT_TRUE(testsupport::tapDeleteButton(*table, rowTitled(*table, "Notes")));
  EXPECT_EQ(rowsOf(*table), Lines{"Comic ✓"});
  EXPECT_EQ(KLFileType::fileTypeForExtension("note"), nullptr);
  // Deletion removes the entry from the registry and from the stored settings, leaving Comic
  // untouched.
  EXPECT_EQ(KLSettings::sharedInstance().customFileTypes(), (Dictionary{{"Comic", customType("Custom File Types", "cbz")}}));
  EXPECT_EQ(KLSettings::sharedInstance().disabledTypes(), std::vector<std::string>{"Notes"}) << "the name stays";

  // Edit switches the table into editing and renames the button to Done. The second tap ends
  // editing before the last row is swiped.
  ASSERT_TRUE(testsupport::tap(*custom->editButtonItem()));
  EXPECT_TRUE(table->isEditing());
  EXPECT_EQ(custom->editButtonItem()->title(), "Done");
  ASSERT_TRUE(testsupport::tap(*custom->editButtonItem()));
  ASSERT_TRUE(testsupport::swipeRowLeft(*table, {0, 0}));
  ASSERT_TRUE(testsupport::tapDeleteButton(*table, {0, 0}));

  // Deleting the last custom type pops back to the categories, where the custom section has gone.
  EXPECT_EQ(screens.navigation()->topViewController(), screens.categories) << "back to the categories";
  EXPECT_EQ(screens.categoryRows(), (Lines{"Archives >", "Audio >", "Documents >", "Images >", "Video >"}));
  EXPECT_EQ(KLFileType::fileTypeForExtension("cbz"), nullptr);
}

TEST(FileTypeScreens, AddFormSavesOnlyACompleteTypeWithItsListsCleanedUp) {
  FileTypesScreens screens;
  // The categories' right bar button presents the add form inside its own navigation controller
  // over the tab controller.
  ASSERT_TRUE(testsupport::tap(*screens.categories->navigationItem()->rightBarButtonItem()));
  const auto navigation = std::dynamic_pointer_cast<platform::NavigationController>(screens.tabs->presentedViewController());
  ASSERT_TRUE(navigation);
  const auto form = std::dynamic_pointer_cast<KLNewFileTypeController>(navigation->topViewController());
  ASSERT_TRUE(form);
  const auto table = form->tableView();
  const auto save = form->navigationItem()->rightBarButtonItem();
  EXPECT_EQ(form->title(), "Add File Type");
  EXPECT_EQ(form->navigationItem()->leftBarButtonItem()->title(), "Cancel");
  EXPECT_EQ(save->title(), "Save");
  EXPECT_EQ(table->numberOfSections(), 3U);
  // Each field's tag is nameFieldTag plus its section. The cancel test finds the extensions field
  // by extensionsFieldTag, which implies consecutive tags.
  const auto field = [&](std::size_t section) {
    return std::static_pointer_cast<platform::TextField>(table->cellForRowAtIndexPath({section, 0})->viewWithTag(
        KLNewFileTypeController::nameFieldTag + static_cast<int>(section)));
  };
  Lines texts;
  for (std::size_t section = 0; section < 3; ++section) {
    texts.push_back(form->titleForHeaderInSection(*table, section).value_or("") + ": " + field(section)->placeholder() +
                    " " + platform::describe(field(section)->frame()));
  }
  // Each placeholder shows an example value, and all three fields share one frame.
  EXPECT_EQ(texts, (Lines{"Name: JPEG image {15, 0, 345, 44}", "Extenions: jpeg, jpg, jpe {15, 0, 345, 44}",
                          "MIME Types: image/jpeg, image/jpg {15, 0, 345, 44}"}));
  EXPECT_EQ(form->titleForFooterInSection(*table, 2), "\n\nExtensions and mime types must be seperated by a coma");
  EXPECT_EQ(form->titleForFooterInSection(*table, 0), std::nullopt);

  // Save waits for a name and at least one extension or MIME type.
  const struct {
    const char* name;
    const char* extensions;
    const char* mimeTypes;
    bool complete;
  } cases[] = {{"Comic book", "", "", false},     {"Comic book", " , . ,", "\t", false},
               {"  ", "cbz", "", false},          {"Comic book", "", "application/x-cbz", true},
               {"Comic book", " .cbz, cbr ,,", "application/x-cbz , application/x-cbr", true}};
  // Every row retypes all three fields, so the last, complete row is what Save stores. Save needs
  // a non-blank name and at least one extension or MIME type left after commas, dots and
  // whitespace are stripped: " , . ," and "\t" count as empty.
  for (const auto& row : cases) {
    for (std::size_t section = 0; section < 3; ++section) {
      ASSERT_TRUE(testsupport::tap(*field(section)));
      testsupport::replaceTypedText(*form->view()->window(),
                                    section == 0 ? row.name : section == 1 ? row.extensions : row.mimeTypes);
    }
    EXPECT_EQ(save->isEnabled(), row.complete) << row.name << "|" << row.extensions << "|" << row.mimeTypes;
  }

  // " .cbz, cbr ,," is stored as ["cbz", "cbr"], and the MIME list is split on commas and trimmed
  // the same way.
  ASSERT_TRUE(testsupport::tap(*save));

  // Saving dismisses the form, files the type in the registry and refreshes the categories at
  // once.
  EXPECT_EQ(screens.tabs->presentedViewController(), nullptr);
  EXPECT_EQ(KLSettings::sharedInstance().customFileTypes(),
            (Dictionary{{"Comic book", Dictionary{{"Category", "Custom File Types"},
                                                  {"DefaultAction", 0},
                                                  {"Extensions", platform::Array{"cbz", "cbr"}},
                                                  {"GenericType", ""},
                                                  {"Mimetypes", platform::Array{"application/x-cbz", "application/x-cbr"}}}}}));
  EXPECT_EQ(KLFileType::fileTypeForExtension("cbr")->name(), "Comic book");
  EXPECT_EQ(screens.categoryRows().back(), "Custom File Types >") << "the categories show it at once";
}

TEST(FileTypeScreens, CancellingTheAddFormSavesNothing) {
  FileTypesScreens screens;
  ASSERT_TRUE(testsupport::tap(*screens.categories->navigationItem()->rightBarButtonItem()));
  const auto navigation = std::dynamic_pointer_cast<platform::NavigationController>(screens.tabs->presentedViewController());
  ASSERT_TRUE(navigation);
  const auto form = std::dynamic_pointer_cast<KLNewFileTypeController>(navigation->topViewController());
  ASSERT_TRUE(form);
  // Typing into the extensions field alone puts content in the form before Cancel is tapped.
  ASSERT_TRUE(testsupport::tap(*form->tableView()->cellForRowAtIndexPath({1, 0})->viewWithTag(
      KLNewFileTypeController::extensionsFieldTag)));
  testsupport::type(*form->view()->window(), "cbz");
  ASSERT_TRUE(testsupport::tap(*form->navigationItem()->leftBarButtonItem()));

  EXPECT_EQ(screens.tabs->presentedViewController(), nullptr);
  // Cancel writes nothing at all; customFileTypes stays absent rather than becoming an empty
  // dictionary.
  EXPECT_EQ(KLSettings::sharedInstance().customFileTypes(), std::nullopt);
}

// Settings an earlier run or another program left odd: a name disabled twice, a custom entry
// that is not a type.
TEST(FileTypeScreens, ATypeDisabledTwiceIsEnabledAgainByOneTap) {
  auto& defaults = platform::UserDefaults::standardUserDefaults();
  // The same name is stored twice, and one tap must remove both copies.
  defaults.setObject("disabledTypes_KL", platform::Array{"MP4 video", "MP4 video"});
  defaults.synchronize();
  FileTypesScreens screens;
  const auto video = screens.tapOnTop<KLFileTypesController>("Video");
  ASSERT_TRUE(video);
  const auto table = video->tableView();
  ASSERT_EQ(rowsOf(*table).at(5), "MP4 video");

  ASSERT_TRUE(testsupport::tapRow(*table, rowTitled(*table, "MP4 video")));

  EXPECT_EQ(rowsOf(*table).at(5), "MP4 video ✓");
  EXPECT_TRUE(KLFileType::fileTypeForExtension("mp4")->enabled());
  // After the tap the list is empty, not left holding the second copy.
  EXPECT_EQ(KLSettings::sharedInstance().disabledTypes(), std::vector<std::string>{});
}

TEST(FileTypeScreens, ACustomEntryThatIsNotATypeMakesNoCustomSection) {
  // Entries that are a string or an array instead of an entry dictionary are skipped, so no custom
  // section appears.
  storeCustomTypes({{"Broken", "not a type"}, {"Also broken", platform::Array{"cbz"}}});
  FileTypesScreens screens;
  EXPECT_EQ(screens.categoryRows(), (Lines{"Archives >", "Audio >", "Documents >", "Images >", "Video >"}));
}

}  // namespace
