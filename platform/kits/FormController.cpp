/*
 * Turns a form's list of fields into a grouped table and writes each edit back into the form by
 * key. setForm asks the form for its fields and groups them into sections. cellForRowAtIndexPath
 * makes a FormCell for each row, and fillCell gives that cell its control; the control's handlers
 * write the new value and run the field's action through runAction. Selecting an option row pushes
 * a FormOptionsViewController, which writes the chosen option and then calls setForm again so the
 * rows follow the new value. Every closure holds the controller and the cell weakly, and a handler
 * does nothing once either of them or the form is gone.
 */
#include "platform/kits/FormController.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>

#include "platform/base/Log.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/ThreadRules.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableViewController.h"

namespace platform::forms {

namespace {

// Numbers compare by value, whatever their kind: an integer property reads back as an
// integer while an option may have been written as another number.
bool sameValue(const Value& a, const Value& b) {
  // Example: an integer property 2 and an option value 2.0 both read as 2.0 here, so they match;
  // any pair that is not two numbers falls back to Value's own equality.
  if (a.isNumber() && b.isNumber()) return a.asReal() == b.asReal();
  return a == b;
}

// The shortest text that reads back as `number`, with ".0" on a whole number so that it
// still reads as a number with a fraction ("2.0", "0.3").
std::string numberText(double number) {
  std::array<char, 32> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number);
  std::string text(buffer.data(), result.ptr);
  // Example: to_chars gives "2" for 2.0, which gains ".0", while "0.3" and "1e+20" keep their
  // form; infinity and NaN gain nothing.
  if (std::isfinite(number) && text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

// The text a row shows for a property: a string as it is, a real number in its shortest form, any
// other number as an integer, and an empty text for no value or any other kind.
std::string textOfValue(const std::optional<Value>& value) {
  if (!value) return {};
  if (const auto* string = value->asString()) return *string;
  if (value->type() == Value::Type::Real) return numberText(*value->asReal());
  if (value->isNumber()) return std::to_string(*value->asInteger());
  return {};
}

// The list of an option field's choices, with a checkmark on the one the form holds.
// Pushed by the form controller, which it tells of a new choice.
class FormOptionsViewController final : public TableViewController {
 public:
  // Holds the form controller weakly and keeps its own copy of the field, so the list shows the
  // choices it was opened with and reaches the form through the controller each time it needs it.
  FormOptionsViewController(MakeKey key, std::weak_ptr<FormController> formController, Field field)
      : TableViewController(key, TableViewStyle::Grouped),
        formController_(std::move(formController)),
        field_(std::move(field)) {
    setTitle(field_.title.value_or(titleForKey(field_.key)));
  }

  std::size_t numberOfRowsInSection(TableView& /*tableView*/, std::size_t /*section*/) override {
    return field_.options.size();
  }

  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) override {
    auto cell = tableView.dequeueReusableCellWithIdentifier(cellIdentifier);
    if (!cell) cell = platform::make<TableViewCell>(TableViewCellStyle::Default, cellIdentifier);
    const auto& option = field_.options.at(indexPath.row);
    cell->textLabel()->setText(option.title);
    // With no form, because the controller is gone, every row shows unchecked.
    const auto chosen = form() ? form()->valueForKey(field_.key) : std::nullopt;
    const bool checked = chosen && sameValue(*chosen, option.value);
    cell->setAccessoryType(checked ? TableViewCellAccessoryType::Checkmark : TableViewCellAccessoryType::None);
    return cell;
  }

  void didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) override {
    // Deselects before the guards below, so the row does not stay highlighted even when nothing is
    // written.
    tableView.deselectRowAtIndexPath(indexPath, true);
    const auto formController = formController_.lock();
    if (!formController || !form() || indexPath.row >= field_.options.size()) return;
    // A refused value is only logged; the list still reloads, so the checkmark follows what the
    // form really holds.
    if (!form()->setValueForKey(field_.key, field_.options[indexPath.row].value)) {
      log("Form: %s does not take the option %s", field_.key.c_str(), field_.options[indexPath.row].title.c_str());
    }
    tableView.reloadData();
    // The choice may change which rows the form has.
    formController->setForm(form());
  }

 private:
  static constexpr const char* cellIdentifier = "FormOptionCell";

  [[nodiscard]] Form* form() const {
    const auto formController = formController_.lock();
    return formController ? formController->form() : nullptr;
  }

  std::weak_ptr<FormController> formController_;
  Field field_;
};

}  // namespace

// Example: "httpURL" gives "H", then a space before 'U' because it follows 'p', and none before
// 'R' or 'L' because they follow capitals: "Http URL". An empty key gives an empty title.
std::string titleForKey(std::string_view key) {
  std::string title;
  for (std::size_t index = 0; index < key.size(); ++index) {
    const char character = key[index];
    const bool capital = std::isupper(static_cast<unsigned char>(character)) != 0;
    if (index == 0) {
      title += static_cast<char>(std::toupper(static_cast<unsigned char>(character)));
      continue;
    }
    if (capital && std::isupper(static_cast<unsigned char>(key[index - 1])) == 0) title += ' ';
    title += character;
  }
  return title;
}

// Option rows take the Value1 style so the chosen option's title shows as the detail text; every
// other row uses Default. No reuse identifier is given.
FormCell::FormCell(MakeKey key, Field field)
    : TableViewCell(key, field.type == FieldType::Option ? TableViewCellStyle::Value1 : TableViewCellStyle::Default,
                    std::nullopt),
      field_(std::move(field)) {}

std::shared_ptr<Switch> FormCell::switchControl() const { return std::dynamic_pointer_cast<Switch>(accessoryView()); }

void FormCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  if (!textField_) return;
  const Rect content = contentView()->bounds();
  constexpr double margin = 15;
  // Example: with content 320 wide the text field starts at x 128 and is 320 − 128 − 15 = 177
  // wide, at the content's full height.
  const double left = content.width() * 0.4;
  textField_->setFrame(Rect::make(left, 0, content.width() - left - margin, content.height()));
}

// make puts the controller in a shared_ptr before any weak_from_this call can run, then sets it as
// the table's data source and delegate; with a null table the controller is attached to nothing.
std::shared_ptr<FormController> FormController::make(const std::shared_ptr<TableView>& tableView,
                                                     std::weak_ptr<FormControllerDelegate> delegate) {
  auto controller = std::make_shared<FormController>(PassKey{}, tableView, std::move(delegate));
  if (tableView) {
    tableView->setDataSource(std::static_pointer_cast<TableViewDataSource>(controller));
    tableView->setDelegate(std::static_pointer_cast<TableViewDelegate>(controller));
  }
  return controller;
}

FormController::FormController(PassKey /*key*/, const std::shared_ptr<TableView>& tableView,
                               std::weak_ptr<FormControllerDelegate> delegate)
    : tableView_(tableView), delegate_(std::move(delegate)) {}

void FormController::setForm(Form* form) {
  requireMainThread();
  form_ = form;
  sections_.clear();
  if (form_) {
    for (auto& field : form_->fields()) {
      // The first field always opens a section, with no header if it has none, and each later
      // field with a header opens another. Example: A, B (header "X"), C give the sections [none:
      // A] and ["X": B, C].
      if (sections_.empty() || field.header) sections_.push_back(Section{field.header, {}});
      sections_.back().fields.push_back(std::move(field));
    }
  }
  if (const auto tableView = tableView_.lock()) tableView->reloadData();
}

std::optional<Field> FormController::fieldForIndexPath(const IndexPath& indexPath) const {
  if (indexPath.section >= sections_.size()) return std::nullopt;
  const auto& fields = sections_[indexPath.section].fields;
  if (indexPath.row >= fields.size()) return std::nullopt;
  return fields[indexPath.row];
}

std::size_t FormController::numberOfSectionsInTableView(TableView& /*tableView*/) { return sections_.size(); }

std::size_t FormController::numberOfRowsInSection(TableView& /*tableView*/, std::size_t section) {
  return section < sections_.size() ? sections_[section].fields.size() : 0;
}

std::optional<std::string> FormController::titleForHeaderInSection(TableView& /*tableView*/, std::size_t section) {
  return section < sections_.size() ? sections_[section].header : std::nullopt;
}

std::shared_ptr<TableViewCell> FormController::cellForRowAtIndexPath(TableView& /*tableView*/,
                                                                     const IndexPath& indexPath) {
  auto field = fieldForIndexPath(indexPath);
  // A row out of range gets a plain, empty cell, which didSelectRowAtIndexPath ignores because it
  // is not a FormCell.
  if (!field) return platform::make<TableViewCell>(TableViewCellStyle::Default, std::nullopt);
  // Each call builds a new cell holding a copy of the field; its controls and subscriptions belong
  // to that cell alone.
  auto cell = platform::make<FormCell>(std::move(*field));
  fillCell(*cell);
  return cell;
}

void FormController::fillCell(FormCell& cell) {
  const Field& field = cell.field_;
  cell.textLabel()->setText(field.title.value_or(titleForKey(field.key)));
  // The closures below hold both pointers weakly: the cell owns its subscriptions and its switch,
  // so a strong hold on the cell would keep it alive through itself. cell.shared_from_this
  // requires the cell to be owned by a shared_ptr, as cellForRowAtIndexPath makes it.
  const auto weakSelf = weak_from_this();
  const auto weakCell = std::weak_ptr(std::static_pointer_cast<FormCell>(cell.shared_from_this()));
  switch (field.type) {
    case FieldType::Option:
      cell.detailTextLabel()->setText(displayText(field));
      cell.setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
      break;
    case FieldType::Text:
    case FieldType::URL:
    case FieldType::Number: {
      cell.setSelectionStyle(TableViewCellSelectionStyle::None);
      cell.textField_ = platform::make<TextField>();
      cell.textField_->setText(displayText(field));
      cell.textField_->setTextAlignment(TextAlignment::Right);
      cell.textField_->setDelegate(std::static_pointer_cast<TextFieldDelegate>(shared_from_this()));
      cell.contentView()->addSubview(cell.textField_);
      auto& center = NotificationCenter::defaultCenter();
      const TextField* textField = cell.textField_.get();
      cell.observations_.push_back(
          center.addObserver(TextField::textDidChangeNotification, textField, [weakSelf, weakCell](const Notification&) {
            const auto self = weakSelf.lock();
            const auto changed = weakCell.lock();
            if (!self || !changed || !self->form_) return;
            const auto& key = changed->field_.key;
            // Each change writes the whole text as a string value, for address and number rows
            // too; when the form refuses it, the only result is a log line.
            if (!self->form_->setValueForKey(key, Value(changed->textField_->text()))) {
              log("Form: %s does not take the text typed", key.c_str());
            }
          }));
      cell.observations_.push_back(center.addObserver(TextField::textDidEndEditingNotification, textField,
                                                      [weakSelf, weakCell](const Notification&) {
                                                        const auto self = weakSelf.lock();
                                                        const auto ended = weakCell.lock();
                                                        // The action gets the cell whose editing ended.
                                                        if (self && ended) self->runAction(ended->field_, *ended);
                                                      }));
      break;
    }
    case FieldType::Switch: {
      cell.setSelectionStyle(TableViewCellSelectionStyle::None);
      auto control = platform::make<Switch>();
      const auto value = form_ ? form_->valueForKey(field.key) : std::nullopt;
      // A missing or non-boolean value shows the switch off.
      control->setOn(value && value->asBoolean().value_or(false), false);
      control->addAction(ControlEvent::ValueChanged, [weakSelf, weakCell] {
        const auto self = weakSelf.lock();
        const auto flipped = weakCell.lock();
        if (!self || !flipped || !self->form_) return;
        const auto& key = flipped->field_.key;
        // The switch's new state is written first, and the action then runs whether or not the
        // form took it.
        if (!self->form_->setValueForKey(key, Value(flipped->switchControl()->isOn()))) {
          log("Form: %s does not take a switch", key.c_str());
        }
        self->runAction(flipped->field_, *flipped);
      });
      cell.setAccessoryView(std::move(control));
      break;
    }
    case FieldType::Button:
      // Only a button row centres its title unless the field sets an alignment.
      cell.textLabel()->setTextAlignment(field.cell.textAlignment.value_or(TextAlignment::Center));
      break;
  }
  // An accessory type set by the field replaces the row type's own, for example an option row's
  // disclosure indicator.
  if (field.cell.accessoryType) cell.setAccessoryType(*field.cell.accessoryType);
}

std::string FormController::displayText(const Field& field) const {
  const auto value = form_ ? form_->valueForKey(field.key) : std::nullopt;
  if (field.type != FieldType::Option) return textOfValue(value);
  // An option row shows the title of the first option equal to the value, with numbers compared by
  // value, and nothing when no option matches or there is no value.
  if (!value) return {};
  for (const auto& option : field.options) {
    if (sameValue(option.value, *value)) return option.title;
  }
  return {};
}

void FormController::didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
  requireMainThread();
  const auto field = fieldForIndexPath(indexPath);
  // Takes the cell shown in the table rather than making one, so the text field that starts
  // editing is the one on screen.
  const auto cell = std::dynamic_pointer_cast<FormCell>(tableView.cellForRowAtIndexPath(indexPath));
  tableView.deselectRowAtIndexPath(indexPath, true);
  if (!field || !cell) return;
  switch (field->type) {
    case FieldType::Option:
      showOptions(*field);
      return;
    case FieldType::Text:
    case FieldType::URL:
    case FieldType::Number:
      (void)cell->textField()->becomeFirstResponder();
      return;
    case FieldType::Button:
      runAction(*field, *cell);
      return;
    // A switch row reacts only through its switch's own action.
    case FieldType::Switch:
      return;
  }
}

bool FormController::textFieldShouldReturn(TextField& textField) {
  (void)textField.resignFirstResponder();
  return false;
}

// A field with no action does nothing here; a named action needs a delegate that is still alive,
// and a closure must be non-empty.
void FormController::runAction(const Field& field, TableViewCell& cell) {
  // Held: the action may reload the row, which lets the cell go.
  const auto keptCell = cell.shared_from_this();
  if (const auto* named = std::get_if<NamedAction>(&field.action)) {
    if (const auto delegate = delegate_.lock()) delegate->performFormAction(named->name, cell);
  } else if (const auto* closure = std::get_if<CellAction>(&field.action); closure && *closure) {
    (*closure)(cell);
  }
}

// If the delegate, its screen or that screen's navigation controller is missing, the tap has no
// effect.
void FormController::showOptions(const Field& field) {
  const auto delegate = delegate_.lock();
  const auto screen = delegate ? delegate->viewControllerForOptionLists() : nullptr;
  const auto navigation = screen ? screen->navigationController() : nullptr;
  if (!navigation) return;
  // The pushed list gets a weak pointer to this controller and a copy of the field.
  navigation->pushViewController(platform::make<FormOptionsViewController>(weak_from_this(), field), true);
}

}  // namespace platform::forms
