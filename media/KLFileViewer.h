#pragma once

#include <string>
#include <vector>

namespace platform {
class TableViewCell;
class ViewController;
}  // namespace platform

// The menu of the ways a file can be opened, shown when a file is tapped in the file
// browser, and the shorter one for a group of selected files. One per process; main thread.
// FIXME: the menus come with the viewers they offer; until then they show nothing.
class KLFileViewer final {
 public:
  [[nodiscard]] static KLFileViewer& sharedInstance();

  void showAvailableViewersForFile(const std::string& path, platform::TableViewCell& cell,
                                   platform::ViewController& viewController);
  void showAvailableViewersForGroupOfFiles(const std::vector<std::string>& paths,
                                           platform::ViewController& viewController);

  KLFileViewer(const KLFileViewer&) = delete;
  KLFileViewer& operator=(const KLFileViewer&) = delete;

 private:
  KLFileViewer() = default;
};
