#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/base/Value.h"
#include "platform/runtime/KeyValueCoding.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

// A settings form: an object whose properties are edited by key through key-value coding,
// and the list of fields that says how each row shows and edits one of them. A form
// controller (FormController.h) turns the list into a table.
namespace platform::forms {

// What a row is: a choice from a list, a text (any text, an address or a number), an on/off
// switch, or a button that only runs its action.
enum class FieldType { Option, Text, URL, Number, Switch, Button };

// One choice of an option field: the value stored and the text shown for it.
struct FieldOption {
  Value value;
  std::string title;
};

// An action named by the form, sent to the form controller's delegate with the row's cell.
struct NamedAction {
  std::string name;
};
// An action that the form gives as a closure, called with the row's cell.
using CellAction = std::function<void(TableViewCell& cell)>;
using FieldAction = std::variant<std::monostate, NamedAction, CellAction>;

// How a row's cell differs from its type's usual look; what is not set stays as usual.
struct CellConfiguration {
  // A button's title is centred unless this says otherwise.
  std::optional<TextAlignment> textAlignment{};
  std::optional<TableViewCellAccessoryType> accessoryType{};
};

// One row. A button row's key need not name a property; every other row edits the form's
// property `key`. The action runs when a button is tapped, after a switch was flipped, and
// when editing of a text ends (each keystroke has been stored by then); option rows have
// none.
struct Field {
  std::string key{};
  // None: formed from the key (see titleForKey()).
  std::optional<std::string> title{};
  // A field with a header starts a new section under that title.
  std::optional<std::string> header{};
  FieldType type = FieldType::Text;
  // The choices of an option field, in the order the list shows them.
  std::vector<FieldOption> options{};
  FieldAction action{};
  CellConfiguration cell{};
};

// A row title formed from a property name: the first letter in capitals, and a space before
// each capital that follows a letter that is not one ("useTouchID" is "Use Touch ID").
[[nodiscard]] std::string titleForKey(std::string_view key);

// The object a form edits, with its fields. Asked for its fields each time a form controller
// is given it, so the list may change with the values.
class Form : public KeyValueCoding {
 public:
  [[nodiscard]] virtual std::vector<Field> fields() = 0;

 protected:
  Form() = default;
};

}  // namespace platform::forms
