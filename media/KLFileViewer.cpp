/*
 * Offers ways to open files through an action sheet. viewingItemsForFile and
 * showAvailableViewersForGroupOfFiles build lists of titled closures chosen by file type, and
 * showSheet shows the titles and runs the closure that was picked. The closures that present a
 * screen hold that screen weakly and do nothing once it is gone. The one shared instance is never
 * destroyed and serves as the photo viewer's delegate.
 */
#include "media/KLFileViewer.h"

#include "files/KLFileManager.h"
#include "files/KLFileType.h"
#include "files/KLFilesViewController.h"
#include "media/KLAddToPlaylistViewController.h"
#include "media/KLPhoto.h"
#include "media/KLPreviewController.h"
#include "media/KLVideoPlayerViewController.h"
#include "platform/base/Path.h"
#include "platform/base/URL.h"
#include "platform/kits/BlockAlerts.h"
#include "platform/media/Bitmap.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableViewCell.h"

namespace {

namespace path = platform::path;
namespace blockalerts = platform::blockalerts;

// What an action needs of the screen that showed the menu: it may be gone by the time the
// person chooses.
using WeakScreen = std::weak_ptr<platform::ViewController>;

// Whether the pictures of the type decode here: the image viewer of a picture that cannot
// would show an empty page.
bool picturesDecode(const KLFileType& type) {
  const auto& types = type.MIMETypes();
  // True when at least one of the type's MIME types can be decoded.
  return std::any_of(types.begin(), types.end(), platform::canDecodeImageOfMIMEType);
}

}  // namespace

const std::shared_ptr<KLFileViewer>& KLFileViewer::sharedPointer() {
  // Allocated once and never freed, so the shared pointer survives static destruction; the static
  // local is initialised only on the first call, even across threads.
  static auto* instance = new std::shared_ptr<KLFileViewer>(std::make_shared<KLFileViewer>(Key{}));
  return *instance;
}

KLFileViewer& KLFileViewer::sharedInstance() { return *sharedPointer(); }

std::vector<KLFileViewer::ViewingItem> KLFileViewer::viewingItemsForFile(const std::string& path,
                                                                          platform::ViewController& viewController) {
  const auto type = KLFileType::fileTypeForFilePath(path);
  const WeakScreen screen = viewController.weak_from_this();
  std::vector<ViewingItem> items;
  // Preview is first and offered for every file, even one of unknown type.
  items.emplace_back("Preview", [screen, path] {
    const auto shown = screen.lock();
    if (!shown) return;
    shown->presentViewController(platform::make<KLPreviewController>(path, path::lastPathComponent(path)), true);
  });
  // A null type rules out every entry that tests the type.
  const bool video = type && type->isVideo();
  if (video) {
    items.emplace_back("Video Player", [screen, path] {
      const auto shown = screen.lock();
      if (!shown) return;
      auto player = platform::make<KLVideoPlayerViewController>();
      // The player is presented before playback of the file starts.
      shown->presentViewController(player, true);
      player->playURL(platform::URL::fileURLWithPath(path));
    });
  }
  // A type that is a video never also gets the image viewer.
  if (!video && type && type->isImage() && picturesDecode(*type)) {
    items.emplace_back("Image Viewer", [screen, path] {
      const auto shown = screen.lock();
      if (!shown) return;
      auto photo = std::make_shared<KLPhoto>();
      // A picture that cannot be decoded (or is too large to) opens as an empty page.
      if (auto picture = platform::decodeImageAtPath(path)) {
        photo->setImage(std::make_shared<const platform::Bitmap>(std::move(*picture)));
      }
      auto viewer = platform::make<platform::kits::PhotosViewController>(
          std::vector<std::shared_ptr<platform::kits::Photo>>{std::move(photo)});
      // The delegate is the shared viewer, which lives as long as the program.
      viewer->setDelegate(sharedPointer());
      shown->presentViewController(viewer, true);
    });
  }
  if (type && (type->isAudio() || video)) {
    items.emplace_back("Add to playlist", [screen, path] {
      // The lock may give null, and presentAddToPlaylist then returns without presenting.
      presentAddToPlaylist(platform::make<KLAddToPlaylistViewController>(path), screen.lock());
    });
  }
  if (KLFileManager::sharedInstance().isCompressedFileForType(type)) {
    // Extraction does not need the screen: it unzips into the file's own folder and reloads the
    // file list only when extraction succeeded.
    items.emplace_back("Extract Files", [path, type] {
      KLFileManager::sharedInstance().unzipFileAtPath(path, path::deletingLastPathComponent(path), type,
                                                      [](bool extracted) {
                                                        if (extracted) KLFilesViewController::sharedInstance()->reloadFiles();
                                                      });
    });
  }
  return items;
}

void KLFileViewer::showAvailableViewersForFile(const std::string& path, platform::TableViewCell& cell,
                                               platform::ViewController& viewController) {
  // The sheet is anchored at the cell's frame when it shows as a popover.
  showSheet(viewController, viewingItemsForFile(path, viewController), cell.frame());
}

void KLFileViewer::showAvailableViewersForGroupOfFiles(const std::vector<std::string>& paths,
                                                       platform::ViewController& viewController) {
  const WeakScreen screen = viewController.weak_from_this();
  std::vector<ViewingItem> items;
  items.emplace_back("Preview", [screen, paths] {
    if (const auto shown = screen.lock()) {
      shown->presentViewController(platform::make<KLPreviewController>(paths, std::nullopt), true);
    }
  });
  // all_of is true for an empty list, so an empty group is offered the playlist entry too.
  const bool playable = std::all_of(paths.begin(), paths.end(), [](const std::string& path) {
    const auto type = KLFileType::fileTypeForFilePath(path);
    return type && (type->isAudio() || type->isVideo());
  });
  if (playable) {
    items.emplace_back("Add to playlist", [screen, paths] {
      presentAddToPlaylist(platform::make<KLAddToPlaylistViewController>(paths), screen.lock());
    });
  }
  // A group has no cell to point at, so the whole view's frame is the anchor.
  showSheet(viewController, items, viewController.view()->frame());
}

void KLFileViewer::showSheet(platform::ViewController& viewController, const std::vector<ViewingItem>& items,
                             platform::Rect popoverSourceRect) {
  std::vector<std::string> titles;
  // Button titles keep the items' order, so the n-th other button runs items[n].
  for (const auto& item : items) titles.push_back(item.first);
  blockalerts::showActionSheet(
      viewController, {.cancelButtonTitle = "Cancel", .otherButtonTitles = titles},
      [view = viewController.view(), popoverSourceRect](platform::PopoverPresentationController& popover) {
        popover.setSourceView(view);
        popover.setSourceRect(popoverSourceRect);
      },
      [items](platform::AlertController& /*alert*/, std::size_t index) {
        // Cancel, and any index below the first other button, does nothing; the size test ignores
        // indexes past the list.
        if (index < blockalerts::firstOtherButtonIndex) return;
        const std::size_t entry = index - blockalerts::firstOtherButtonIndex;
        if (entry < items.size()) items[entry].second();
      });
}

void KLFileViewer::presentAddToPlaylist(std::shared_ptr<KLAddToPlaylistViewController> screen,
                                        const std::shared_ptr<platform::ViewController>& viewController) {
  if (!viewController) return;
  const auto navigation = viewController->navigationController();
  const std::shared_ptr<platform::ViewController> presenter =
      navigation ? std::static_pointer_cast<platform::ViewController>(navigation) : viewController;
  presenter->presentViewController(platform::NavigationController::makeWithRootViewController(std::move(screen)),
                                   true);
}
