#include "files/KLFileDetailViewController.h"

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationItem.h"

KLFileDetailViewController::KLFileDetailViewController(platform::MakeKey key, std::string filePath,
                                                       std::string directory)
    : TableViewController(key, platform::TableViewStyle::Grouped),
      filePath_(std::move(filePath)),
      directory_(std::move(directory)) {}

void KLFileDetailViewController::setRenameBlock(std::function<void()> block) { renameBlock_ = std::move(block); }

void KLFileDetailViewController::viewDidLoad() {
  const auto closing = [weakSelf = weak_from_this()](void (KLFileDetailViewController::*pressed)()) {
    return [weakSelf, pressed] {
      if (const auto self = std::static_pointer_cast<KLFileDetailViewController>(weakSelf.lock())) ((*self).*pressed)();
    };
  };
  navigationItem()->setLeftBarButtonItem(platform::BarButtonItem::withSystemItem(
      platform::BarButtonSystemItem::Cancel, closing(&KLFileDetailViewController::cancelPressed)));
  navigationItem()->setRightBarButtonItem(platform::BarButtonItem::withSystemItem(
      platform::BarButtonSystemItem::Done, closing(&KLFileDetailViewController::donePressed)));
  setTitle("File Attributes");
}

void KLFileDetailViewController::cancelPressed() { dismissViewControllerAnimated(true); }

void KLFileDetailViewController::donePressed() { dismissViewControllerAnimated(true); }
