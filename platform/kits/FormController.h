#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/kits/Form.h"
#include "platform/runtime/Subscription.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"

namespace platform {
class Switch;
class ViewController;
}  // namespace platform

namespace platform::forms {

// The row of one field. Text, address and number rows hold a text field at the right of
// their title; switch rows a switch as their accessory; option rows show the chosen option's
// text as their detail. Made by the form controller; main thread only.
class FormCell final : public TableViewCell {
 public:
  FormCell(MakeKey key, Field field);

  [[nodiscard]] const Field& field() const { return field_; }
  // Null unless the row edits a text.
  [[nodiscard]] const std::shared_ptr<TextField>& textField() const { return textField_; }
  // Null unless the row is a switch.
  [[nodiscard]] std::shared_ptr<Switch> switchControl() const;

  // Places the text field beside the title.
  void layoutSubviews() override;

 private:
  friend class FormController;  // fills the cell and watches its controls

  Field field_;
  std::shared_ptr<TextField> textField_;
  std::vector<Subscription> observations_;
};

// Told of what the form cannot do itself.
class FormControllerDelegate {
 public:
  virtual ~FormControllerDelegate() = default;
  // The screen the form is on: an option row pushes its list onto this screen's
  // navigation controller. Null: option rows open nothing.
  [[nodiscard]] virtual std::shared_ptr<ViewController> viewControllerForOptionLists() = 0;
  // A row's named action, with the row's cell as sender.
  virtual void performFormAction(const std::string& /*name*/, TableViewCell& /*sender*/) {}
};

// Drives a table from a form: one row per field, a section from each field with a header,
// and edits written into the form by key as they are made (each keystroke of a text, each
// flip of a switch, each choice of an option). It is the table's data source and delegate,
// and the delegate of its rows' text fields (Return ends the editing). The table and the
// delegate are weak; the form is the caller's to keep alive for as long as this controller
// shows it. Made with make(); main thread only.
class FormController final : public TableViewDataSource,
                             public TableViewDelegate,
                             public TextFieldDelegate,
                             public std::enable_shared_from_this<FormController> {
 public:
  [[nodiscard]] static std::shared_ptr<FormController> make(const std::shared_ptr<TableView>& tableView,
                                                            std::weak_ptr<FormControllerDelegate> delegate);

  [[nodiscard]] Form* form() const { return form_; }
  // Asks the form for its fields again, even when it is the form shown already, and reloads
  // the table.
  void setForm(Form* form);

  // The field of a row; none for a row that does not exist.
  [[nodiscard]] std::optional<Field> fieldForIndexPath(const IndexPath& indexPath) const;

  std::size_t numberOfSectionsInTableView(TableView& tableView) override;
  std::size_t numberOfRowsInSection(TableView& tableView, std::size_t section) override;
  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) override;
  std::optional<std::string> titleForHeaderInSection(TableView& tableView, std::size_t section) override;
  // A button runs its action, an option row opens its list, a text row starts editing.
  void didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) override;
  // Ends the editing.
  bool textFieldShouldReturn(TextField& textField) override;

 private:
  struct PassKey {};

 public:
  FormController(PassKey key, const std::shared_ptr<TableView>& tableView,
                 std::weak_ptr<FormControllerDelegate> delegate);

 private:
  struct Section {
    std::optional<std::string> header;
    std::vector<Field> fields;
  };

  void fillCell(FormCell& cell);
  // The value of `field`'s property as its row shows it.
  [[nodiscard]] std::string displayText(const Field& field) const;
  void runAction(const Field& field, TableViewCell& cell);
  void showOptions(const Field& field);

  std::weak_ptr<TableView> tableView_;
  std::weak_ptr<FormControllerDelegate> delegate_;
  Form* form_ = nullptr;
  std::vector<Section> sections_;
};

}  // namespace platform::forms
