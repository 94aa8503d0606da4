#pragma once

#include <string>
#include <vector>

#include "platform/ui/TableViewController.h"

// The file-type categories of the registry, sorted without regard to case, and below them
// the user's own types when there are any; a tap opens the category's types. Its Add button
// opens the form that adds a type of the user's own. Re-reads the registry and the settings
// each time it is about to appear. Made with make<KLCategoriesController>() by the settings
// screen, which pushes it; main thread only.
class KLCategoriesController final : public platform::TableViewController {
 public:
  explicit KLCategoriesController(platform::MakeKey key);

  // Without the custom category, which has a section of its own.
  [[nodiscard]] const std::vector<std::string>& categories() const { return categories_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // Presents the add-type form in a navigation controller of its own.
  void didTapAdd();

  std::size_t numberOfSectionsInTableView(platform::TableView& tableView) override;
  std::size_t numberOfRowsInSection(platform::TableView& tableView, std::size_t section) override;
  std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& tableView,
                                                                 const platform::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;

 private:
  std::vector<std::string> categories_;
};
