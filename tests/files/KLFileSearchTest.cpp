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
#include "platform/ui/GestureRecognizer.h"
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

Names sorted(Names names) {
  std::sort(names.begin(), names.end());
  return names;
}

// The paths found below `root`, relative to it and sorted; "(none)" for no answer.
Names found(const std::string& text, const std::string& root, bool recursive) {
  const auto paths = KLFileSearch::findFilesWithFilenameContains(text, root, recursive);
  if (!paths) return {"(none)"};
  Names relative;
  for (const auto& path : *paths) relative.push_back(path.substr(root.size() + 1));
  return sorted(relative);
}

TEST(KLFileSearchTest, MatchesNamesIgnoringCaseInTheChosenScope) {
  const std::string root = KLHelper::downloadsDirectory();
  writeTextFile(root + "/Song.MP3", "");
  writeTextFile(root + "/mp3s/inner.mp3", "");
  writeTextFile(root + "/Music/Live/live.mp3", "");
  writeTextFile(root + "/Music/Élan.txt", "");
  writeTextFile(root + "/Music/STRASSE.txt", "");
  writeTextFile(root + std::string("/Music/\xff-Raw.bin"), "");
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

TEST(KLFileSearchTest, AMatchingFolderComesBeforeTheMatchesInsideIt) {
  const std::string root = KLHelper::downloadsDirectory();
  writeTextFile(root + "/live/live/live.txt", "");
  const auto paths = KLFileSearch::findFilesWithFilenameContains("LIVE", root, true);
  ASSERT_TRUE(paths);
  EXPECT_EQ(*paths, (Names{root + "/live", root + "/live/live", root + "/live/live/live.txt"}));
}

TEST(KLFileSearchTest, AnUnlistableFolderBelowEmptiesOnlyARecursiveSearch) {
  const std::string root = KLHelper::downloadsDirectory();
  writeTextFile(root + "/song.mp3", "");
  writeTextFile(root + "/locked/inside.mp3", "");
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
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    if (name.find(loweredText) != std::string::npos) matches.push_back(entry.path().string());
    if (entry.symlink_status().type() != fs::file_type::directory) continue;
    const Names inside = walkInListingOrder(entry.path(), loweredText);
    matches.insert(matches.end(), inside.begin(), inside.end());
  }
  return matches;
}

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
  EXPECT_EQ(first->size(), 8u + 24 * 1 + 24 * 3 + 24 * 6 * 2);
}

// The search as the Files tab shows it.
struct SearchingTab : FilesTab {
  std::shared_ptr<platform::SearchBar> bar() const { return files->searchController()->searchBar(); }
  std::shared_ptr<KLSearchResultsTableViewController> results() const {
    return files->searchResultsTableViewController();
  }

  void type(const std::string& text) const {
    EXPECT_TRUE(bar()->searchField()->becomeFirstResponder());
    bar()->searchField()->insertText(text);
  }

  void chooseScope(const std::string& title) const {
    for (const auto& button : bar()->scopeButtons()) {
      if (button->currentTitle() == title) return button->tap();
    }
    ADD_FAILURE() << "no scope " << title;
  }

  // The rows' titles as the results show them, in their order.
  Names resultRows() const {
    Names titles;
    const auto table = results()->tableView();
    for (std::size_t row = 0; row < table->numberOfRowsInSection(0); ++row) {
      const auto cell = std::dynamic_pointer_cast<KLFileCell>(table->cellForRowAtIndexPath({0, row}));
      titles.push_back(cell ? cell->titleLabel()->text() : "(not a file cell)");
    }
    return titles;
  }

  std::string resultsHeader() const {
    const auto view = results()->tableView()->headerViewForSection(0);
    for (const auto& subview : view ? view->subviews() : std::vector<std::shared_ptr<platform::View>>{}) {
      if (const auto label = std::dynamic_pointer_cast<platform::Label>(subview)) return label->text();
    }
    return "(no header)";
  }

  platform::IndexPath resultRow(const std::string& path) const {
    const auto& paths = results()->searchResults();
    const auto at = std::find(paths.begin(), paths.end(), path);
    if (at == paths.end()) ADD_FAILURE() << "no result " << path;
    return {0, static_cast<std::size_t>(at - paths.begin())};
  }
};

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
  tab.bar()->searchField()->insertText("3");
  EXPECT_EQ(tab.resultRows().size(), 2u);
  tab.bar()->searchField()->insertText("x");
  EXPECT_EQ(tab.resultRows(), Names{});

  tab.chooseScope("Directory");
  tab.bar()->searchField()->deleteBackward();
  EXPECT_EQ(tab.resultRows(), Names{"Song.MP3"});

  tab.bar()->cancelButton()->tap();
  EXPECT_FALSE(tab.files->searchController()->isActive());
  EXPECT_EQ(tab.tabs->presentedViewController(), nullptr);
  EXPECT_EQ(tab.bar()->text(), "");
}

TEST(FileSearchTabTest, TappingAResultEntersAFolderOrOffersTheViewers) {
  writeTextFile(KLHelper::downloadsDirectory() + "/Music/Live/song.mp3", "");
  writeTextFile(KLHelper::downloadsDirectory() + "/Music/notes.txt", "");
  SearchingTab tab;
  tab.tapRow("Music");
  tab.type("i");
  tab.chooseScope("Recursive");
  EXPECT_EQ(tab.resultsHeader(), "/Music");
  EXPECT_EQ(sorted(tab.resultRows()), (Names{"Live"})) << "not Music/Live/song.mp3 nor the folder searched";

  ASSERT_TRUE(tab.results()->tableView()->tapRowAtIndexPath(tab.resultRow(tab.pathOf("Music/Live"))));
  EXPECT_EQ(tab.title(), "Live");
  EXPECT_TRUE(tab.files->searchController()->isActive()) << "the search stays shown";
  tab.tapBack();
  EXPECT_EQ(tab.title(), "Music") << "back leads where the search began";

  tab.bar()->searchField()->deleteBackward();
  tab.bar()->searchField()->insertText("notes");
  ASSERT_TRUE(tab.results()->tableView()->tapRowAtIndexPath(tab.resultRow(tab.pathOf("Music/notes.txt"))));
  const auto menu = std::dynamic_pointer_cast<platform::AlertController>(
      tab.files->searchController()->presentedViewController());
  ASSERT_TRUE(menu) << "the viewer menu over the results";
  EXPECT_EQ(testsupport::alertButtonTitles(*menu), (Names{"Cancel", "Preview"}));
}

TEST(FileSearchTabTest, AccessoryAndLongPressOpenTheResultsDetails) {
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

  ASSERT_TRUE(tab.results()->tableView()->tapAccessoryButtonForRowAtIndexPath(row));
  ASSERT_TRUE(details());
  EXPECT_EQ(details()->filePath(), tab.pathOf("Music/report.pdf"));
  EXPECT_EQ(details()->directory(), "Music");
  // A rename there makes the browser read its folder again.
  writeTextFile(tab.pathOf("new.txt"), "");
  details()->renameBlock()();
  EXPECT_EQ(tab.rowTitles(), (Names{"Music", "new.txt"}));
  details()->navigationItem()->leftBarButtonItem()->tap();
  ASSERT_FALSE(details());

  const auto cell = std::dynamic_pointer_cast<KLFileCell>(tab.results()->tableView()->cellForRowAtIndexPath(row));
  ASSERT_TRUE(cell);
  cell->touchAndHoldRecognizer()->touchesBegan();
  platform::clock::advance(0.5);
  testsupport::drainMainLoop();
  cell->touchAndHoldRecognizer()->touchesEnded();
  EXPECT_TRUE(details());
}

TEST(FileSearchTabTest, APickersFolderResultMovesThePickerNotTheFilesTab) {
  writeTextFile(KLHelper::downloadsDirectory() + "/Music/Live/song.mp3", "");
  SearchingTab tab;
  auto picker =
      platform::make<KLFilesViewController>(KLHelper::downloadsDirectory(), KLFilesViewController::Type::FolderPicker);
  tab.files->presentViewController(platform::NavigationController::makeWithRootViewController(picker), true);
  const auto& bar = picker->searchController()->searchBar();
  ASSERT_TRUE(bar->searchField()->becomeFirstResponder());
  bar->searchField()->insertText("Mus");
  ASSERT_EQ(picker->searchResults(), Names{tab.pathOf("Music")});

  ASSERT_TRUE(picker->searchResultsTableViewController()->tableView()->tapRowAtIndexPath({0, 0}));
  EXPECT_EQ(picker->dirPath(), tab.pathOf("Music"));
  EXPECT_EQ(tab.files->dirPath(), KLHelper::downloadsDirectory());
}

}  // namespace
