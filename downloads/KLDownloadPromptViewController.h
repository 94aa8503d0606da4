#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/base/URL.h"
#include "platform/ui/TableViewController.h"
#include "platform/ui/TextField.h"

namespace platform {
class TableViewCell;
}

// The "Download File" form: the address of a file, the name to save it under and the folder
// below the downloads folder it goes into (chosen in the file browser's folder picker). Save
// hands the three to the downloads list, which stores the download and starts it; Cancel
// stores nothing. Presented modally in a navigation controller of its own, for one use.
//
// Save first ends the editing of a field, so what the fields show is what is saved. A name
// left empty counts as none: it comes from the address, as it does when none was typed.
// Once there is a name, the name row shows it, and a later address leaves it as it is.
// Main thread only.
class KLDownloadPromptViewController : public platform::TableViewController, public platform::TextFieldDelegate {
 public:
  static constexpr int urlFieldTag = 1;
  static constexpr int nameFieldTag = 2;

  // The form for `remoteFileURL` (none: to be typed), saving into the downloads folder.
  KLDownloadPromptViewController(platform::MakeKey key, std::optional<platform::URL> remoteFileURL);

  [[nodiscard]] const std::optional<platform::URL>& remoteURL() const { return remoteURL_; }
  // The absolute path of the destination folder.
  [[nodiscard]] const std::optional<std::string>& downloadLocation() const { return downloadLocation_; }
  [[nodiscard]] const std::optional<std::string>& filename() const { return filename_; }
  // Made when their rows first show; null before.
  [[nodiscard]] const std::shared_ptr<platform::TextField>& urlField() const { return urlField_; }
  [[nodiscard]] const std::shared_ptr<platform::TextField>& nameField() const { return nameField_; }

  // Save: hands the download to the list when there is an address, then closes the form.
  void didTapAddDownload();
  void didTapCancel();
  // Where both fields sit in their rows: 20 points in from either side, 44 high.
  [[nodiscard]] platform::Rect textFieldFrame();

  void viewDidLoad() override;

  std::size_t numberOfSectionsInTableView(platform::TableView& tableView) override;
  std::size_t numberOfRowsInSection(platform::TableView& tableView, std::size_t section) override;
  std::optional<std::string> titleForHeaderInSection(platform::TableView& tableView, std::size_t section) override;
  std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& tableView,
                                                                 const platform::IndexPath& indexPath) override;
  // The destination row opens the folder picker.
  void didSelectRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;

  // Return gives up the keyboard.
  bool textFieldShouldReturn(platform::TextField& textField) override;
  // The address field's text becomes the address (none when it is no URL), and names the
  // file while no name is set; the name field's text becomes the name.
  void textFieldDidEndEditing(platform::TextField& textField) override;

 private:
  // A field made for its row's cell: placeholder, Done key, this form as delegate.
  [[nodiscard]] std::shared_ptr<platform::TextField> makeField(const std::string& placeholder, int tag);
  // The address's last path component; none without an address or when it names no file.
  [[nodiscard]] std::optional<std::string> nameFromAddress() const;
  [[nodiscard]] std::string destinationTitle() const;

  std::optional<platform::URL> remoteURL_;
  std::optional<std::string> downloadLocation_;
  std::optional<std::string> filename_;
  std::shared_ptr<platform::TextField> urlField_;
  std::shared_ptr<platform::TextField> nameField_;
};
