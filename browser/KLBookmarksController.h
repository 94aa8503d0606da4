#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser/KLBookmark.h"
#include "platform/base/URL.h"
#include "platform/ui/TableViewController.h"

class KLBookmarksController;

// Told which stored address a person chose to open.
class KLBookmarksControllerDelegate {
 public:
  virtual ~KLBookmarksControllerDelegate() = default;
  // `url` is none when the bookmark's address does not parse as a URL.
  virtual void didSelectBookmarkedURL(KLBookmarksController& /*controller*/, const std::optional<platform::URL>& /*url*/) {}
};

// The bookmarks screen: every stored bookmark in the store's order with its site's icon, the
// browser's current page offered in a header (once per opening), bookmarks added by hand,
// deleted by a swipe, copied or opened from a small sheet. Opening tells the delegate (held
// weakly). Made for each opening, as the root of a navigation controller presented by the
// browser. Main thread only.
class KLBookmarksController final : public platform::TableViewController {
 public:
  // `url` and `title` describe the browser's current page; either may be absent.
  KLBookmarksController(platform::MakeKey key, std::optional<std::string> url, std::optional<std::string> title,
                        std::weak_ptr<KLBookmarksControllerDelegate> delegate);

  [[nodiscard]] const std::vector<std::shared_ptr<KLBookmark>>& bookmarks() const { return bookmarks_; }
  [[nodiscard]] const std::optional<std::string>& urlTitle() const { return urlTitle_; }
  [[nodiscard]] const std::optional<std::string>& url() const { return url_; }

  // Shows the header while the current page can be added, and removes it once it cannot.
  void updateHeaderView();
  [[nodiscard]] bool currentURLAvailable() const;
  // Stores the current page under its title; the header goes.
  void addCurrectURLToBookmark();
  // Asks for a title and an address.
  void addButtonTapped();
  void cancelButtonTapped();
  void reloadData();

  void viewDidLoad() override;
  // The lines between rows run from the left edge.
  void viewDidLayoutSubviews() override;

  std::size_t numberOfRowsInSection(platform::TableView& tableView, std::size_t section) override;
  std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& tableView,
                                                                 const platform::IndexPath& indexPath) override;
  std::optional<double> heightForRowAtIndexPath(platform::TableView& tableView,
                                                const platform::IndexPath& indexPath) override;
  bool canEditRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
  void commitEditingStyle(platform::TableView& tableView, platform::TableViewCellEditingStyle editingStyle,
                          const platform::IndexPath& indexPath) override;
  // "Copy" or "Open", in a popover from the row's cell on a pad.
  void accessoryButtonTappedForRowWithIndexPath(platform::TableView& tableView,
                                                const platform::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;

 private:
  void buildHeaderView();
  // Tells the delegate, with no URL when the text does not parse.
  void openURLString(const std::string& url);

  std::weak_ptr<KLBookmarksControllerDelegate> delegate_;
  std::vector<std::shared_ptr<KLBookmark>> bookmarks_;
  std::optional<std::string> urlTitle_;
  std::optional<std::string> url_;
  std::shared_ptr<platform::View> headerView_;
};
