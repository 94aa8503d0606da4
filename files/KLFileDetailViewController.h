#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/kits/DocumentInteractionController.h"
#include "platform/runtime/Subscription.h"
#include "platform/storage/FileManager.h"
#include "platform/ui/TableViewController.h"
#include "platform/ui/TextField.h"

// The modal screen "File Attributes" of one entry of the documents area, opened from the
// file browser by a long press or a row's accessory button, inside a navigation controller
// of its own. Section 0: the name, in a field that renames the entry when editing ends, the
// folder holding it ("/" for the downloads folder itself) and "Open with..."; section 1,
// "Attributes": type, size, MIME type and the two dates. A long press on a value row offers
// Copy, which puts the value on the general pasteboard. Main thread only.
class KLFileDetailViewController final : public platform::TableViewController,
                                         public platform::TextFieldDelegate,
                                         public platform::DocumentInteractionControllerDelegate {
 public:
  static constexpr const char* cellIdentifier = "KLFileDetailCell";

  // `filePath`, the entry's absolute path; `directory`, the name of the folder holding it.
  // The attributes are read here.
  KLFileDetailViewController(platform::MakeKey key, std::string filePath, std::string directory);

  // The entry's path; a successful rename moves it to the new name.
  [[nodiscard]] const std::string& filePath() const { return filePath_; }
  [[nodiscard]] const std::string& directory() const { return directory_; }
  // Those of filePath(), read at creation and after a rename; none when unreadable.
  [[nodiscard]] const std::optional<platform::files::FileAttributes>& fileAttributes() const {
    return fileAttributes_;
  }
  // Called after every rename, whether or not the file system took the name.
  [[nodiscard]] const std::function<void()>& renameBlock() const { return renameBlock_; }
  void setRenameBlock(std::function<void()> block);
  // That of the last "Open with..." menu.
  [[nodiscard]] const std::shared_ptr<platform::DocumentInteractionController>& documentInteractionController() const {
    return documentInteractionController_;
  }
  // The field of the Name row.
  [[nodiscard]] const std::shared_ptr<platform::TextField>& nameField() const { return nameField_; }

  void viewDidLoad() override;

  void cancelPressed();
  void donePressed();
  // The "Open with..." menu for the file at `path`, pointing into `view`; nothing for a path
  // that makes no file URL.
  void onOpenWith(const std::shared_ptr<platform::View>& view, const std::string& path);

  bool textFieldShouldReturn(platform::TextField& textField) override;
  std::shared_ptr<platform::ViewController> viewControllerForPreview(
      platform::DocumentInteractionController& controller) override;

  std::size_t numberOfSectionsInTableView(platform::TableView& tableView) override;
  std::size_t numberOfRowsInSection(platform::TableView& tableView, std::size_t section) override;
  std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& tableView,
                                                                 const platform::IndexPath& indexPath) override;
  std::optional<std::string> titleForHeaderInSection(platform::TableView& tableView, std::size_t section) override;
  void didSelectRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
  bool shouldShowMenuForRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
  bool canPerformAction(platform::TableView& tableView, platform::MenuAction action,
                        const platform::IndexPath& indexPath) override;
  void performAction(platform::TableView& tableView, platform::MenuAction action,
                     const platform::IndexPath& indexPath) override;

 private:
  enum class Row { Name, Directory, OpenWith, Type, Size, MIMEType, CreationDate, ModificationDate };

  [[nodiscard]] static std::optional<Row> rowAt(const platform::IndexPath& indexPath);
  // The text a row shows and copies; the size is left out, it is formatted off the main thread.
  [[nodiscard]] std::string valueOf(Row row) const;
  // Fills the Size cell once the text is made.
  void loadSize(const std::shared_ptr<platform::TableViewCell>& cell) const;
  // Renames the entry to the field's text, then shows where that left it.
  void rename();

  std::string filePath_;
  std::string directory_;
  std::optional<platform::files::FileAttributes> fileAttributes_;
  std::function<void()> renameBlock_;
  std::shared_ptr<platform::DocumentInteractionController> documentInteractionController_;
  std::shared_ptr<platform::TextField> nameField_;
  platform::Subscription nameFieldObservation_;
};
