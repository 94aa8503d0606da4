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
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/TabBarItem.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "tests/support/AlertActions.h"
#include "tests/support/MainLoop.h"
#include "tests/support/OfflineConfiguration.h"

namespace downloadstest {

using Names = std::vector<std::string>;

inline constexpr std::size_t downloadsTab = 1;

// A person's typing into a field: it takes the keyboard, then the text.
inline void type(platform::TextField& field, const std::string& text) {
  ASSERT_TRUE(field.becomeFirstResponder()) << "the field is not on screen";
  field.insertText(text);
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
    tabs->tapTabBarItemAtIndex(downloadsTab);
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
    ASSERT_TRUE(table->tapRowAtIndexPath({0, row})) << "row " << row;
    const auto sheet = alert();
    ASSERT_TRUE(sheet) << "no sheet for row " << row;
    ASSERT_TRUE(testsupport::tapAlertButton(*sheet, choice)) << choice;
  }

  // The row's sheet's buttons, closed again with Cancel.
  [[nodiscard]] Names sheetChoices(std::size_t row) const {
    if (!table->tapRowAtIndexPath({0, row})) return {"(row out of view)"};
    const auto sheet = alert();
    if (!sheet) return {"(no sheet)"};
    auto titles = testsupport::alertButtonTitles(*sheet);
    EXPECT_TRUE(testsupport::tapAlertButton(*sheet, "Cancel"));
    return titles;
  }

  void pullToRefresh() const { table->refreshControl()->pullToRefresh(); }

  // The form the Add button opens.
  [[nodiscard]] std::shared_ptr<KLDownloadPromptViewController> tapAdd() const {
    list->navigationItem()->rightBarButtonItem()->tap();
    testsupport::drainMainLoop();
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
    shown->urlField()->pressReturnKey();
    if (name) {
      const auto field = shown->nameField();
      ASSERT_TRUE(field->becomeFirstResponder());
      while (!field->text().empty()) field->deleteBackward();
      field->insertText(*name);
      field->pressReturnKey();
    }
    shown->navigationItem()->rightBarButtonItem()->tap();
    testsupport::drainMainLoop();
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
