// The file-name search as a person uses it in the Files tab: typing, scopes, the results'
// header, and what tapping or pressing a result does; and the walk itself on trees that
// show its rules (case, links, unreadable folders, order).
#include "files/KLFileSearch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "files/KLFileDetailViewController.h"
#include "files/KLSearchResultsTableViewController.h"
#include "platform/base/Clock.h"
#include "platform/ui/Device.h"
#include "platform/ui/KeyPress.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/SearchController.h"
#include "platform/ui/TextField.h"
#include "tests/files/FilesTab.h"
#include "tests/support/fixtures/FileTree.h"

namespace {

namespace fs = std::filesystem;
using filestest::FilesTab;
using filestest::Names;
using testsupport::writeTextFile;

// Takes a copy and sorts it, so expectations need not follow the search's own order.
Names sorted(Names names) {
  std::sort(names.begin(), names.end());
  return names;
}

// The paths found below `root`, relative to it and sorted; "(none)" for no answer.
Names found(const std::string& text, const std::string& root, bool recursive) {
  // The search answers with an optional list; no answer is shown as "(none)", which differs from
  // an empty list.
  const auto paths = KLFileSearch::findFilesWithFilenameContains(text, root, recursive);
  if (!paths) return {"(none)"};
  Names relative;
  // Drops the root and the slash after it, leaving paths relative to root.
  for (const auto& path : *paths) relative.push_back(path.substr(root.size() + 1));
  return sorted(relative);
}

// Rows trace the rules: one level matches "Song.MP3" and the "mp3s" folder; recursive adds what
// lies below; empty text matches nothing; non-ASCII and "STRASSE" match regardless of case; a link
// to a folder is matched by its own name but not entered; text containing a slash matches no
// single name.
TEST(KLFileSearchTest, MatchesNamesIgnoringCaseInTheChosenScope) {
  const std::string root = KLHelper::downloadsDirectory();
  writeTextFile(root + "/Song.MP3", "");
  writeTextFile(root + "/mp3s/inner.mp3", "");
  writeTextFile(root + "/Music/Live/live.mp3", "");
  writeTextFile(root + "/Music/Élan.txt", "");
  writeTextFile(root + "/Music/STRASSE.txt", "");
  writeTextFile(root + std::string("/Music/\xff-Raw.bin"), "");
  // The link inside Music leads to "mp3s", so entering it would list "inner.mp3" a second time
  // under "Music/linked".
  fs::create_directory_symlink(root + "/mp3s", root + "/Music/linked");

  struct Row {
    std::string text;
    bool recursive;
    Names expected;
  };
  const std::vector<Row> rows = {
      {"mp3", false, {"Song.MP3", "mp3s"}},
      {"mp3", true, {"Music/Live/live.mp3", "Song.MP3", "mp3s", "mp3s/inner.mp3"}},
      {"", true, {}},
      {"É", true, {"Music/Élan.txt"}},
      {"élan", true, {"Music/Élan.txt"}},
      {"strasse", true, {"Music/STRASSE.txt"}},
      // A name that is not UTF-8 is compared byte by byte.
      {"\xff-raw", true, {std::string("Music/\xff-Raw.bin")}},
      // A link to a folder is matched by its name and not entered.
      {"link", true, {"Music/linked"}},
      {"inner", true, {"mp3s/inner.mp3"}},
      {"music/live", true, {}},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(found(row.text, root, row.recursive), row.expected) << row.text << (row.recursive ? " recursive" : "");
  }
}

// Each level is named "live", so the expected order shows a folder listed before everything inside
// it, with full paths.
TEST(KLFileSearchTest, AMatchingFolderComesBeforeTheMatchesInsideIt) {
  const std::string root = KLHelper::downloadsDirectory();
  writeTextFile(root + "/live/live/live.txt", "");
  const auto paths = KLFileSearch::findFilesWithFilenameContains("LIVE", root, true);
  ASSERT_TRUE(paths);
  EXPECT_EQ(*paths, (Names{root + "/live", root + "/live/live", root + "/live/live/live.txt"}));
}

// A folder that cannot be listed spoils only a recursive search, which then gives no answer at
// all; a one-level search never opens it, and a missing root gives no answer either.
TEST(KLFileSearchTest, AnUnlistableFolderBelowEmptiesOnlyARecursiveSearch) {
  const std::string root = KLHelper::downloadsDirectory();
  writeTextFile(root + "/song.mp3", "");
  writeTextFile(root + "/locked/inside.mp3", "");
  // Mode 0 removes every permission, so listing "locked" fails for anyone who is not root.
  ASSERT_EQ(::chmod((root + "/locked").c_str(), 0), 0);
  // Run as another user when the tests run as root, who could list it anyway.
  EXPECT_TRUE(testsupport::runUnprivileged(root, [&] {
    return found("mp3", root, false) == Names{"song.mp3"} && found("mp3", root, true) == Names{"(none)"};
  }));
  EXPECT_EQ(found("mp3", root + "/missing", false), Names{"(none)"});
}

// A folder that can be listed but not searched (read without execute permission) shows
// its entries' names but not their attributes: none of them is matched or entered, and the
// answer is still an answer.
TEST(KLFileSearchTest, EntriesWhoseAttributesCannotBeReadAreSkipped) {
  const std::string root = KLHelper::downloadsDirectory();
  writeTextFile(root + "/song.mp3", "");
  writeTextFile(root + "/mp3 box/inside.mp3", "");
  writeTextFile(root + "/mp3 box/deeper/more.mp3", "");
  // Mode 0444 allows reading the names but not searching the folder; the folder's own name still
  // matches from root, and a one-level search inside it answers with an empty list.
  ASSERT_EQ(::chmod((root + "/mp3 box").c_str(), 0444), 0);
  EXPECT_TRUE(testsupport::runUnprivileged(root, [&] {
    return found("mp3", root, true) == Names{"mp3 box", "song.mp3"} &&
           found("mp3", root + "/mp3 box", false) == Names{};
  }));
}

// The matches of a plain depth-first walk in the listing's order (a matching folder before
// what it holds), with ASCII names lower-cased: the order the search must give.
Names walkInListingOrder(const fs::path& folder, const std::string& loweredText) {
  Names matches;
  // Follows the file system's listing order, which the search must reproduce exactly.
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    // The cast to unsigned char keeps bytes above 127 valid input for tolower, which lower-cases
    // only ASCII letters.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    if (name.find(loweredText) != std::string::npos) matches.push_back(entry.path().string());
    // Uses the link's own status, so a link to a folder is matched but never walked into.
    if (entry.symlink_status().type() != fs::file_type::directory) continue;
    const Names inside = walkInListingOrder(entry.path(), loweredText);
    matches.insert(matches.end(), inside.begin(), inside.end());
  }
  return matches;
}

// Builds 24 folders of 6 subfolders of 8 files and checks that two recursive searches agree with
// each other and with the plain walk.
TEST(KLFileSearchTest, TwoSearchesOfOneTreeGiveTheSameListInTheWalksOrder) {
  // Wide and deep enough to be read by several threads, with matches at every level.
  const std::string root = KLHelper::downloadsDirectory();
  for (int top = 0; top < 24; ++top) {
    const std::string folder = root + "/" + (top % 3 == 0 ? "Take " : "folder ") + std::to_string(top);
    for (int inner = 0; inner < 6; ++inner) {
      const std::string innerFolder = folder + "/" + (inner % 2 ? "inner " : "TAKEN ") + std::to_string(inner);
      for (int file = 0; file < 8; ++file) {
        writeTextFile(innerFolder + "/" + (file % 4 ? "file " : "mistake ") + std::to_string(file), "");
      }
    }
    writeTextFile(folder + "/take.txt", "");
  }
  const auto first = KLFileSearch::findFilesWithFilenameContains("take", root, true);
  const auto second = KLFileSearch::findFilesWithFilenameContains("take", root, true);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(*first, *second);
  EXPECT_EQ(*first, walkInListingOrder(root, "take"));
  // Traces the count: folders 0, 3, ..., 21 give 8 "Take" folders; each of the 24 has "take.txt";
  // inner folders 0, 2 and 4 give 3 "TAKEN" per folder, 72; files 0 and 4 give 2 "mistake" per
  // inner folder, 288; 392 in all.
  EXPECT_EQ(first->size(), 8u + 24 * 1 + 24 * 3 + 24 * 6 * 2);
}

// The search as the Files tab shows it.
struct SearchingTab : FilesTab {
  std::shared_ptr<platform::SearchBar> bar() const { return files->searchController()->searchBar(); }
  std::shared_ptr<KLSearchResultsTableViewController> results() const {
    return files->searchResultsTableViewController();
  }

  // Taps into the search field, unless it is being edited, and types `text`.
  void type(const std::string& text) const {
    // Taps only when the field is not already editing, so typing continues the text already there.
    if (!bar()->searchField()->isFirstResponder()) {
      EXPECT_TRUE(testsupport::tap(*bar()->searchField()));
    }
    testsupport::type(window(), text);
  }

  void deleteBackward() const { testsupport::press(window(), platform::Key::Backspace); }

  // Taps the first scope button whose title matches; a missing title is a test failure instead of
  // a silent no-op.
  void chooseScope(const std::string& title) const {
    for (const auto& button : bar()->scopeButtons()) {
      if (button->currentTitle() == title) {
        EXPECT_TRUE(testsupport::tap(*button)) << title;
        return;
      }
    }
    ADD_FAILURE() << "no scope " << title;
  }

  platform::Window& window() const { return *tabs->view()->window(); }

  // The rows' titles as the results show them, in their order.
  Names resultRows() const {
    Names titles;
    const auto table = results()->tableView();
    for (std::size_t row = 0; row < table->numberOfRowsInSection(0); ++row) {
      // A row that is not a file cell shows as a marker, so the comparison fails visibly instead
      // of crashing.
      const auto cell = std::dynamic_pointer_cast<KLFileCell>(table->cellForRowAtIndexPath({0, row}));
      titles.push_back(cell ? cell->titleLabel()->text() : "(not a file cell)");
    }
    return titles;
  }

  std::string resultsHeader() const {
    const auto view = results()->tableView()->headerViewForSection(0);
    // An absent header view is treated as having no subviews, leading to the "(no header)" marker.
    for (const auto& subview : view ? view->subviews() : std::vector<std::shared_ptr<platform::View>>{}) {
      if (const auto label = std::dynamic_pointer_cast<platform::Label>(subview)) return label->text();
    }
    return "(no header)";
  }

  // Finds the row of a full path in the results; when missing, it reports a failure and returns
  // the index one past the end.
  platform::IndexPath resultRow(const std::string& path) const {
    const auto& paths = results()->searchResults();
    const auto at = std::find(paths.begin(), paths.end(), path);
    if (at == paths.end()) ADD_FAILURE() << "no result " << path;
    return {0, static_cast<std::size_t>(at - paths.begin())};
  }
};

// Typing "mp" in the default Directory scope finds only the top-level file; Recursive adds
// "live.mp3"; "mp3" keeps both; "mp3x" finds none; then Directory with one deletion gives the
// top-level file again, and cancel puts the bar back at 44 points in the list's header.
TEST(FileSearchTabTest, TypingSearchesTheFolderShownAndTheScopeWidensIt) {
  writeTextFile(KLHelper::downloadsDirectory() + "/Song.MP3", "");
  writeTextFile(KLHelper::downloadsDirectory() + "/Music/Live/live.mp3", "");
  SearchingTab tab;
  EXPECT_EQ(tab.table->tableHeaderView(), tab.bar());
  EXPECT_EQ(tab.bar()->placeholder(), "Search filenames");
  EXPECT_EQ(tab.bar()->scopeButtonTitles(), (Names{"Directory", "Recursive"}));
  EXPECT_EQ(tab.bar()->frame().height(), 44);

  tab.type("mp");
  EXPECT_TRUE(tab.files->searchController()->isActive());
  EXPECT_EQ(tab.tabs->presentedViewController(), tab.files->searchController()) << "results over the browser";
  EXPECT_EQ(tab.resultRows(), Names{"Song.MP3"}) << "Directory until a scope is chosen";
  EXPECT_EQ(tab.resultsHeader(), "/Downloads");

  tab.chooseScope("Recursive");
  EXPECT_EQ(tab.files->currentScope(), "Recursive");
  EXPECT_EQ(sorted(tab.resultRows()), (Names{"Song.MP3", "live.mp3"}));
  tab.type("3");
  EXPECT_EQ(tab.resultRows().size(), 2u);
  tab.type("x");
  EXPECT_EQ(tab.resultRows(), Names{});

  tab.chooseScope("Directory");
  tab.deleteBackward();
  EXPECT_EQ(tab.resultRows(), Names{"Song.MP3"});

  EXPECT_TRUE(testsupport::tap(*tab.bar()->cancelButton()));
  EXPECT_FALSE(tab.files->searchController()->isActive());
  EXPECT_EQ(tab.tabs->presentedViewController(), nullptr);
  EXPECT_EQ(tab.bar()->text(), "");
  EXPECT_EQ(tab.table->tableHeaderView(), tab.bar());
  EXPECT_EQ(tab.bar()->superview(), tab.table) << "the bar back in the list's header";
  EXPECT_EQ(tab.bar()->frame().height(), 44);
  EXPECT_TRUE(testsupport::tapRow(*tab.table, tab.rowOf("Music"))) << "the folder's rows take taps again";
  EXPECT_EQ(tab.title(), "Music");
}

// On phone and pad, the active bar sits just below the status bar with two rows, and the results
// fill the space down to the tab bar.
TEST(FileSearchTabTest, WhileSearchingTheBarStaysOnTopOfTheResultsAndTheTabBarStays) {
  writeTextFile(KLHelper::downloadsDirectory() + "/notes.txt", "");
  for (const auto idiom : {platform::UserInterfaceIdiom::Phone, platform::UserInterfaceIdiom::Pad}) {
    platform::Device::currentDevice().setUserInterfaceIdiom(idiom);
    SearchingTab tab;
    tab.type("no");
    const auto results = tab.results()->tableView();
    const platform::Rect bar = tab.bar()->convertRectToView(tab.bar()->bounds(), nullptr);
    const platform::Rect shown = results->convertRectToView(results->bounds(), nullptr);
    const platform::Rect tabBar = tab.tabs->tabBar()->convertRectToView(tab.tabs->tabBar()->bounds(), nullptr);
    EXPECT_EQ(bar.origin.y, platform::statusBarHeight) << "at the top, below the status bar";
    EXPECT_EQ(bar.height(), 2 * platform::SearchBar::rowHeight) << "the field's row and the scopes' row";
    EXPECT_EQ(shown.origin.y, bar.origin.y + bar.height()) << "the results right below it";
    EXPECT_EQ(shown.origin.y + shown.height(), tabBar.origin.y) << "down to the tab bar";
    EXPECT_TRUE(testsupport::touchReaches(*tab.bar()->cancelButton(),
                                          testsupport::middleInWindow(*tab.bar()->cancelButton())));

    // Another tab ends the search; the Files tab shows its folder again.
    EXPECT_TRUE(testsupport::tapTab(*tab.tabs, 0));
    EXPECT_FALSE(tab.files->searchController()->isActive());
    EXPECT_EQ(tab.tabs->presentedViewController(), nullptr);
    EXPECT_TRUE(testsupport::tapTab(*tab.tabs, filestest::filesTab));
    EXPECT_TRUE(testsupport::tapRow(*tab.table, tab.rowOf("notes.txt")));
    EXPECT_TRUE(tab.alert()) << "the folder's rows take taps again";
  }
}

// Inside Music, "i" in Recursive finds only "Live": neither "song.mp3" nor "notes.txt" contains an
// "i", and the searched folder itself is not a result.
TEST(FileSearchTabTest, TappingAResultEntersAFolderOrOffersTheViewers) {
  writeTextFile(KLHelper::downloadsDirectory() + "/Music/Live/song.mp3", "");
  writeTextFile(KLHelper::downloadsDirectory() + "/Music/notes.txt", "");
  SearchingTab tab;
  tab.tapRow("Music");
  tab.type("i");
  tab.chooseScope("Recursive");
  EXPECT_EQ(tab.resultsHeader(), "/Music");
  EXPECT_EQ(sorted(tab.resultRows()), (Names{"Live"})) << "not Music/Live/song.mp3 nor the folder searched";

  // Tapping a folder result moves the browser there while the search stays up; after cancel, back
  // returns to Music.
  ASSERT_TRUE(testsupport::tapRow(*tab.results()->tableView(), tab.resultRow(tab.pathOf("Music/Live"))));
  EXPECT_EQ(tab.title(), "Live");
  EXPECT_TRUE(tab.files->searchController()->isActive()) << "the search stays shown";
  EXPECT_TRUE(testsupport::tap(*tab.bar()->cancelButton()));
  EXPECT_EQ(tab.title(), "Live");
  tab.tapBack();
  EXPECT_EQ(tab.title(), "Music") << "back leads where the search began";

  tab.type("notes");
  EXPECT_EQ(tab.files->currentScope(), "Recursive") << "kept from the search before";
  // A file result instead offers the viewers in an alert shown over the search controller.
  ASSERT_TRUE(testsupport::tapRow(*tab.results()->tableView(), tab.resultRow(tab.pathOf("Music/notes.txt"))));
  const auto menu = std::dynamic_pointer_cast<platform::AlertController>(
      tab.files->searchController()->presentedViewController());
  ASSERT_TRUE(menu) << "the viewer menu over the results";
  EXPECT_EQ(testsupport::alertButtonTitles(*menu), (Names{"Cancel", "Preview"}));
}

TEST(FileSearchTabTest, AccessoryAndLongPressOpenTheResultsDetails) {
  // Virtual time lets the long press below advance the clock by hand rather than wait.
  platform::clock::useVirtualTime(platform::Date{1'500'000'000});
  writeTextFile(KLHelper::downloadsDirectory() + "/Music/report.pdf", "%PDF");
  SearchingTab tab;
  tab.type("report");
  tab.chooseScope("Recursive");
  const auto details = [&]() -> std::shared_ptr<KLFileDetailViewController> {
    const auto navigation =
        std::dynamic_pointer_cast<platform::NavigationController>(tab.results()->presentedViewController());
    return navigation ? std::dynamic_pointer_cast<KLFileDetailViewController>(navigation->topViewController()) : nullptr;
  };
  const auto row = tab.resultRow(tab.pathOf("Music/report.pdf"));

  ASSERT_TRUE(testsupport::tapRowAccessory(*tab.results()->tableView(), row));
  ASSERT_TRUE(details());
  EXPECT_EQ(details()->filePath(), tab.pathOf("Music/report.pdf"));
  EXPECT_EQ(details()->directory(), "Music");
  // A rename there makes the browser read its folder again.
  writeTextFile(tab.pathOf("new.txt"), "");
  // The rename callback makes the browser read its folder again, so the file written just before
  // now appears.
  details()->renameBlock()();
  EXPECT_EQ(tab.rowTitles(), (Names{"Music", "new.txt"}));
  ASSERT_TRUE(testsupport::tap(*details()->navigationItem()->leftBarButtonItem()));
  ASSERT_TRUE(testsupport::runMainLoopUntil([&] { return details() == nullptr; }));

  const auto cell = std::dynamic_pointer_cast<KLFileCell>(tab.results()->tableView()->cellForRowAtIndexPath(row));
  ASSERT_TRUE(cell);
  // Holding the cell for 0.5 seconds of virtual time opens the details again.
  EXPECT_TRUE(testsupport::longPress(*cell, [] { platform::clock::advance(0.5); }));
  EXPECT_TRUE(details());
}

// A folder picker's own search result moves only the picker's folder; the Files tab under it stays
// at the downloads folder.
TEST(FileSearchTabTest, APickersFolderResultMovesThePickerNotTheFilesTab) {
  writeTextFile(KLHelper::downloadsDirectory() + "/Music/Live/song.mp3", "");
  SearchingTab tab;
  auto picker =
      platform::make<KLFilesViewController>(KLHelper::downloadsDirectory(), KLFilesViewController::Type::FolderPicker);
  tab.files->presentViewController(platform::NavigationController::makeWithRootViewController(picker), true);
  testsupport::drainMainLoop();
  const auto& bar = picker->searchController()->searchBar();
  ASSERT_TRUE(testsupport::tap(*bar->searchField()));
  testsupport::type(tab.window(), "Mus");
  ASSERT_EQ(picker->searchResults(), Names{tab.pathOf("Music")});

  ASSERT_TRUE(testsupport::tapRow(*picker->searchResultsTableViewController()->tableView(), {0, 0}));
  EXPECT_EQ(picker->dirPath(), tab.pathOf("Music"));
  EXPECT_EQ(tab.files->dirPath(), KLHelper::downloadsDirectory());
}

}  // namespace
