/*
 * Tests the form controller, which builds a grouped table from a Form's fields(). Each header
 * starts a section, rows show values read from the properties declared on the form, and edits
 * write back into them. Text and number rows are edited in place, and an option row pushes a
 * checkmark list onto the navigation controller. Switches and buttons send named actions to the
 * delegate, while a cell action runs the field's own closure. Changes to the list of rows take
 * effect only when setForm is called again.
 */
#include "platform/kits/FormController.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/ObservedProperty.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableViewController.h"
#include "platform/ui/Window.h"
#include "tests/support/Person.h"

namespace {

namespace forms = platform::forms;
using platform::IndexPath;
using Lines = std::vector<std::string>;

// A small form with a row of each kind; the "Extra" section grows a button while the switch
// is on, and every action run is written down.
class Sample final : public forms::Form {
 public:
  // Each property is registered under the key a field names, so the controller can read and write
  // it by that key.
  Sample() {
    declareProperty("colour", colour);
    declareProperty("nickName", nickName);
    declareProperty("size", size);
    declareProperty("showMore", showMore);
  }

  // This is read again on each setForm, which is how the Reset row appears once showMore is true.
  std::vector<forms::Field> fields() override {
    std::vector<forms::Field> fields;
    // A header opens a new section and the fields after it join that section, giving Look with two
    // rows and Extra with two or three.
    fields.push_back({.key = "colour",
                      .header = "Look",
                      .type = forms::FieldType::Option,
                      .options = {{std::int64_t{0}, "Red"}, {std::int64_t{1}, "Blue"}}});
    fields.push_back({.key = "nickName",
                      .type = forms::FieldType::Text,
                      .action = forms::CellAction([this](platform::TableViewCell& cell) {
                        actions.push_back("name ended on " + cell.textLabel()->text());
                      })});
    fields.push_back({.key = "size", .header = "Extra", .type = forms::FieldType::Number});
    fields.push_back({.key = "showMore", .type = forms::FieldType::Switch, .action = forms::NamedAction{"toggled"}});
    if (showMore.get()) {
      fields.push_back({.key = "reset",
                        .title = "Reset",
                        .type = forms::FieldType::Button,
                        .action = forms::NamedAction{"reset"},
                        .cell = {.textAlignment = platform::TextAlignment::Left,
                                 .accessoryType = platform::TableViewCellAccessoryType::DisclosureIndicator}});
    }
    return fields;
  }

  platform::ObservedProperty<std::int64_t> colour{0};
  platform::ObservedProperty<std::optional<std::string>> nickName;
  platform::ObservedProperty<double> size{1.5};
  platform::ObservedProperty<bool> showMore{false};
  Lines actions;
};

class FormScreen final : public platform::TableViewController, public forms::FormControllerDelegate {
 public:
  FormScreen(platform::MakeKey key, Sample& sample)
      : TableViewController(key, platform::TableViewStyle::Grouped), sample_(sample) {}

  // The controller is built once the table view exists, with this screen as its delegate through
  // shared_from_this, so the screen must already be held by a shared_ptr.
  void viewDidLoad() override {
    formController = forms::FormController::make(
        tableView(), std::static_pointer_cast<FormScreen>(shared_from_this()));
    formController->setForm(&sample_);
  }
  // Option lists are pushed from this screen, which sits inside the fixture's navigation
  // controller.
  std::shared_ptr<platform::ViewController> viewControllerForOptionLists() override { return shared_from_this(); }
  void performFormAction(const std::string& name, platform::TableViewCell& sender) override {
    // Named actions are logged as "name from title", which tells them apart from the closure's
    // lines.
    sample_.actions.push_back(name + " from " + sender.textLabel()->text());
  }

  std::shared_ptr<forms::FormController> formController;

 private:
  // Refers to the fixture's sample, which is declared before the screen and so is destroyed after
  // it.
  Sample& sample_;
};

class FormControllerTest : public testing::Test {
 protected:
  void SetUp() override {
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
  }

  // Cast to FormCell to reach textField and switchControl; a cell of any other type would give
  // nullptr.
  [[nodiscard]] std::shared_ptr<forms::FormCell> cell(const IndexPath& indexPath) const {
    return std::dynamic_pointer_cast<forms::FormCell>(screen->tableView()->cellForRowAtIndexPath(indexPath));
  }

  // Each row as a person reads it: header, title, what it shows, its accessory.
  [[nodiscard]] Lines rows() const {
    Lines lines;
    const auto table = screen->tableView();
    for (std::size_t section = 0; section < table->numberOfSections(); ++section) {
      // Headers appear in brackets, and empty ones as "[]".
      lines.push_back("[" + screen->formController->titleForHeaderInSection(*table, section).value_or("") + "]");
      for (std::size_t row = 0; row < table->numberOfRowsInSection(section); ++row) {
        const auto shown = cell({section, row});
        std::string line = shown->textLabel()->text();
        if (const auto detail = shown->detailTextLabel()) line += " = " + detail->text();
        if (const auto& field = shown->textField()) line += " [" + field->text() + "]";
        if (const auto control = shown->switchControl()) line += control->isOn() ? " (on)" : " (off)";
        if (shown->accessoryType() == platform::TableViewCellAccessoryType::DisclosureIndicator) line += " >";
        lines.push_back(line);
      }
    }
    return lines;
  }

  // Declared first, because the screen keeps a reference to it.
  Sample sample;
  std::shared_ptr<FormScreen> screen = platform::make<FormScreen>(sample);
  std::shared_ptr<platform::NavigationController> navigation =
      platform::NavigationController::makeWithRootViewController(screen);
  std::shared_ptr<platform::Window> window = platform::make<platform::Window>(platform::Screen::mainScreen().bounds());
};

TEST(FormTitles, AreFormedFromTheKey) {
  const struct {
    const char* key;
    const char* title;
  } cases[] = {{"useTouchID", "Use Touch ID"}, {"homepage", "Homepage"}, {"a", "A"}, {"", ""}, {"URLText", "URLText"}};
  // Words split where a lower-case letter meets a capital, so useTouchID gives "Use Touch ID",
  // while URLText has no such place and stays whole.
  for (const auto& row : cases) EXPECT_EQ(forms::titleForKey(row.key), row.title) << row.key;
}

TEST_F(FormControllerTest, ShowsASectionPerHeaderAndEachRowWithItsValue) {
  sample.nickName.set("Bo");
  // Assigned again so the table reads the nickname that was set after the view loaded.
  screen->formController->setForm(&sample);

  // The option row shows Red, the label for 0, with an arrow, and Size shows its default of 1.5.
  EXPECT_EQ(rows(), (Lines{"[Look]", "Colour = Red >", "Nick Name [Bo]", "[Extra]", "Size [1.5]", "Show More (off)"}));
}

TEST_F(FormControllerTest, TypingStoresEveryKeystrokeAndEndingRunsTheAction) {
  const auto nameRow = cell({0, 1});
  ASSERT_TRUE(testsupport::tapRow(*screen->tableView(), {0, 1}));
  const auto& field = nameRow->textField();
  ASSERT_TRUE(field->isFirstResponder()) << "a tap on the row starts editing";

  // Each key writes through to the property at once.
  testsupport::type(*window, "J");
  EXPECT_EQ(sample.nickName.get(), "J");
  testsupport::type(*window, "o");
  EXPECT_EQ(sample.nickName.get(), "Jo");
  EXPECT_TRUE(sample.actions.empty()) << "not before the editing ends";

  testsupport::press(*window, platform::Key::Return);
  EXPECT_FALSE(field->isFirstResponder());
  EXPECT_EQ(sample.nickName.get(), "Jo") << "Return takes no line break";
  EXPECT_EQ(sample.actions, Lines{"name ended on Nick Name"});

  // A number row takes the text as a number.
  ASSERT_TRUE(testsupport::tapRow(*screen->tableView(), {1, 0}));
  ASSERT_TRUE(cell({1, 0})->textField()->isFirstResponder());
  // Two backspaces leave "1" of "1.5", and typing "25" then gives "125".
  testsupport::press(*window, platform::Key::Backspace);
  testsupport::press(*window, platform::Key::Backspace);
  testsupport::type(*window, "25");
  EXPECT_EQ(sample.size.get(), 125);
}

TEST_F(FormControllerTest, OptionRowPushesItsChoicesWithACheckmarkOnTheOneHeld) {
  // Blue is value 1, and setForm makes the rows show it before the list opens.
  sample.colour.set(1);
  screen->formController->setForm(&sample);
  ASSERT_TRUE(testsupport::tapRow(*screen->tableView(), {0, 0}));
  const auto list = std::dynamic_pointer_cast<platform::TableViewController>(navigation->topViewController());
  ASSERT_TRUE(list && list != screen);
  EXPECT_EQ(list->title(), "Colour");
  const auto checks = [&] {
    Lines lines;
    for (std::size_t row = 0; row < 2; ++row) {
      const auto choice = list->tableView()->cellForRowAtIndexPath({0, row});
      const bool checked = choice->accessoryType() == platform::TableViewCellAccessoryType::Checkmark;
      lines.push_back(choice->textLabel()->text() + (checked ? " ✓" : ""));
    }
    return lines;
  };
  EXPECT_EQ(checks(), (Lines{"Red", "Blue ✓"}));

  // Choosing Red writes 0 and moves the checkmark without popping the list.
  ASSERT_TRUE(testsupport::tapRow(*list->tableView(), {0, 0}));

  EXPECT_EQ(sample.colour.get(), 0);
  EXPECT_EQ(checks(), (Lines{"Red ✓", "Blue"}));
  EXPECT_EQ(navigation->topViewController(), list) << "the list stays until the person goes back";
  // The back button pops the list, and the form row then reads Red.
  ASSERT_TRUE(testsupport::tap(*navigation->navigationBar()->leftItemView()));
  EXPECT_EQ(rows().at(1), "Colour = Red >");
}

TEST_F(FormControllerTest, SwitchStoresItsStateThenSendsItsNamedActionAndTheFormRebuildsOnRequest) {
  // The switch is row 1 of the Extra section, after Size.
  ASSERT_TRUE(testsupport::tap(*cell({1, 1})->switchControl()));

  EXPECT_TRUE(sample.showMore.get());
  EXPECT_EQ(sample.actions, Lines{"toggled from Show More"});
  EXPECT_EQ(rows().size(), 6U) << "the rows stay as they were until the form is assigned again";

  // Assigning again rebuilds from fields(), which now adds Reset as row 2 of Extra.
  screen->formController->setForm(&sample);
  EXPECT_EQ(rows().back(), "Reset >");
  const auto reset = cell({1, 2});
  EXPECT_EQ(reset->textLabel()->textAlignment(), platform::TextAlignment::Left);
  ASSERT_TRUE(testsupport::tapRow(*screen->tableView(), {1, 2}));
  EXPECT_EQ(sample.actions.back(), "reset from Reset");
  EXPECT_FALSE(screen->tableView()->indexPathForSelectedRow()) << "the tapped row is deselected";
}

}  // namespace
