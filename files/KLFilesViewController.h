#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files/KLFileCell.h"
#include "platform/ui/Layer.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/SearchController.h"
#include "platform/ui/TableViewController.h"
#include "ui/KLTableViewCellModelSource.h"

namespace platform {
class BarButtonItem;
enum class BarButtonSystemItem;
class Button;
class Label;
}  // namespace platform

// The Files tab's screen: the entries of one folder below the downloads folder, one row each
// in the order the file system lists them. A person walks into folders and back, pulls to
// read the folder again, asks for an entry's details, and in editing deletes, creates
// folders, shares and copies or cuts entries into a task on the app's pasteboard, to paste
// later into whatever folder shows. The footer counts the entries and shows the folder's
// size, computed off the main thread.
//
// One browse-mode instance exists for the process (sharedInstance()); the download form
// makes folder pickers, which hand the chosen folder to their selection block. The screen
// never enters, lists or changes a folder that resolves outside the downloads folder (a link
// an archive left, say); a start folder outside it is taken as the downloads folder itself.
// Main thread only, but for the folder size.
class KLSearchResultsTableViewController;

class KLFilesViewController : public platform::TableViewController,
                              public KLFileCellDelegate,
                              public KLTableViewCellModelSource,
                              public platform::SearchResultsUpdating,
                              public platform::SearchBarDelegate {
 public:
  enum class Type { Browse = 0, FolderPicker = 1 };
  enum class ClipboardAction { Copy = 1, Cut = 2 };

  // What Copy or Cut leaves on the pasteboard: entry names, the folder holding them, and
  // whether pasting copies or moves them.
  struct PasteboardTask {
    std::vector<std::string> files;
    std::string directory;
    ClipboardAction action;
    bool operator==(const PasteboardTask&) const = default;
  };

  static constexpr const char* filesPasteboardType = "com.kavlinapps.vexmo.files-pasteboard-type";
  // Under this key the table's layer records the slide of a folder change.
  static constexpr const char* reloadAnimationKey = "UITableViewReloadDataAnimationKey";

  // The Files tab's screen, on the downloads folder; made on first use.
  [[nodiscard]] static std::shared_ptr<KLFilesViewController> sharedInstance();

  // A screen on `directory` (an absolute path).
  KLFilesViewController(platform::MakeKey key, const std::string& directory, Type type);

  [[nodiscard]] Type type() const { return type_; }
  [[nodiscard]] const std::string& dirPath() const { return dirPath_; }
  [[nodiscard]] const std::string& dirName() const { return dirName_; }
  [[nodiscard]] const std::vector<std::string>& dirContents() const { return dirContents_; }
  // The folders above the current one, the downloads folder first; empty there.
  [[nodiscard]] const std::vector<std::string>& directories() const { return directories_; }
  // Called by Select in a folder picker with the folder that shows.
  [[nodiscard]] const std::function<void(const std::string&)>& directorySelectionBlock() const {
    return directorySelectionBlock_;
  }
  void setDirectorySelectionBlock(std::function<void(const std::string&)> block);

  // Made on first use.
  [[nodiscard]] const std::shared_ptr<platform::Button>& backButton();
  [[nodiscard]] const std::shared_ptr<platform::Label>& footerLabel();

  // Lists the folder again, updates the footer, reloads the table and ends the refresh.
  void reloadFiles();
  // Enters `path`, a folder of the current one, sliding in from the right; nothing for a
  // folder outside the downloads folder.
  void switchToNextDirectory(const std::string& path);

  // The editing toolbar: new folder, delete, share and clipboard, with flexible spaces.
  [[nodiscard]] std::vector<std::shared_ptr<platform::BarButtonItem>> barItems();
  [[nodiscard]] const std::shared_ptr<platform::BarButtonItem>& createDirButton();
  [[nodiscard]] const std::shared_ptr<platform::BarButtonItem>& trashButton();
  [[nodiscard]] const std::shared_ptr<platform::BarButtonItem>& shareButton();
  [[nodiscard]] const std::shared_ptr<platform::BarButtonItem>& clipboardButton();
  // Shows the toolbar while editing.
  void setEditing(bool editing, bool animated) override;
  // Delete and share need a selection; the clipboard a selection or a task to paste.
  void updateEditingToolbar();
  // The names, and the absolute paths, of the selected rows, in row order.
  [[nodiscard]] std::vector<std::string> selectedFiles();
  [[nodiscard]] std::vector<std::string> selectedFilesFullPath();
  void trashButtonTapped();
  void newDirectoryTapped();
  // Nothing without a selection.
  void shareButtonTapped();
  void copyAndCutButtonTapped();
  // Replaces the task on the app's pasteboard; nothing without names or folder.
  void saveFilesIntoPasteboard(const std::vector<std::string>& names, const std::string& directory,
                               ClipboardAction action);
  // The task on the app's pasteboard, read strictly: exactly the three entries, names that
  // are single path components, a folder inside the downloads folder, action "1" or "2".
  // Anything else is no task.
  [[nodiscard]] std::optional<PasteboardTask> findTaskDictionaryFromPasteboard() const;

  // The file-name search: its bar is the table's header; "Directory" searches the folder
  // that shows, "Recursive" everything below it too.
  [[nodiscard]] const std::shared_ptr<platform::SearchController>& searchController() const {
    return searchController_;
  }
  [[nodiscard]] const std::shared_ptr<KLSearchResultsTableViewController>& searchResultsTableViewController() const {
    return searchResultsTableViewController_;
  }
  [[nodiscard]] const std::vector<std::string>& searchResults() const { return searchResults_; }
  [[nodiscard]] const std::vector<std::string>& scopeItems() const { return scopeItems_; }
  // The scope a person last chose; none before the first choice, which searches as "Directory".
  [[nodiscard]] const std::optional<std::string>& currentScope() const { return currentScope_; }
  void updateSearchResultsForSearchController(platform::SearchController& searchController) override;
  // Runs the search into searchResults(); no text finds nothing.
  void updateFilteredContentForFilename(const std::optional<std::string>& filename);
  void selectedScopeButtonIndexDidChange(platform::SearchBar& searchBar, std::size_t selectedScope) override;

  // The grey section header with `title`, for a table `width` points wide.
  [[nodiscard]] static std::shared_ptr<platform::View> makeHeaderView(double width, const std::string& title);

  // Opens the details of the cell's entry, presented modally.
  void accessoryButtonTappedForCell(KLFileCell& cell) override;
  // The absolute path of the row's entry.
  [[nodiscard]] std::any modelForIndexPath(const platform::IndexPath& indexPath) override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  std::size_t numberOfRowsInSection(platform::TableView& tableView, std::size_t section) override;
  std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& tableView,
                                                                 const platform::IndexPath& indexPath) override;
  bool canEditRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
  // A swipe's delete: the row goes with an animation when the entry went and the folder
  // now lists the others; otherwise the table shows the new listing as it is.
  void commitEditingStyle(platform::TableView& tableView, platform::TableViewCellEditingStyle editingStyle,
                          const platform::IndexPath& indexPath) override;
  std::optional<double> heightForRowAtIndexPath(platform::TableView& tableView,
                                                const platform::IndexPath& indexPath) override;
  std::optional<double> heightForHeaderInSection(platform::TableView& tableView, std::size_t section) override;
  std::shared_ptr<platform::View> viewForHeaderInSection(platform::TableView& tableView, std::size_t section) override;
  void didSelectRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
  void didDeselectRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
  void accessoryButtonTappedForRowWithIndexPath(platform::TableView& tableView,
                                                const platform::IndexPath& indexPath) override;

 private:
  void backButtonTapped();
  // Starts a picker in a folder below the downloads folder, with the stack above it.
  void goToDirectory(const std::string& path);
  void reloadWithDirectory(const std::string& path);
  void animateTable(platform::TransitionSubtype direction);
  void updateFooter();
  void didTapSelectDirectory();
  void pasteTask(const PasteboardTask& task);
  void setUpSearchBar();

  [[nodiscard]] bool isRoot(const std::string& path) const;
  // "Files" at the downloads folder, else the folder's name.
  [[nodiscard]] std::string titleForFolder(const std::string& path) const;
  // The folder's path below the downloads folder: "/" there, "/Music/Live" further down.
  [[nodiscard]] std::string headerTitle() const;
  // `button`, made on first use as `item` running `action`.
  const std::shared_ptr<platform::BarButtonItem>& systemButton(std::shared_ptr<platform::BarButtonItem>& button,
                                                               platform::BarButtonSystemItem item,
                                                               void (KLFilesViewController::*action)());
  // A closure that runs `method` on this screen while it lives.
  [[nodiscard]] std::function<void()> weakAction(void (KLFilesViewController::*method)());

  Type type_;
  std::string rootPath_;
  std::string dirPath_;
  std::string dirName_;
  std::vector<std::string> dirContents_;
  std::vector<std::string> directories_;
  std::function<void(const std::string&)> directorySelectionBlock_;
  std::shared_ptr<platform::Button> backButton_;
  std::shared_ptr<platform::Label> footerLabel_;
  std::uint64_t footerUpdates_ = 0;
  std::shared_ptr<platform::BarButtonItem> createDirButton_;
  std::shared_ptr<platform::BarButtonItem> trashButton_;
  std::shared_ptr<platform::BarButtonItem> shareButton_;
  std::shared_ptr<platform::BarButtonItem> clipboardButton_;
  std::shared_ptr<platform::SearchController> searchController_;
  std::shared_ptr<KLSearchResultsTableViewController> searchResultsTableViewController_;
  std::vector<std::string> searchResults_;
  std::vector<std::string> scopeItems_;
  std::optional<std::string> currentScope_;
};
