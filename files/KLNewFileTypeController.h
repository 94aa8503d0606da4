#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/Subscription.h"
#include "platform/ui/TableViewController.h"

namespace platform {
class BarButtonItem;
class TextField;
}  // namespace platform

// The form "Add File Type": a name, extensions and MIME types, the last two as lists
// separated by commas. Save files the type under the custom category of the settings, in
// place of one of the same name, and has the registry read the custom types again. Save
// stays disabled until there is a name and at least one extension or MIME type; empty
// pieces and the dots before an extension are left out. Presented, inside a navigation
// controller of its own, by the categories screen; main thread only.
class KLNewFileTypeController final : public platform::TableViewController {
 public:
  // The tags of the three fields, by section.
  static constexpr int nameFieldTag = 10;
  static constexpr int extensionsFieldTag = 11;
  static constexpr int mimeTypesFieldTag = 12;

  explicit KLNewFileTypeController(platform::MakeKey key);

  // The pieces of a list as it is typed: split at commas, spaces and tabs trimmed from both
  // ends, empty pieces left out.
  [[nodiscard]] static std::vector<std::string> listPieces(const std::string& text);
  // The extensions of a list as it is typed: its pieces without their leading dots.
  [[nodiscard]] static std::vector<std::string> extensionPieces(const std::string& text);

  void viewDidLoad() override;

  void cancelPressed();
  // Files the type and closes the form; nothing while the form is incomplete.
  void savePressed();

  std::size_t numberOfSectionsInTableView(platform::TableView& tableView) override;
  std::size_t numberOfRowsInSection(platform::TableView& tableView, std::size_t section) override;
  std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& tableView,
                                                                 const platform::IndexPath& indexPath) override;
  std::optional<std::string> titleForHeaderInSection(platform::TableView& tableView, std::size_t section) override;
  std::optional<std::string> titleForFooterInSection(platform::TableView& tableView, std::size_t section) override;
  void didSelectRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;

 private:
  // Stores a field's new text by its tag.
  void textDidChange(const platform::TextField& field);
  [[nodiscard]] bool isComplete() const;
  [[nodiscard]] std::string trimmedName() const;

  std::vector<std::shared_ptr<platform::TextField>> fields_;
  std::vector<platform::Subscription> fieldObservations_;
  std::shared_ptr<platform::BarButtonItem> saveButton_;
  std::string nameText_;
  std::string extensionsText_;
  std::string mimeTypesText_;
};
