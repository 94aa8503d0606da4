#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/Subscription.h"
#include "platform/ui/View.h"

namespace platform {

class Button;
class SearchBar;
class SearchController;
class TextField;

// Told what a person does with a search bar; every method defaults to doing nothing.
class SearchBarDelegate {
 public:
  virtual ~SearchBarDelegate() = default;
  // After every change a person makes to the text.
  virtual void textDidChange(SearchBar& /*searchBar*/, const std::string& /*searchText*/) {}
  // After a person chose another scope button.
  virtual void selectedScopeButtonIndexDidChange(SearchBar& /*searchBar*/, std::size_t /*selectedScope*/) {}
};

// A text field for a search, with a row of scope buttons below it and a Cancel button beside
// it, both shown while its search controller is active. Tapping into the field activates the
// controller; typing and choosing a scope tell the delegate (weak). Made with
// make<SearchBar>(frame), usually by its search controller. Main thread only.
class SearchBar : public View {
 public:
  static constexpr double rowHeight = 44;

  explicit SearchBar(MakeKey key, Rect frame = {});

  // The text input inside the bar, made on first use.
  [[nodiscard]] const std::shared_ptr<TextField>& searchField();
  [[nodiscard]] std::string text();
  void setText(std::string text);
  [[nodiscard]] std::string placeholder();
  void setPlaceholder(std::string placeholder);
  [[nodiscard]] std::optional<Color> barTintColor() const { return barTintColor_; }
  void setBarTintColor(std::optional<Color> color);

  [[nodiscard]] std::weak_ptr<SearchBarDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<SearchBarDelegate> delegate);

  [[nodiscard]] const std::vector<std::string>& scopeButtonTitles() const { return scopeButtonTitles_; }
  // One button per title; the first is selected.
  void setScopeButtonTitles(std::vector<std::string> titles);
  // Shown as the segments of a segmented control, the selected one filled with the tint.
  [[nodiscard]] const std::vector<std::shared_ptr<Button>>& scopeButtons() const { return scopeButtons_; }
  [[nodiscard]] std::size_t selectedScopeButtonIndex() const { return selectedScope_; }
  // Selects without telling the delegate; an index past the buttons is ignored.
  void setSelectedScopeButtonIndex(std::size_t index);
  [[nodiscard]] bool showsScopeBar() const { return showsScopeBar_; }
  void setShowsScopeBar(bool shows);

  [[nodiscard]] const std::shared_ptr<Button>& cancelButton();
  [[nodiscard]] bool showsCancelButton() const { return showsCancelButton_; }
  void setShowsCancelButton(bool shows);

  // The field in the top row, shortened by the Cancel button when it shows; the scope
  // buttons share the row below.
  void layoutSubviews() override;
  // The background, and the outline of the scope buttons while they show.
  void draw(Canvas& canvas) const override;

 protected:
  [[nodiscard]] std::string contentDescription() const override;

 private:
  friend class SearchController;

  void scopeButtonTapped(std::size_t index);
  void showSelectedScope();
  void searchFieldDidChange();
  void searchFieldDidBeginEditing();
  void cancelTapped();

  std::shared_ptr<TextField> searchField_;
  std::shared_ptr<Button> cancelButton_;
  std::optional<Color> barTintColor_;
  std::weak_ptr<SearchBarDelegate> delegate_;
  std::weak_ptr<SearchController> controller_;
  std::vector<std::string> scopeButtonTitles_;
  std::vector<std::shared_ptr<Button>> scopeButtons_;
  std::size_t selectedScope_ = 0;
  bool showsScopeBar_ = false;
  bool showsCancelButton_ = false;
  Subscription textChanges_;
  Subscription editingBegins_;
};

}  // namespace platform
