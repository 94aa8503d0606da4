// The "File Attributes" screen as a person meets it from the Files tab: its rows for files
// and folders, renaming, the copy menu and "Open with...".
#include "files/KLFileDetailViewController.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/KLHelper.h"
#include "platform/base/Path.h"
#include "platform/kits/DocumentInteractionController.h"
#include "platform/storage/FileManager.h"
#include "platform/ui/Label.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/TableViewCell.h"
#include "tests/files/FilesTab.h"
#include "platform/base/Clock.h"
#include "tests/support/fixtures/FileTree.h"
#include "tests/support/fixtures/PrivateDesktop.h"

namespace {

namespace fs = std::filesystem;
using filestest::FilesTab;
using filestest::Names;
using platform::IndexPath;
using testsupport::writeTextFile;

// Where each row sits, as the first test's expected list bears out: section 0 holds Name,
// Directory and Open with...; section 1 starts with Type, Size and MIME-Type, and then has the
// creation and modification dates at rows 3 and 4.
const IndexPath nameRow{0, 0};
const IndexPath directoryRow{0, 1};
const IndexPath openWithRow{0, 2};
const IndexPath typeRow{1, 0};
const IndexPath sizeRow{1, 1};
const IndexPath mimeTypeRow{1, 2};

// The Files tab with the details of one of its entries open.
struct DetailsScreen {
  // Opens the entry's details by its row's accessory button, in the tab's current folder.
  void open(const std::string& name) {
    // The accessory button, not the row itself: tapping a folder's row enters it, as tapRow does
    // in the folder test below.
    ASSERT_TRUE(testsupport::tapRowAccessory(*tab.table, tab.rowOf(name))) << name;
    // The details come up modally, wrapped in a navigation controller presented from the tab bar
    // controller, so the screen is found as its top view controller.
    const auto navigation = std::dynamic_pointer_cast<platform::NavigationController>(tab.tabs->presentedViewController());
    ASSERT_TRUE(navigation);
    details = std::dynamic_pointer_cast<KLFileDetailViewController>(navigation->topViewController());
    ASSERT_TRUE(details);
    table = details->tableView();
    // Counted, and still passed on to the list's reload.
    details->setRenameBlock([this, reload = details->renameBlock()] {
      // The screen's own block is captured by value before being replaced, so calling reload runs
      // the list's reload and not this wrapper again; each open wraps the newly shown screen's
      // block afresh.
      ++renames;
      reload();
    });
  }

  // Null for a row that has no cell in view; rows and value turn that into "(out of view)".
  [[nodiscard]] std::shared_ptr<platform::TableViewCell> cell(const IndexPath& indexPath) const {
    return table->cellForRowAtIndexPath(indexPath);
  }

  // Each row as "Title: value", the name's value from its field, once the size is in.
  [[nodiscard]] Names rows() const {
    // The size is filled in after the screen shows, reading "Loading..." until then, so the rows
    // are read only once it has changed.
    EXPECT_TRUE(testsupport::runMainLoopUntil([&] { return value(sizeRow) != "Loading..."; }));
    Names shown;
    // Section by section, row by row, so the list keeps the screen's order and the tests can
    // compare it whole.
    for (std::size_t section = 0; section < table->numberOfSections(); ++section) {
      for (std::size_t row = 0; row < table->numberOfRowsInSection(section); ++row) {
        const auto shownCell = cell({section, row});
        shown.push_back(shownCell ? shownCell->textLabel()->text() + ": " + value({section, row}) : "(out of view)");
      }
    }
    return shown;
  }

  [[nodiscard]] std::string value(const IndexPath& indexPath) const {
    const auto shownCell = cell(indexPath);
    if (!shownCell) return "(out of view)";
    // The Name row holds its value in an editable text field set as its accessory view; every
    // other row shows it in the detail label.
    if (const auto field = std::dynamic_pointer_cast<platform::TextField>(shownCell->accessoryView())) {
      return field->text();
    }
    return shownCell->detailTextLabel()->text();
  }

  // Taps into the Name field, types a new name in place of the old and presses Return.
  void rename(const std::string& name) const {
    // Only focusing the field through a tap lets the typed text replace its contents; Return then
    // commits the name, which calls the rename block even when the name is refused.
    const auto field = details->nameField();
    ASSERT_TRUE(testsupport::tap(*field));
    ASSERT_TRUE(field->isFirstResponder());
    auto& window = *field->window();
    testsupport::replaceTypedText(window, name);
    testsupport::press(window, platform::Key::Return);
  }

  // Closes the screen with its Done item.
  void close() const {
    // Done is the left item; dismissal finishes on the main loop, so the wait keeps the next open
    // from finding the old screen still presented.
    ASSERT_TRUE(testsupport::tap(*details->navigationItem()->leftBarButtonItem()));
    ASSERT_TRUE(testsupport::runMainLoopUntil([&] { return tab.tabs->presentedViewController() == nullptr; }));
  }

  // What Copy on the row leaves on the general pasteboard after a long press on it (on the
  // virtual clock); "(no menu)" when the press shows none, or one without Copy (the row is
  // then tapped as the finger lifts). The menu draws no buttons, so its action is chosen
  // through the table.
  [[nodiscard]] std::string copy(const IndexPath& indexPath) const {
    // Scrolling and laying out first make a cell exist for rows below the fold, such as the dates.
    table->scrollToRowAtIndexPath(indexPath, false);
    table->layoutIfNeeded();
    const auto pressed = table->cellForRowAtIndexPath(indexPath);
    if (!pressed) return "(out of view)";
    // On the row's title: the Name row's field takes touches of its own.
    EXPECT_TRUE(testsupport::longPress(*pressed->textLabel(), [] { platform::clock::advance(0.5); }));
    // Only a menu with exactly Copy counts; no menu, or any other set of actions, gives "(no
    // menu)".
    if (table->menuActions() != std::vector<platform::MenuAction>{platform::MenuAction::Copy}) return "(no menu)";
    EXPECT_TRUE(table->chooseMenuAction(platform::MenuAction::Copy));
    // "(nothing)" when the pasteboard holds no string.
    return platform::Pasteboard::generalPasteboard()->string().value_or("(nothing)");
  }

  FilesTab tab;
  std::shared_ptr<KLFileDetailViewController> details;
  std::shared_ptr<platform::TableView> table;
  // How many times the rename block ran since the first open; never reset between opens.
  int renames = 0;
};

// Sets both access and modification time to `seconds`, following a symbolic link; a failing call
// fails the test.
void setModificationDate(const std::string& path, time_t seconds) {
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Read back from the file system rather than fixed, since the creation date is whatever the write
// gave; empty when the attribute is not available.
std::string creationDateText(const std::string& path) {
  const auto attributes = platform::files::attributesOfItemAtPath(path);
  return attributes && attributes->creationDate ? KLHelper::stringForDate(*attributes->creationDate) : "";
}

TEST(FileDetails, AFileInTheDownloadsFolderShowsItsNameRootTypeSizeAndDates) {
  const std::string downloads = KLHelper::downloadsDirectory();
  writeTextFile(downloads + "/report.pdf", "%PDF-1.4\n%%EOF\n");
  // The modification date is pinned so the expected row can be built from the same number of
  // seconds.
  setModificationDate(downloads + "/report.pdf", 1'500'000'000);
  DetailsScreen screen;
  screen.open("report.pdf");

  EXPECT_EQ(screen.details->navigationItem()->title(), "File Attributes");
  // The 15 bytes are the PDF text's two lines: eight characters and a newline, then five and a
  // newline; Directory is "/" for an entry at the downloads root.
  EXPECT_EQ(screen.rows(), (Names{"Name: report.pdf", "Directory: /", "Open with...: ", "Type: PDF document",
                                  "Size: 15 bytes", "MIME-Type: application/pdf",
                                  "Creation Date: " + creationDateText(downloads + "/report.pdf"),
                                  "Modification Date: " + KLHelper::stringForDate(platform::Date{1'500'000'000})}));
  EXPECT_EQ(screen.table->headerViewForSection(0), nullptr);
  EXPECT_EQ(screen.cell(openWithRow)->accessoryType(), platform::TableViewCellAccessoryType::DisclosureIndicator);
  EXPECT_EQ(screen.cell(mimeTypeRow)->detailTextLabel()->lineBreakMode(), platform::LineBreakMode::TruncatingMiddle);

  // The right item closes the screen as well.
  EXPECT_TRUE(testsupport::tap(*screen.details->navigationItem()->rightBarButtonItem()));
  EXPECT_TRUE(testsupport::runMainLoopUntil([&] { return screen.tab.tabs->presentedViewController() == nullptr; }));
}

TEST(FileDetails, FoldersAndUnknownFilesNameTheirKindAndTheFolderTheyAreIn) {
  // Virtual time is needed for copy's long press at the end.
  platform::clock::useVirtualTime(platform::Date{1'500'000'000});
  const std::string downloads = KLHelper::downloadsDirectory();
  // A folder of the person's that happens to share the downloads folder's name.
  ASSERT_TRUE(fs::create_directories(downloads + "/Downloads/Music/Albums"));
  // The explicit length keeps the NUL byte and the three after it, which a plain literal would cut
  // off.
  writeTextFile(downloads + "/Downloads/Music/blob.unknownextension", std::string("\x00\x01\x02\xff", 4));
  DetailsScreen screen;
  screen.tab.tapRow("Downloads");
  screen.open("Music");
  // Directory names only the containing folder, "Downloads" here, not "/", even though the name
  // matches the root's.
  EXPECT_EQ(screen.value(directoryRow), "Downloads");
  EXPECT_EQ(screen.value(typeRow), "Directory");
  screen.close();

  screen.tab.tapRow("Music");
  screen.open("blob.unknownextension");
  EXPECT_EQ(screen.value(directoryRow), "Music");
  EXPECT_EQ(screen.value(typeRow), "File");
  EXPECT_EQ(screen.copy(typeRow), "File");
}

// (2 << 30) + 1 is 2,147,483,649 bytes, past the signed 32-bit range, and reads 2.1 GB in units of
// a billion; 5 << 30 is 5,368,709,120, past the unsigned range, and reads 5.4 GB.
TEST(FileDetails, SizesBeyondThirtyTwoBitsShowInFull) {
  const std::string downloads = KLHelper::downloadsDirectory();
  const struct {
    const char* name;
    std::uintmax_t bytes;
    const char* shown;
  } cases[] = {
      {"two.bin", (std::uintmax_t{2} << 30) + 1, "2.1 GB"},
      {"five.bin", std::uintmax_t{5} << 30, "5.4 GB"},
  };
  // Sparse: they take no room on the disk.
  for (const auto& file : cases) {
    writeTextFile(downloads + "/" + file.name, "");
    // Growing an empty file sets its length without writing the bytes.
    fs::resize_file(downloads + "/" + file.name, file.bytes);
  }
  DetailsScreen screen;
  for (const auto& file : cases) {
    screen.open(file.name);
    EXPECT_TRUE(testsupport::runMainLoopUntil([&] { return screen.value(sizeRow) != "Loading..."; }));
    EXPECT_EQ(screen.value(sizeRow), file.shown) << file.name;
    screen.close();
  }
}

TEST(FileDetails, ReturnRenamesOnceAndTheScreenFollowsTheNewName) {
  const std::string downloads = KLHelper::downloadsDirectory();
  writeTextFile(downloads + "/draft.txt", "text");
  DetailsScreen screen;
  screen.open("draft.txt");

  // The extension may change too; the file is moved within its folder.
  screen.rename("final.pdf");
  EXPECT_EQ(screen.renames, 1);
  EXPECT_FALSE(screen.details->nameField()->isFirstResponder());
  EXPECT_FALSE(fs::exists(downloads + "/draft.txt"));
  EXPECT_EQ(screen.details->filePath(), downloads + "/final.pdf");
  EXPECT_EQ(screen.value(nameRow), "final.pdf");
  // The tab's list shows only the new name because the wrapped block reloads it.
  EXPECT_EQ(screen.tab.rowTitles(), Names{"final.pdf"});

  // A second rename starts from where the first one left the file.
  screen.rename("last.txt");
  EXPECT_EQ(screen.renames, 2);
  EXPECT_EQ(screen.details->filePath(), downloads + "/last.txt");
  EXPECT_EQ(screen.tab.rowTitles(), Names{"last.txt"});
}

TEST(FileDetails, RefusedNamesLeaveTheFileAndShowItsNameAgain) {
  const std::string downloads = KLHelper::downloadsDirectory();
  writeTextFile(downloads + "/keep.txt", "mine");
  writeTextFile(downloads + "/taken.txt", "other");
  fs::create_directory(downloads + "/sub");
  DetailsScreen screen;
  screen.open("keep.txt");

  int renames = 0;
  // An existing name, names with a slash or leading up a level, "..", empty, and the unchanged
  // name: each is turned down, yet the block still runs once per attempt.
  for (const std::string refused : {"taken.txt", "sub/keep.txt", "../keep.txt", "..", "", "keep.txt"}) {
    screen.rename(refused);
    EXPECT_EQ(screen.renames, ++renames) << refused;
    EXPECT_EQ(screen.value(nameRow), "keep.txt") << refused;
    EXPECT_EQ(screen.details->filePath(), downloads + "/keep.txt") << refused;
  }
  EXPECT_EQ(testsupport::readTextFile(downloads + "/keep.txt"), "mine");
  EXPECT_EQ(testsupport::readTextFile(downloads + "/taken.txt"), "other");
  // The slash in "sub/keep.txt" must not move the file into the subfolder.
  EXPECT_TRUE(fs::is_empty(downloads + "/sub"));
  EXPECT_FALSE(fs::exists(KLHelper::documentsDirectory() + "/keep.txt"));
}

TEST(FileDetails, CopyPutsARowsValueOnTheGeneralPasteboardSaveForNameOpenWithAndSize) {
  platform::clock::useVirtualTime(platform::Date{1'500'000'000});
  const std::string downloads = KLHelper::downloadsDirectory();
  writeTextFile(downloads + "/report.pdf", "%PDF-1.4\n%%EOF\n");
  DetailsScreen screen;
  screen.open("report.pdf");
  const auto pasteboard = platform::Pasteboard::generalPasteboard();

  EXPECT_EQ(screen.copy(directoryRow), "/");
  EXPECT_EQ(screen.copy(typeRow), "PDF document");
  EXPECT_EQ(screen.copy(mimeTypeRow), "application/pdf");
  // Row 4 of section 1 is the modification date, compared with its shown text since that depends
  // on the clock.
  EXPECT_EQ(screen.copy({1, 4}), screen.value({1, 4}));

  // A known string shows whether copying the Name row changes the pasteboard: its menu offers
  // Copy, but the string stays.
  pasteboard->setString("before");
  EXPECT_EQ(screen.copy(nameRow), "before");
  EXPECT_EQ(screen.copy(sizeRow), "(no menu)");
  EXPECT_EQ(screen.copy(openWithRow), "(no menu)");
}

TEST(FileDetails, OpenWithListsTheApplicationsForTheTypeAndStartsTheChosenOneWithTheFile) {
  // The desktop records the arguments each application it lists is started with.
  const testsupport::PrivateDesktop desktop;
  const std::string downloads = KLHelper::downloadsDirectory();
  writeTextFile(downloads + "/notes.txt", "Some text.\n");
  writeTextFile(downloads + "/blob.unknownextension", std::string("\x00\x01\x02\xff", 4));
  DetailsScreen screen;
  screen.open("blob.unknownextension");
  // Looked up afresh each time, since the presented sheet changes as it opens and closes.
  const auto sheet = [&] { return std::dynamic_pointer_cast<platform::AlertController>(screen.details->presentedViewController()); };

  EXPECT_TRUE(testsupport::tapRow(*screen.table, openWithRow));
  ASSERT_TRUE(sheet());
  EXPECT_EQ(sheet()->title(), "Open with...");
  // For a type no application takes, the sheet holds a fixed message and Cancel alone.
  EXPECT_EQ(sheet()->message(), platform::DocumentInteractionController::noApplicationMessage);
  EXPECT_EQ(testsupport::alertButtonTitles(*sheet()), Names{"Cancel"});
  ASSERT_TRUE(testsupport::tapAlertButtonTitled(*sheet(), "Cancel"));
  ASSERT_TRUE(testsupport::runMainLoopUntil([&] { return sheet() == nullptr; }));
  screen.close();

  // After a rename the menu hands over the file under its new name.
  screen.open("notes.txt");
  screen.rename("renamed notes.txt");
  EXPECT_TRUE(testsupport::tapRow(*screen.table, openWithRow));
  // Tapping Open with... leaves no row selected.
  EXPECT_EQ(screen.table->indexPathForSelectedRow(), std::nullopt);
  ASSERT_TRUE(sheet());
  auto choices = testsupport::alertButtonTitles(*sheet());
  std::sort(choices.begin(), choices.end());
  // Sorted, because the sheet's order of applications is not fixed.
  EXPECT_EQ(choices, (Names{"Cancel", "Other", "Recorder"}));
  ASSERT_TRUE(testsupport::tapAlertButtonTitled(*sheet(), "Recorder"));
  // The chosen application gets the full path under the new name.
  EXPECT_EQ(desktop.recordedArguments(), Names{downloads + "/renamed notes.txt"});
}

}  // namespace
