#pragma once

// The app launched on its Downloads tab, and what a person sees and touches there and in the
// download form.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "app/KLTabBarController.h"
#include "core/KLHelper.h"
#include "downloads/KLDownloadCell.h"
#include "downloads/KLDownloadPromptViewController.h"
#include "downloads/KLDownloadsViewController.h"
#include "files/KLFile.h"
#include "platform/base/Path.h"
#include "platform/kits/StripedProgressBar.h"
#include "platform/store/ObjectStore.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TabBarItem.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "tests/support/AlertActions.h"
#include "tests/support/MainLoop.h"
#include "tests/support/OfflineConfiguration.h"
#include "tests/support/Person.h"

namespace downloadstest {

using Names = std::vector<std::string>;

inline constexpr std::size_t downloadsTab = 1;

// A person's typing into a field: a tap on it, then the text on the keyboard.
inline void type(platform::TextField& field, const std::string& text) {
  ASSERT_TRUE(testsupport::tap(field));
  ASSERT_TRUE(field.isFirstResponder()) << "the tap gave the field no keyboard";
  testsupport::type(*field.window(), text);
}

// A tap on the field, Backspace until it is empty, then `text` typed.
inline void replaceText(platform::TextField& field, const std::string& text) {
  ASSERT_TRUE(testsupport::tap(field));
  ASSERT_TRUE(field.isFirstResponder()) << "the tap gave the field no keyboard";
  for (std::size_t left = field.text().size(); left > 0 && !field.text().empty(); --left) {
    testsupport::press(*field.window(), platform::Key::Backspace);
  }
  ASSERT_EQ(field.text(), "");
  testsupport::type(*field.window(), text);
}

// Return pressed while the field has the keyboard.
inline void pressReturn(const platform::TextField& field) {
  ASSERT_TRUE(field.isFirstResponder()) << "Return would not reach the field";
  testsupport::press(*field.window(), platform::Key::Return);
}

// A tap on the button of the alert or sheet titled `title`, where it shows.
[[nodiscard]] inline testing::AssertionResult tapAlertButton(platform::AlertController& alert,
                                                             const std::string& title) {
  for (const auto& button : testsupport::alertButtons(alert)) {
    if (button->titleForState(platform::ControlState::Normal) == title) return testsupport::tap(*button);
  }
  return testing::AssertionFailure() << "no button " << title;
}

// The stored records of downloads that have not finished.
inline std::vector<std::shared_ptr<KLFile>> pendingRecords() {
  return platform::ObjectStore::defaultStore()->objects<KLFile>(
      platform::Predicate{"status", platform::Comparison::NotEqual, platform::Value(std::int64_t{0})});
}

struct DownloadsTab {
  // Launches the app and taps the Downloads tab.
  DownloadsTab() {
    testsupport::keepConfigurationServiceOnLoopback();
    delegate = platform::make<AppDelegate>();
    platform::Application::sharedApplication().launch(delegate);
    tabs = delegate->rootViewController();
    EXPECT_TRUE(testsupport::tapTab(*tabs, downloadsTab));
    list = KLDownloadsViewController::sharedInstance();
    table = list->tableView();
    testsupport::drainMainLoop();
  }

  [[nodiscard]] std::string pathOf(const std::string& relative) const {
    return platform::path::appendingPathComponent(downloads, relative);
  }

  [[nodiscard]] std::optional<std::string> badge() const {
    return list->navigationController()->tabBarItem()->badgeValue();
  }

  [[nodiscard]] std::shared_ptr<KLDownloadCell> cell(std::size_t row) const {
    return std::dynamic_pointer_cast<KLDownloadCell>(table->cellForRowAtIndexPath({0, row}));
  }

  // The names on the rows in view, in row order.
  [[nodiscard]] Names rowTitles() const {
    Names titles;
    for (const auto& shown : table->visibleCells()) {
      const auto row = std::dynamic_pointer_cast<KLDownloadCell>(shown);
      titles.push_back(row ? row->titleLabel()->text() : "(not a download cell)");
    }
    return titles;
  }

  [[nodiscard]] std::string status(std::size_t row) const {
    const auto shown = cell(row);
    return shown ? shown->statusLabel()->text() : "(out of view)";
  }

  [[nodiscard]] double progress(std::size_t row) const {
    const auto shown = cell(row);
    return shown ? shown->progressBar()->progress() : -1;
  }

  [[nodiscard]] std::shared_ptr<platform::AlertController> alert() const {
    return std::dynamic_pointer_cast<platform::AlertController>(tabs->presentedViewController());
  }

  // Taps the row and answers its sheet with `choice`.
  void chooseFromSheet(std::size_t row, const std::string& choice) const {
    ASSERT_TRUE(testsupport::tapRow(*table, {0, row})) << "row " << row;
    const auto sheet = alert();
    ASSERT_TRUE(sheet) << "no sheet for row " << row;
    ASSERT_TRUE(tapAlertButton(*sheet, choice));
  }

  // The row's sheet's buttons, closed again with Cancel.
  [[nodiscard]] Names sheetChoices(std::size_t row) const {
    if (!testsupport::tapRow(*table, {0, row})) return {"(row out of view)"};
    const auto sheet = alert();
    if (!sheet) return {"(no sheet)"};
    auto titles = testsupport::alertButtonTitles(*sheet);
    EXPECT_TRUE(tapAlertButton(*sheet, "Cancel"));
    return titles;
  }

  // A swipe to the left across the row, then a tap on the Delete button it shows.
  void swipeToDelete(std::size_t row) const {
    const auto swiped = cell(row);
    ASSERT_TRUE(swiped) << "row " << row << " is out of view";
    ASSERT_TRUE(testsupport::drag(*swiped, {-swiped->bounds().width() / 3, 0}));
    for (const auto& view : swiped->subviews()) {
      const auto button = std::dynamic_pointer_cast<platform::Button>(view);
      if (button && button->titleForState(platform::ControlState::Normal) == "Delete") {
        ASSERT_TRUE(testsupport::tap(*button));
        return;
      }
    }
    FAIL() << "the swipe showed no Delete button on row " << row;
  }

  // A finger pulling the list down past its top.
  void pullToRefresh() const { EXPECT_TRUE(testsupport::drag(*table, {0, 240})); }

  // The form the Add button opens.
  [[nodiscard]] std::shared_ptr<KLDownloadPromptViewController> tapAdd() const {
    EXPECT_TRUE(testsupport::tap(*list->navigationItem()->rightBarButtonItem()));
    return form();
  }

  // The form showing, or null.
  [[nodiscard]] std::shared_ptr<KLDownloadPromptViewController> form() const {
    const auto navigation = std::dynamic_pointer_cast<platform::NavigationController>(tabs->presentedViewController());
    return navigation ? std::dynamic_pointer_cast<KLDownloadPromptViewController>(navigation->topViewController())
                      : nullptr;
  }

  // Add, the address typed and Done, the name typed (none: left as it shows), then Save.
  void addThroughTheForm(const std::string& address, const std::optional<std::string>& name = std::nullopt) const {
    const auto shown = tapAdd();
    ASSERT_TRUE(shown);
    type(*shown->urlField(), address);
    pressReturn(*shown->urlField());
    if (name) {
      replaceText(*shown->nameField(), *name);
      pressReturn(*shown->nameField());
    }
    ASSERT_TRUE(testsupport::tap(*shown->navigationItem()->rightBarButtonItem()));
    ASSERT_EQ(form(), nullptr) << "Save closes the form";
  }

  // Runs the main loop until no download runs any more.
  void waitUntilNoneRuns() const {
    ASSERT_TRUE(testsupport::runMainLoopUntil([&] { return list->downloaders().empty(); }, 30))
        << list->downloaders().size() << " still running";
  }

  std::string downloads = KLHelper::downloadsDirectory();
  std::shared_ptr<AppDelegate> delegate;
  std::shared_ptr<KLTabBarController> tabs;
  std::shared_ptr<KLDownloadsViewController> list;
  std::shared_ptr<platform::TableView> table;
};

}  // namespace downloadstest
