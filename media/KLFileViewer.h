#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/kits/PhotosViewController.h"
#include "platform/ui/Geometry.h"

class KLAddToPlaylistViewController;

namespace platform {
class TableViewCell;
class ViewController;
}  // namespace platform

// The menu of the ways a file can be opened, shown when a file is tapped in the file
// browser or the search results, chosen by its registered type: "Preview" always, then
// "Video Player", "Image Viewer" (for the kinds of picture that decode here), "Add to
// playlist" and "Extract Files" where they suit;
// and the shorter menu for a group of selected files. It holds no state of its own and is
// the delegate of the photo viewers it opens. One per process; main thread only.
class KLFileViewer final : public platform::kits::PhotosViewControllerDelegate {
 public:
  // A menu entry: its title, and what choosing it does.
  using ViewingItem = std::pair<std::string, std::function<void()>>;

  [[nodiscard]] static KLFileViewer& sharedInstance();

  // The sheet over `viewController`; on a pad a popover pointing at the tapped cell.
  void showAvailableViewersForFile(const std::string& path, platform::TableViewCell& cell,
                                   platform::ViewController& viewController);
  // "Preview" of every file, and "Add to playlist" when each is audio or video.
  void showAvailableViewersForGroupOfFiles(const std::vector<std::string>& paths,
                                           platform::ViewController& viewController);
  // The entries for the file, in the sheet's order.
  [[nodiscard]] std::vector<ViewingItem> viewingItemsForFile(const std::string& path,
                                                             platform::ViewController& viewController);

  KLFileViewer(const KLFileViewer&) = delete;
  KLFileViewer& operator=(const KLFileViewer&) = delete;

 private:
  struct Key {};

 public:
  explicit KLFileViewer(Key /*key*/) {}

 private:
  [[nodiscard]] static const std::shared_ptr<KLFileViewer>& sharedPointer();
  void showSheet(platform::ViewController& viewController, const std::vector<ViewingItem>& items,
                 platform::Rect popoverSourceRect);
  // Wraps the add-to-playlist screen in a navigation controller and presents it from the
  // screen's navigation controller, or from the screen itself when it is in none.
  static void presentAddToPlaylist(std::shared_ptr<KLAddToPlaylistViewController> screen,
                                   const std::shared_ptr<platform::ViewController>& viewController);
};
