#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/TableViewController.h"

class KLFileType;

// The file types of one category, a checkmark on each the browser may offer to download; a
// tap switches that. Types of the custom category may also be deleted, which takes them out
// of the settings and the registry; deleting the last one goes back to the categories.
// Made with make<KLFileTypesController>(category) and pushed by the categories screen; main
// thread only.
class KLFileTypesController final : public platform::TableViewController {
 public:
  // The category of the user's own types.
  static constexpr const char* customCategory = "Custom File Types";

  // The screen of `category`, with the registry's types of that category as they are now.
  KLFileTypesController(platform::MakeKey key, std::string category);

  [[nodiscard]] const std::string& category() const { return category_; }
  [[nodiscard]] const std::vector<std::shared_ptr<KLFileType>>& types() const { return types_; }

  void viewDidLoad() override;

  std::size_t numberOfRowsInSection(platform::TableView& tableView, std::size_t section) override;
  std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& tableView,
                                                                 const platform::IndexPath& indexPath) override;
  bool canEditRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
  void commitEditingStyle(platform::TableView& tableView, platform::TableViewCellEditingStyle editingStyle,
                          const platform::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;

 private:
  [[nodiscard]] bool isCustom() const { return category_ == customCategory; }

  std::string category_;
  std::vector<std::shared_ptr<KLFileType>> types_;
};
