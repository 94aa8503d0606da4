#pragma once

// The app launched on its Files tab, and what a person sees and touches there.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "app/KLTabBarController.h"
#include "core/KLHelper.h"
#include "files/KLFileCell.h"
#include "files/KLFilesViewController.h"
#include "platform/base/Path.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Toolbar.h"
#include "tests/support/AlertActions.h"
#include "tests/support/MainLoop.h"
#include "tests/support/OfflineConfiguration.h"
#include "tests/support/Person.h"

namespace filestest {

using platform::IndexPath;
using Names = std::vector<std::string>;

inline constexpr std::size_t filesTab = 2;

struct FilesTab {
  // Launches the app and taps the Files tab.
  FilesTab() {
    testsupport::keepConfigurationServiceOnLoopback();
    delegate = platform::make<AppDelegate>();
    platform::Application::sharedApplication().launch(delegate);
    tabs = delegate->rootViewController();
    EXPECT_TRUE(testsupport::tapTab(*tabs, filesTab));
    files = KLFilesViewController::sharedInstance();
    table = files->tableView();
  }

  [[nodiscard]] std::string pathOf(const std::string& relative) const {
    return platform::path::appendingPathComponent(downloads, relative);
  }

  // The names on the rows in view, sorted: the file system lists them in no set order.
  [[nodiscard]] Names rowTitles() const {
    Names titles;
    for (const auto& cell : table->visibleCells()) {
      const auto fileCell = std::dynamic_pointer_cast<KLFileCell>(cell);
      titles.push_back(fileCell ? fileCell->titleLabel()->text() : "(not a file cell)");
    }
    std::sort(titles.begin(), titles.end());
    return titles;
  }

  [[nodiscard]] IndexPath rowOf(const std::string& name) const {
    const auto& names = files->dirContents();
    const auto found = std::find(names.begin(), names.end(), name);
    if (found == names.end()) ADD_FAILURE() << "no row " << name;
    return {0, static_cast<std::size_t>(found - names.begin())};
  }

  void tapRow(const std::string& name) const { EXPECT_TRUE(testsupport::tapRow(*table, rowOf(name))) << name; }

  [[nodiscard]] std::shared_ptr<KLFileCell> cellOf(const std::string& name) const {
    return std::dynamic_pointer_cast<KLFileCell>(table->cellForRowAtIndexPath(rowOf(name)));
  }

  // Swipes the row to the left, which shows its Delete button.
  void swipeRow(const std::string& name) const { EXPECT_TRUE(testsupport::swipeRowLeft(*table, rowOf(name))) << name; }

  // Taps the Delete button a swiped row shows.
  void tapDeleteButton(const std::string& name) const {
    EXPECT_TRUE(testsupport::tapDeleteButton(*table, rowOf(name))) << name;
  }

  [[nodiscard]] std::string title() const {
    return files->navigationController()->navigationBar()->contentDescription();
  }

  // The back button's title, or "(hidden)".
  [[nodiscard]] std::string backButton() const {
    const auto button = files->backButton();
    return button->isHidden() ? "(hidden)" : button->currentTitle().value_or("");
  }

  void tapBack() const { EXPECT_TRUE(testsupport::tap(*files->backButton())); }

  [[nodiscard]] std::string header() const {
    const auto view = table->headerViewForSection(0);
    if (!view) return "(no header)";
    for (const auto& subview : view->subviews()) {
      if (const auto label = std::dynamic_pointer_cast<platform::Label>(subview)) return label->text();
    }
    return "(no label)";
  }

  // The footer once the folder's size is in.
  [[nodiscard]] std::string footer() const {
    const auto label = files->footerLabel();
    EXPECT_TRUE(testsupport::runMainLoopUntil([&] { return label->text() != "Loading..."; }));
    return label->text();
  }

  // Pulls the list down past its top, and lets go.
  void pullToRefresh() const { EXPECT_TRUE(testsupport::drag(*table, {0, 200})); }

  void tapEdit() const { EXPECT_TRUE(testsupport::tap(*files->navigationItem()->rightBarButtonItem())); }

  // What the toolbar shows while editing: each button, "-" marked when disabled.
  [[nodiscard]] std::string toolbar() const {
    const auto navigation = files->navigationController();
    if (navigation->isToolbarHidden()) return "(hidden)";
    std::string shown;
    for (const auto& item : navigation->toolbar()->items()) {
      if (item->systemItem() == platform::BarButtonSystemItem::FlexibleSpace) continue;
      shown += (shown.empty() ? "" : " ") + item->description() + (item->isEnabled() ? "" : "-");
    }
    return shown;
  }

  [[nodiscard]] std::shared_ptr<platform::AlertController> alert() const {
    return std::dynamic_pointer_cast<platform::AlertController>(tabs->presentedViewController());
  }

  // Taps the alert's button titled `title`, failing the test when no alert shows it.
  void answerAlert(const std::string& title) const {
    const auto shown = alert();
    ASSERT_TRUE(shown) << "no alert for " << title;
    ASSERT_TRUE(testsupport::tapAlertButtonTitled(*shown, title));
  }

  // The clipboard sheet's buttons, closed again with Cancel.
  [[nodiscard]] Names clipboardChoices() const {
    EXPECT_TRUE(testsupport::tap(*files->clipboardButton()));
    const auto sheet = alert();
    if (!sheet) return {"(no sheet)"};
    auto titles = testsupport::alertButtonTitles(*sheet);
    EXPECT_TRUE(testsupport::tapAlertButtonTitled(*sheet, "Cancel"));
    return titles;
  }

  void chooseFromClipboard(const std::string& choice) const {
    EXPECT_TRUE(testsupport::tap(*files->clipboardButton()));
    answerAlert(choice);
  }

  std::string downloads = KLHelper::downloadsDirectory();
  std::shared_ptr<AppDelegate> delegate;
  std::shared_ptr<KLTabBarController> tabs;
  std::shared_ptr<KLFilesViewController> files;
  std::shared_ptr<platform::TableView> table;
};

}  // namespace filestest
