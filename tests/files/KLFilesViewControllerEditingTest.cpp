// The Files tab's editing: the toolbar, delete, new folder, swipe delete, and the clipboard
// on the app's pasteboard.
#include "files/KLFilesViewController.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Log.h"
#include "platform/storage/KeyedArchiver.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/TextField.h"
#include "tests/files/FilesTab.h"
#include "tests/support/fixtures/FileTree.h"

namespace {

namespace fs = std::filesystem;
using filestest::FilesTab;
using filestest::Names;
using testsupport::writeTextFile;
using Tree = std::map<std::string, std::string>;

// The downloads folder holds `files` (each with its name as contents) before the app starts.
void makeFiles(const Names& files) {
  for (const auto& name : files) writeTextFile(KLHelper::downloadsDirectory() + "/" + name, name);
}

// Checks that the toolbar exists only while editing. With no rows selected, the Trash, Action and
// Clipboard buttons each carry a trailing minus, and they lose it once rows are chosen.
TEST(FilesEditingTest, ToolbarShowsWhileEditingWithButtonsFollowingTheSelection) {
  makeFiles({"a.txt", "b.txt"});
  FilesTab tab;
  EXPECT_EQ(tab.toolbar(), "(hidden)");

  tab.tapEdit();
  EXPECT_EQ(tab.files->navigationItem()->rightBarButtonItem()->title(), "Done");
  EXPECT_EQ(tab.toolbar(), "Add Trash- Action- Clipboard-");

  tab.tapRow("a.txt");
  tab.tapRow("b.txt");
  EXPECT_EQ(tab.toolbar(), "Add Trash Action Clipboard");
  // Rows were tapped in the listing's own order, so the selected full paths are expected to follow
  // dirContents indices 0 and 1.
  EXPECT_EQ(tab.files->selectedFilesFullPath(), (Names{tab.pathOf(tab.files->dirContents()[0]),
                                                       tab.pathOf(tab.files->dirContents()[1])}))
      << "in row order";
  // Tapping a selected row again deselects it, which brings back the empty-selection toolbar.
  tab.tapRow("a.txt");
  tab.tapRow("b.txt");
  EXPECT_EQ(tab.toolbar(), "Add Trash- Action- Clipboard-");

  EXPECT_TRUE(testsupport::tap(*tab.files->shareButton()));
  // The handler is also called directly, so the empty-selection path is checked whatever the tap
  // did; with nothing selected, no sheet may appear.
  tab.files->shareButtonTapped();
  EXPECT_EQ(tab.alert(), nullptr) << "nothing to share";

  // A second Edit tap leaves editing and hides the toolbar again.
  tab.tapEdit();
  EXPECT_EQ(tab.toolbar(), "(hidden)");
}

// Checks that Delete asks for confirmation, with a title in the singular for 1 file and the plural
// for 3. Only the Delete answer removes the files.
TEST(FilesEditingTest, DeleteAsksWithTheCountAndRemovesOnlyOnConfirmation) {
  makeFiles({"a.txt", "b.txt", "c.txt", "d.txt"});
  FilesTab tab;
  tab.tapEdit();

  const struct {
    Names selected;
    const char* message;
  } cases[] = {{{"a.txt"}, "Delete 1 file?"}, {{"b.txt", "c.txt", "d.txt"}, "Delete 3 files?"}};
  for (const auto& row : cases) {
    for (const auto& name : row.selected) tab.tapRow(name);

    EXPECT_TRUE(testsupport::tap(*tab.files->trashButton()));
    ASSERT_TRUE(tab.alert());
    EXPECT_EQ(tab.alert()->title(), "Delete");
    EXPECT_EQ(tab.alert()->message(), row.message);
    EXPECT_EQ(testsupport::alertButtonTitles(*tab.alert()), (Names{"Cancel", "Delete"}));
    tab.answerAlert("Cancel");
    for (const auto& name : row.selected) EXPECT_TRUE(fs::exists(tab.pathOf(name))) << name;

    // The trash button is tapped again without reselecting, so the selection must have survived
    // the Cancel answer.
    EXPECT_TRUE(testsupport::tap(*tab.files->trashButton()));
    tab.answerAlert("Delete");
    for (const auto& name : row.selected) EXPECT_FALSE(fs::exists(tab.pathOf(name))) << name;
    EXPECT_EQ(tab.toolbar(), "Add Trash- Action- Clipboard-") << "the buttons follow the cleared selection";
  }
  // All four files are gone after the two rounds; the footer uses the singular "File" even for
  // zero.
  EXPECT_TRUE(tab.rowTitles().empty());
  EXPECT_EQ(tab.footer(), "0 File, Zero KB");
}

// Checks that the OK button of the New Directory alert is enabled only for a name a folder can
// take. Empty, a slash, "." and ".." are refused; a name with a space is allowed.
TEST(FilesEditingTest, NewFolderTakesOnlyANameTheFileSystemCanHold) {
  FilesTab tab;
  tab.tapEdit();
  EXPECT_TRUE(testsupport::tap(*tab.files->createDirButton()));
  const auto alert = tab.alert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "New Directory");
  EXPECT_EQ(alert->message(), "Enter Directory Name");
  const auto field = alert->textFields().front();
  EXPECT_EQ(field->clearButtonMode(), platform::TextFieldViewMode::Always);

  const struct {
    const char* typed;
    bool accepted;
  } cases[] = {{"", false}, {"a/b", false}, {"..", false}, {".", false}, {"Live 2017", true}};
  // Keys are sent through the alert's window, so they reach whichever view is first responder.
  auto& window = *alert->view()->window();
  // The text field must already hold focus, or the typed keys would land elsewhere.
  ASSERT_TRUE(field->isFirstResponder());
  for (const auto& row : cases) {
    // Everything typed before selected and deleted, then the name typed.
    window.sendKey(platform::KeyPress{.text = "a", .control = true});
    testsupport::press(window, platform::Key::Backspace);
    testsupport::type(window, row.typed);
    // Index 1 is OK because Cancel comes first; the helper marks a disabled button with a
    // "(disabled)" suffix.
    EXPECT_EQ(testsupport::alertButtonTitles(*alert)[1], row.accepted ? "OK" : "OK (disabled)") << row.typed;
  }

  // The last case typed "Live 2017", so OK is enabled and creates that folder.
  tab.answerAlert("OK");
  EXPECT_TRUE(fs::is_directory(tab.pathOf("Live 2017")));
  EXPECT_EQ(tab.rowTitles(), Names{"Live 2017"});
  // The tab stays in editing after the folder is made, with nothing selected.
  EXPECT_EQ(tab.toolbar(), "Add Trash- Action- Clipboard-");
}

// Checks a swipe delete that matches the disk. It removes the file, animates a single Delete row
// update, and the footer drops from 3 to 2 files.
TEST(FilesEditingTest, SwipedRowGoesAtOnceAndTheFooterCountsOneLess) {
  makeFiles({"a.txt", "b.txt", "c.txt"});
  FilesTab tab;
  EXPECT_EQ(tab.footer().substr(0, 8), "3 Files,");
  // The log is cleared so the final check covers only the deletion.
  platform::clearLoggedMessages();

  tab.swipeRow("b.txt");
  tab.tapDeleteButton("b.txt");

  EXPECT_FALSE(fs::exists(tab.pathOf("b.txt")));
  EXPECT_EQ(tab.rowTitles(), (Names{"a.txt", "c.txt"}));
  ASSERT_FALSE(tab.table->rowUpdates().empty());
  EXPECT_EQ(tab.table->rowUpdates().back().kind, platform::TableView::RowUpdate::Kind::Delete);
  EXPECT_EQ(tab.table->rowUpdates().back().animation, platform::TableViewRowAnimation::Automatic);
  EXPECT_EQ(tab.footer().substr(0, 8), "2 Files,");
  EXPECT_TRUE(platform::loggedMessages().empty()) << platform::loggedMessages().front();
}

// Checks the swipe deletes where the listing and the disk disagree. The table is then reloaded to
// the disk's state, and no row animation is queued.
TEST(FilesEditingTest, SwipeDeleteThatDoesNotMatchTheDiskReloadsTheTable) {
  const struct {
    const char* name;
    std::function<void(FilesTab&)> meanwhile;
    Names rows;
  } cases[] = {
      {"the entry went already", [](FilesTab& tab) { fs::remove(tab.pathOf("b.txt")); }, {"a.txt"}},
      {"another entry came", [](FilesTab& tab) { writeTextFile(tab.pathOf("new.txt"), "n"); }, {"a.txt", "new.txt"}},
  };
  // One tab serves both cases; each round empties the downloads folder and refreshes, so both
  // start from a.txt and b.txt.
  FilesTab tab;
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    for (const auto& entry : fs::directory_iterator(tab.downloads)) fs::remove_all(entry.path());
    makeFiles({"a.txt", "b.txt"});
    tab.pullToRefresh();
    platform::clearLoggedMessages();
    // The number of updates before the delete is kept. An unchanged count afterwards shows a plain
    // reload rather than an animated row removal.
    const auto updates = tab.table->rowUpdates().size();
    tab.swipeRow("b.txt");
    // The disk changes between the swipe and the tap on Delete.
    row.meanwhile(tab);

    tab.tapDeleteButton("b.txt");

    EXPECT_EQ(tab.rowTitles(), row.rows);
    // The controller's own listing must match the rows shown, not the state before the swipe.
    EXPECT_EQ(tab.files->dirContents().size(), row.rows.size());
    EXPECT_EQ(tab.table->rowUpdates().size(), updates) << "reloaded, not animated";
    EXPECT_TRUE(platform::loggedMessages().empty()) << platform::loggedMessages().front();
  }
}

// Checks that a copy task stays on the pasteboard after pasting, so each Paste makes another copy
// beside the original.
TEST(FilesEditingTest, CopyPastesBesideTheOriginalsAsOftenAsAsked) {
  makeFiles({"a.txt", "b.txt"});
  FilesTab tab;
  tab.tapEdit();
  // With no selection and no task waiting, the clipboard button opens no sheet.
  EXPECT_EQ(tab.clipboardChoices(), Names{"(no sheet)"}) << "disabled: nothing to copy or paste";

  tab.tapRow("a.txt");
  EXPECT_EQ(tab.clipboardChoices(), (Names{"Cancel", "Copy", "Cut"}));
  tab.chooseFromClipboard("Copy");
  EXPECT_EQ(tab.files->selectedFiles(), Names{"a.txt"}) << "still editing with its selection";

  // Deselecting a.txt leaves nothing selected, yet Clipboard stays enabled because the copy task
  // is still waiting.
  tab.tapRow("a.txt");
  EXPECT_EQ(tab.toolbar(), "Add Trash- Action- Clipboard") << "a task waits to be pasted";
  EXPECT_EQ(tab.clipboardChoices(), (Names{"Cancel", "Paste"}));
  // The first paste makes "a copy.txt" and the second "a copy 1.txt".
  tab.chooseFromClipboard("Paste");
  tab.chooseFromClipboard("Paste");

  // "a copy 1.txt" sorts before "a copy.txt" because at the seventh character a space (0x20) is
  // less than a dot (0x2E).
  EXPECT_EQ(tab.rowTitles(), (Names{"a copy 1.txt", "a copy.txt", "a.txt", "b.txt"}));
  // makeFiles wrote each file's name as its contents, so "a.txt" inside the copy proves it came
  // from a.txt.
  EXPECT_EQ(testsupport::readTextFile(tab.pathOf("a copy 1.txt")), "a.txt");
  EXPECT_EQ(tab.toolbar(), "Add Trash- Action- Clipboard");

  tab.tapRow("b.txt");
  // With both a selection and a waiting task, the sheet offers Copy, Cut and Paste together.
  EXPECT_EQ(tab.clipboardChoices(), (Names{"Cancel", "Copy", "Cut", "Paste"}));
}

// Checks that Cut only records a task. The first Paste moves the file; later Pastes, here or
// elsewhere, do nothing.
TEST(FilesEditingTest, CutMovesOnTheFirstPasteOnly) {
  makeFiles({"a.txt", "keep.txt"});
  fs::create_directories(KLHelper::downloadsDirectory() + "/Box");
  FilesTab tab;
  tab.tapEdit();
  tab.tapRow("a.txt");
  tab.chooseFromClipboard("Cut");
  EXPECT_TRUE(fs::exists(tab.pathOf("a.txt"))) << "nothing moves before the paste";

  // Editing is left so that tapping Box enters it instead of selecting it, and is then turned on
  // again inside Box to paste.
  tab.tapEdit();
  tab.tapRow("Box");
  tab.tapEdit();
  tab.chooseFromClipboard("Paste");
  EXPECT_EQ(tab.rowTitles(), Names{"a.txt"});
  // The move used up the task, so this paste inside Box and the next one at the top change
  // nothing.
  tab.chooseFromClipboard("Paste");
  tab.tapBack();
  tab.chooseFromClipboard("Paste");

  // Only Box/a.txt and keep.txt remain, with folder mode 0755 and file mode 0644.
  EXPECT_EQ(testsupport::describeTree(tab.downloads),
            (Tree{{"Box", "folder 0755"}, {"Box/a.txt", "file 0644 a.txt"}, {"keep.txt", "file 0644 keep.txt"}}));
  EXPECT_EQ(tab.rowTitles(), (Names{"Box", "keep.txt"}));
}

// Checks that a copied folder cannot be pasted inside itself or any folder below it, but can be
// pasted beside itself.
TEST(FilesEditingTest, FolderIsNeverPastedIntoItselfOrBelowItself) {
  fs::create_directories(KLHelper::downloadsDirectory() + "/A/Inner");
  FilesTab tab;
  tab.tapEdit();
  tab.tapRow("A");
  tab.chooseFromClipboard("Copy");
  tab.tapEdit();

  // Each round enters the next folder down with editing off, then pastes with editing on.
  for (const char* folder : {"A", "Inner"}) {
    tab.tapRow(folder);
    tab.tapEdit();
    tab.chooseFromClipboard("Paste");
    tab.tapEdit();
  }

  EXPECT_EQ(testsupport::describeTree(tab.downloads), (Tree{{"A", "folder 0755"}, {"A/Inner", "folder 0755"}}));
  tab.tapBack();
  tab.tapBack();
  tab.tapEdit();
  tab.chooseFromClipboard("Paste");
  // Pasting at the top gives "A copy", with no extension added for a folder.
  EXPECT_EQ(tab.rowTitles(), (Names{"A", "A copy"})) << "beside itself it may go";
}

// Checks that every malformed pasteboard task is treated as no task at all. Each case differs from
// a valid copy task in one way, and the valid task is then read back as a Copy of a.txt in the
// downloads folder.
TEST(FilesEditingTest, TaskThatIsNotExactlyOneOfOursIsNoTask) {
  makeFiles({"a.txt"});
  const std::string downloads = KLHelper::downloadsDirectory();
  const std::string outside = fs::path(downloads).parent_path().string();
  const platform::Dictionary good{{"Files", platform::Array{"a.txt"}}, {"Directory", downloads}, {"Action", "1"}};
  // Builds a copy of the valid task with one key replaced, so each case breaks exactly one rule.
  const auto with = [&good](const std::string& key, platform::Value value) {
    auto task = good;
    task[key] = std::move(value);
    return platform::Value(task);
  };
  auto withExtra = good;
  withExtra["Extra"] = "x";
  auto withoutAction = good;
  withoutAction.erase("Action");
  const struct {
    const char* name;
    std::optional<platform::Value> task;
  } cases[] = {
      {"not an archive", std::nullopt},
      {"not a dictionary", platform::Value(platform::Array{"a.txt"})},
      {"an extra entry", platform::Value(withExtra)},
      {"no action", platform::Value(withoutAction)},
      {"action 3", with("Action", "3")},
      {"action as a number", with("Action", 1)},
      {"a name with a slash", with("Files", platform::Array{"../a.txt"})},
      {"a name that is not text", with("Files", platform::Array{7})},
      {"no names", with("Files", platform::Array{})},
      {"names that are no list", with("Files", "a.txt")},
      {"a folder outside the downloads folder", with("Directory", outside)},
      {"a folder that is not there", with("Directory", downloads + "/Gone")},
  };
  FilesTab tab;
  tab.tapEdit();
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    // The case with no task puts four bytes on the pasteboard that are not an archive.
    const auto data = row.task ? platform::KeyedArchiver::archivedDataWithRootObject(*row.task)
                               : std::optional(platform::Data{'j', 'u', 'n', 'k'});
    ASSERT_TRUE(data);
    // The data is stored under the controller's own pasteboard type, so the rejection comes from
    // the content and not from the type.
    KLHelper::pasteboard()->setData(*data, KLFilesViewController::filesPasteboardType);

    EXPECT_EQ(tab.files->findTaskDictionaryFromPasteboard(), std::nullopt);
    // The toolbar is refreshed by hand because setting the pasteboard alone does not update it.
    tab.files->updateEditingToolbar();
    EXPECT_EQ(tab.toolbar(), "Add Trash- Action- Clipboard-");
    tab.tapRow("a.txt");
    EXPECT_EQ(tab.clipboardChoices(), (Names{"Cancel", "Copy", "Cut"}));
    // Deselecting the row returns the tab to an empty selection for the next case.
    tab.tapRow("a.txt");
  }

  KLHelper::pasteboard()->setData(*platform::KeyedArchiver::archivedDataWithRootObject(platform::Value(good)),
                                  KLFilesViewController::filesPasteboardType);
  EXPECT_EQ(tab.files->findTaskDictionaryFromPasteboard(),
            (KLFilesViewController::PasteboardTask{{"a.txt"}, downloads, KLFilesViewController::ClipboardAction::Copy}));
}

}  // namespace
