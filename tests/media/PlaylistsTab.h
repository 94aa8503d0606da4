#pragma once

// The app launched on its Playlists tab, with playlists and tracks made as a person would
// make them, and what a person sees and touches there.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "app/KLTabBarController.h"
#include "core/KLHelper.h"
#include "files/KLFileManager.h"
#include "media/KLAddToPlaylistViewController.h"
#include "media/KLPlaylist.h"
#include "media/KLPlaylistViewController.h"
#include "media/KLPlaylistsViewController.h"
#include "platform/base/Path.h"
#include "platform/storage/FileManager.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "tests/media/MusicQueueFixture.h"
#include "tests/support/AlertActions.h"
#include "tests/support/MainLoop.h"
#include "tests/support/OfflineConfiguration.h"
#include "tests/support/Person.h"
#include "tests/support/fixtures/MediaFixtures.h"

namespace playliststest {

using platform::IndexPath;
using Rows = std::vector<std::string>;

inline constexpr std::size_t playlistsTab = 3;

class PlaylistsTabTest : public testsupport::MusicQueueTest {
 protected:
  void SetUp() override {
    MusicQueueTest::SetUp();
    testsupport::keepConfigurationServiceOnLoopback();
    delegate = platform::make<AppDelegate>();
    platform::Application::sharedApplication().launch(delegate);
    tabs = delegate->rootViewController();
    EXPECT_TRUE(testsupport::tapTab(*tabs, playlistsTab));
    screen = KLPlaylistsViewController::sharedInstance();
    table = screen->tableView();
  }

  // What a row shows: "title | detail | picture", the picture by its name, "cover" for a
  // track's cover image and "-" for none.
  [[nodiscard]] static std::string describeRow(platform::TableViewCell& cell) {
    const auto image = cell.imageView()->image();
    std::string picture = "-";
    if (image) picture = image->path().starts_with(KLHelper::artworkDirectory()) ? "cover" : image->name();
    const auto detail = cell.detailTextLabel();
    return cell.textLabel()->text() + " | " + (detail ? detail->text() : "") + " | " + picture;
  }

  [[nodiscard]] static Rows rowsOf(platform::TableView& shown) {
    Rows rows;
    for (const auto& cell : shown.visibleCells()) rows.push_back(describeRow(*cell));
    return rows;
  }

  // The title and the hint of the empty state, or "(rows)" when the table shows rows.
  [[nodiscard]] static Rows emptyStateOf(platform::TableView& shown) {
    const auto background = shown.backgroundView();
    Rows texts;
    if (background) {
      for (const auto& view : background->subviews()) {
        if (const auto label = std::dynamic_pointer_cast<platform::Label>(view)) texts.push_back(label->text());
      }
    }
    return texts.empty() ? Rows{"(rows)"} : texts;
  }

  // What is presented on top of everything; null when nothing is.
  [[nodiscard]] std::shared_ptr<platform::ViewController> topPresented() const {
    std::shared_ptr<platform::ViewController> top = tabs->presentedViewController();
    while (top && top->presentedViewController()) top = top->presentedViewController();
    return top;
  }

  [[nodiscard]] std::shared_ptr<platform::AlertController> alert() const {
    return std::dynamic_pointer_cast<platform::AlertController>(topPresented());
  }

  // "title: message [buttons]" of the alert on top, or "(no alert)".
  [[nodiscard]] std::string alertShown() const {
    const auto shown = alert();
    if (!shown) return "(no alert)";
    std::string buttons;
    for (const auto& title : testsupport::alertButtonTitles(*shown)) buttons += (buttons.empty() ? "" : ", ") + title;
    return shown->title().value_or("") + ": " + shown->message().value_or("") + " [" + buttons + "]";
  }

  void answerAlert(const std::string& button) const {
    const auto shown = alert();
    ASSERT_TRUE(shown) << "no alert for " << button;
    ASSERT_TRUE(testsupport::tapAlertButtonTitled(*shown, button));
    testsupport::drainMainLoop();
  }

  // Types `name` into the "New Playlist" alert on top and saves it, then waits for the store's
  // notification to list it.
  void saveNewPlaylist(const std::string& name) {
    const auto shown = alert();
    ASSERT_TRUE(shown && !shown->textFields().empty()) << alertShown();
    ASSERT_TRUE(shown->textFields().front()->isFirstResponder());
    testsupport::type(*shown->view()->window(), name);
    const std::size_t before = storedPlaylists().size();
    answerAlert("Save");
    ASSERT_TRUE(testsupport::runMainLoopUntil([&] { return storedPlaylists().size() == before + 1; }));
    testsupport::drainMainLoop();
  }

  void tapAdd() const { EXPECT_TRUE(testsupport::tap(*screen->navigationItem()->leftBarButtonItem())); }

  [[nodiscard]] std::vector<std::shared_ptr<KLPlaylist>> storedPlaylists() const {
    return store_->objects<KLPlaylist>();
  }

  std::shared_ptr<KLPlaylist> storePlaylist(const std::string& title,
                                                          const std::vector<std::shared_ptr<KLFile>>& tracks = {}) {
    auto playlist = std::make_shared<KLPlaylist>();
    playlist->setUniqueKey(platform::UUID().UUIDString());
    playlist->setTitle(title);
    EXPECT_TRUE(store_->write([&] {
      EXPECT_TRUE(store_->add(playlist));
      auto files = playlist->files();
      for (const auto& track : tracks) files.addObject(track);
    }));
    testsupport::drainMainLoop();
    return playlist;
  }

  [[nodiscard]] std::string pathOf(const std::string& relative) const {
    return platform::path::appendingPathComponent(downloads, relative);
  }

  // A media fixture copied to `relative` below the downloads folder (its folders made).
  [[nodiscard]] std::string userFile(testsupport::MediaFixture fixture, const std::string& relative) {
    const std::string path = pathOf(relative);
    const std::string folder = platform::path::deletingLastPathComponent(path);
    if (!platform::files::fileExistsAtPath(folder)) {
      EXPECT_TRUE(platform::files::createDirectoryAtPath(folder, platform::files::IntermediateDirectories::Create))
          << folder;
    }
    const std::string made = testsupport::makeMediaFixture(fixture, folder);
    if (made != path) {
      EXPECT_TRUE(platform::files::moveItemAtPath(made, path)) << path;
    }
    return path;
  }

  // The record the file-system service makes for the file, once its cover image (if the
  // file has one) is written.
  [[nodiscard]] std::shared_ptr<KLFile> trackRecord(const std::string& path, bool hasCover) {
    auto record = KLFileManager::sharedInstance().createFileAtPath(path);
    EXPECT_TRUE(record) << path;
    if (record && hasCover) {
      EXPECT_TRUE(testsupport::runMainLoopUntil([&] { return !record->audioArtworkRelativePath().value_or("").empty(); }));
    }
    return record;
  }

  // The add-to-playlist screen presented over the tabs in its own navigation controller, as
  // the viewer menu presents it.
  template <class Files>
  std::shared_ptr<KLAddToPlaylistViewController> presentAddToPlaylist(Files files) {
    auto adding = platform::make<KLAddToPlaylistViewController>(std::move(files));
    tabs->presentViewController(platform::NavigationController::makeWithRootViewController(adding), false);
    testsupport::drainMainLoop();
    return adding;
  }

  std::string downloads = KLHelper::downloadsDirectory();
  std::shared_ptr<AppDelegate> delegate;
  std::shared_ptr<KLTabBarController> tabs;
  std::shared_ptr<KLPlaylistsViewController> screen;
  std::shared_ptr<platform::TableView> table;
};

}  // namespace playliststest
