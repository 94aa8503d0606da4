#pragma once

// The app launched, and what a person sees and touches on its Settings tab and on the
// passcode screens.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "app/KLTabBarController.h"
#include "core/KLSettingsViewController.h"
#include "platform/base/Clock.h"
#include "platform/kits/FormController.h"
#include "platform/kits/PasscodeLock.h"
#include "platform/kits/PasscodeSplashViewController.h"
#include "platform/kits/PasscodeViewController.h"
#include "platform/storage/Keychain.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "tests/support/AlertActions.h"
#include "tests/support/MainLoop.h"
#include "tests/support/OfflineConfiguration.h"
#include "tests/support/Person.h"

namespace settingstest {

using Lines = std::vector<std::string>;
using platform::IndexPath;

inline constexpr std::size_t settingsTab = 4;

// The passcode's keychain item, as the app stores it.
inline const platform::keychain::GenericPassword passcodeItem{"KLPasscodeService", "KLPasscodeAccount"};

// Each row of a table as a person reads it: "[header]" lines, then "title = detail",
// "title [text]", "title (on)", with " >" for a disclosure and " ✓" for a checkmark.
inline Lines rowsOf(platform::TableView& table) {
  Lines lines;
  const auto dataSource = table.dataSource().lock();
  for (std::size_t section = 0; section < table.numberOfSections(); ++section) {
    if (const auto header = dataSource->titleForHeaderInSection(table, section)) lines.push_back("[" + *header + "]");
    for (std::size_t row = 0; row < table.numberOfRowsInSection(section); ++row) {
      const auto cell = table.cellForRowAtIndexPath({section, row});
      if (!cell) {
        lines.push_back("(out of view)");
        continue;
      }
      std::string line = cell->textLabel()->text();
      if (const auto detail = cell->detailTextLabel()) line += " = " + detail->text();
      if (const auto formCell = std::dynamic_pointer_cast<platform::forms::FormCell>(cell)) {
        if (const auto& field = formCell->textField()) line += " [" + field->text() + "]";
        if (const auto control = formCell->switchControl()) line += control->isOn() ? " (on)" : " (off)";
      }
      if (cell->accessoryType() == platform::TableViewCellAccessoryType::DisclosureIndicator) line += " >";
      if (cell->accessoryType() == platform::TableViewCellAccessoryType::Checkmark) line += " ✓";
      lines.push_back(line);
    }
  }
  return lines;
}

// The row titled `title`, failing the test when the table has none.
inline IndexPath rowTitled(platform::TableView& table, const std::string& title) {
  for (std::size_t section = 0; section < table.numberOfSections(); ++section) {
    for (std::size_t row = 0; row < table.numberOfRowsInSection(section); ++row) {
      const auto cell = table.cellForRowAtIndexPath({section, row});
      if (cell && cell->textLabel()->text() == title) return {section, row};
    }
  }
  ADD_FAILURE() << "no row titled " << title;
  return {99, 99};
}

// Types digits on a passcode screen's keyboard, one key at a time, and waits out the moment
// the screen takes to see the entry complete, until it has taken the digits away.
inline void typePasscode(platform::passcode::PasscodeViewController& screen, const std::string& digits) {
  const auto window = screen.view()->window();
  ASSERT_TRUE(window) << "the passcode screen shows in no window";
  testsupport::type(*window, digits);
  platform::clock::advance(platform::passcode::PasscodeViewController::completionDelay);
  EXPECT_TRUE(testsupport::runMainLoopUntil([&] { return screen.passcodeField()->text().empty(); })) << digits;
}

// The passcode screen presented over `presenter`, inside its navigation controller; null
// when none shows.
inline std::shared_ptr<platform::passcode::PasscodeViewController> passcodeScreenOver(
    const platform::ViewController& presenter) {
  const auto navigation = std::dynamic_pointer_cast<platform::NavigationController>(presenter.presentedViewController());
  if (!navigation) return nullptr;
  return std::dynamic_pointer_cast<platform::passcode::PasscodeViewController>(navigation->topViewController());
}

// What a passcode screen shows: its title, its prompt and its dots.
inline std::string passcodeScreenText(platform::passcode::PasscodeViewController& screen) {
  return screen.title().value_or("") + " | " + screen.promptLabel()->text() + " | " + screen.dotsLabel()->text();
}

// The enter-passcode screen the lock shows over its splash, once it shows; null when the app
// is not locked or the screen does not come.
inline std::shared_ptr<platform::passcode::PasscodeViewController> passcodeEntry() {
  std::shared_ptr<platform::passcode::PasscodeViewController> entry;
  (void)testsupport::runMainLoopUntil([&] {
    const auto splash = platform::passcode::PasscodeLock::sharedLock().splashViewController();
    entry = splash ? passcodeScreenOver(*splash) : nullptr;
    return entry != nullptr;
  });
  return entry;
}

struct SettingsTab {
  // Launches the app, on virtual time, and taps the Settings tab, unless the passcode lock
  // covers the tabs: a test that unlocks the app then taps it with open().
  SettingsTab() {
    platform::clock::useVirtualTime(platform::Date{1'500'000'000});
    testsupport::keepConfigurationServiceOnLoopback();
    delegate = platform::make<AppDelegate>();
    platform::Application::sharedApplication().launch(delegate);
    tabs = delegate->rootViewController();
    settings = delegate->settingsViewController();
    table = settings->tableView();
    if (!tabs->presentedViewController()) open();
  }

  void open() const { EXPECT_TRUE(testsupport::tapTab(*tabs, settingsTab)); }

  [[nodiscard]] platform::Window& window() const { return *delegate->window(); }

  // The clock moved on past every transition under way, for a picture of where they end.
  static void settle() {
    platform::clock::advance(1);
    testsupport::drainMainLoop();
  }

  [[nodiscard]] Lines rows() const { return rowsOf(*table); }

  void tapRow(const std::string& title) const { EXPECT_TRUE(testsupport::tapRow(*table, rowTitled(*table, title))) << title; }

  [[nodiscard]] std::shared_ptr<platform::forms::FormCell> cellOf(const std::string& title) const {
    return std::dynamic_pointer_cast<platform::forms::FormCell>(table->cellForRowAtIndexPath(rowTitled(*table, title)));
  }

  [[nodiscard]] std::shared_ptr<platform::NavigationController> navigation() const {
    return settings->navigationController();
  }

  // The screen pushed on top of the Settings screen, as `T`.
  template <class T>
  [[nodiscard]] std::shared_ptr<T> top() const {
    return std::dynamic_pointer_cast<T>(navigation()->topViewController());
  }

  void tapBack() const {
    const auto back = navigation()->navigationBar()->leftItemView();
    ASSERT_TRUE(back) << "no back button";
    EXPECT_TRUE(testsupport::tap(*back));
  }

  [[nodiscard]] std::shared_ptr<platform::AlertController> alert() const {
    return std::dynamic_pointer_cast<platform::AlertController>(tabs->presentedViewController());
  }

  // The alert's title, message and buttons, as "title | message | button button".
  [[nodiscard]] std::string alertText() const {
    const auto shown = alert();
    if (!shown) return "(no alert)";
    std::string buttons;
    for (const auto& title : testsupport::alertButtonTitles(*shown)) buttons += (buttons.empty() ? "" : " ") + title;
    return shown->title().value_or("") + " | " + shown->message().value_or("") + " | " + buttons;
  }

  std::shared_ptr<AppDelegate> delegate;
  std::shared_ptr<KLTabBarController> tabs;
  std::shared_ptr<KLSettingsViewController> settings;
  std::shared_ptr<platform::TableView> table;
};

}  // namespace settingstest
