#pragma once

#include <functional>
#include <string>

#include "platform/ui/TableViewController.h"

// The modal screen "File Attributes" of one entry of the documents area, opened from the
// file browser by a long press or a row's accessory button, inside a navigation controller
// of its own. So far its title and its Cancel and Done items, both of which close it.
// Main thread only.
class KLFileDetailViewController : public platform::TableViewController {
 public:
  // `filePath`, the entry's absolute path; `directory`, the name of the folder holding it.
  KLFileDetailViewController(platform::MakeKey key, std::string filePath, std::string directory);

  [[nodiscard]] const std::string& filePath() const { return filePath_; }
  [[nodiscard]] const std::string& directory() const { return directory_; }
  // Called after every rename.
  [[nodiscard]] const std::function<void()>& renameBlock() const { return renameBlock_; }
  void setRenameBlock(std::function<void()> block);

  void viewDidLoad() override;

  void cancelPressed();
  void donePressed();

 private:
  std::string filePath_;
  std::string directory_;
  std::function<void()> renameBlock_;
};
