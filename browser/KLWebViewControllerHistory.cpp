// The browser screen's history lists, behind long presses on back and forward.
#include "browser/KLWebViewController.h"
#include "platform/ui/Device.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PopoverPresentationController.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewController.h"

namespace {

constexpr const char* historyCellIdentifier = "Cell";

// Attaches `press`, made once by `make`, to the item's view, unless that view has one.
void attachLongPress(platform::BarButtonItem& item, std::shared_ptr<platform::LongPressGestureRecognizer>& press,
                     const std::function<std::shared_ptr<platform::LongPressGestureRecognizer>()>& make) {
  const auto view = item.view();
  // Nothing happens until the bar has made the item's view, and a view that already has any
  // recognizer is left alone, so repeated calls never stack presses.
  if (!view || !view->gestureRecognizers().empty()) return;
  // The recognizer is made on the first attach and reused afterwards.
  if (!press) press = make();
  view->addGestureRecognizer(press);
}

}  // namespace

void KLWebViewController::configureBarItemsGestures() {
  // Turns a show method into a factory for a long press that calls it on this screen.
  const auto pressAction = [this](void (KLWebViewController::*show)(platform::GestureRecognizer&)) {
    // The press holds the screen weakly, so it does not keep the screen alive from the item's
    // view.
    return [weakSelf = weak_from_this(), show] {
      return platform::make<platform::LongPressGestureRecognizer>(
          [weakSelf, show](platform::GestureRecognizer& recognizer) {
            if (const auto self = std::static_pointer_cast<KLWebViewController>(weakSelf.lock())) {
              ((*self).*show)(recognizer);
            }
          });
    };
  };
  attachLongPress(*backwardBarItem(), backwardLongPress_, pressAction(&KLWebViewController::showBackwardHistory));
  attachLongPress(*forwardBarItem(), forwardLongPress_, pressAction(&KLWebViewController::showForwardHistory));
}

void KLWebViewController::showBackwardHistory(platform::GestureRecognizer& recognizer) {
  // Only the press's Began state counts, so a held press presents one list; nothing shows without
  // history allowed and a page to go back to.
  if (!allowHistory_ || !webView()->canGoBack() || recognizer.state() != platform::GestureRecognizerState::Began) return;
  presentHistoryControllerForTool(backwardHistoryTag, recognizer.view());
}

void KLWebViewController::showForwardHistory(platform::GestureRecognizer& recognizer) {
  if (!allowHistory_ || !webView()->canGoForward() || recognizer.state() != platform::GestureRecognizerState::Began) {
    return;
  }
  presentHistoryControllerForTool(forwardHistoryTag, recognizer.view());
}

void KLWebViewController::presentHistoryControllerForTool(int tool, const std::shared_ptr<platform::View>& pressedView) {
  auto history = platform::make<platform::TableViewController>(platform::TableViewStyle::Plain);
  history->setTitle("History");
  const auto self = std::static_pointer_cast<KLWebViewController>(shared_from_this());
  const auto table = history->tableView();
  // The tag tells the shared data source and delegate which list this table shows.
  table->setTag(tool);
  // This screen serves both the backward and the forward table.
  table->setDataSource(self);
  table->setDelegate(self);
  history->navigationItem()->setRightBarButtonItem(
      platform::BarButtonItem::withSystemItem(platform::BarButtonSystemItem::Done, [weakSelf = weak_from_this()] {
        if (const auto browser = std::static_pointer_cast<KLWebViewController>(weakSelf.lock())) {
          browser->dismissHistoryController();
        }
      }));
  auto navigation = platform::NavigationController::makeWithRootViewController(std::move(history));
  const auto bar = navigationController() ? navigationController()->navigationBar() : nullptr;
  // A popover only on a pad with both a navigation bar and a pressed view; otherwise the list is
  // presented plainly.
  if (platform::Device::currentDevice().userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad && bar &&
      pressedView) {
    auto& popover = navigation->popoverPresentation();
    popover.setSourceView(bar);
    // The pressed view's bounds, converted into the bar's coordinates, anchor the popover.
    popover.setSourceRect(pressedView->convertRectToView(pressedView->bounds(), bar.get()));
  }
  // Presented by this screen, so dismissHistoryController finds it as the presented controller.
  presentViewController(std::move(navigation), true);
}

void KLWebViewController::dismissHistoryController() {
  // With nothing presented there is nothing to dismiss and no reattaching.
  if (!presentedViewController()) return;
  dismissViewControllerAnimated(true, [weakSelf = weak_from_this()] {
    // After the list is gone the presses are attached again; attachLongPress skips views that
    // already have one.
    if (const auto self = std::static_pointer_cast<KLWebViewController>(weakSelf.lock())) self->configureBarItemsGestures();
  });
}

std::size_t KLWebViewController::numberOfRowsInSection(platform::TableView& tableView, std::size_t /*section*/) {
  // Any tag other than the two history tags gives an empty table.
  switch (tableView.tag()) {
    case backwardHistoryTag:
      return webView()->backList().size();
    case forwardHistoryTag:
      return webView()->forwardList().size();
    default:
      return 0;
  }
}

std::shared_ptr<platform::TableViewCell> KLWebViewController::cellForRowAtIndexPath(
    platform::TableView& tableView, const platform::IndexPath& indexPath) {
  // A reusable cell is taken when one exists; otherwise a subtitle cell is made with the same
  // identifier.
  auto cell = tableView.dequeueReusableCellWithIdentifier(historyCellIdentifier);
  if (!cell) {
    cell = platform::make<platform::TableViewCell>(platform::TableViewCellStyle::Subtitle, historyCellIdentifier);
  }
  // Any tag other than the backward one reads the forward list.
  const auto& list = tableView.tag() == backwardHistoryTag ? webView()->backList() : webView()->forwardList();
  // A row past the list's end gets no text set.
  if (indexPath.row < list.size()) {
    cell->textLabel()->setText(list[indexPath.row].title());
    cell->detailTextLabel()->setText(list[indexPath.row].URL().absoluteString());
  }
  return cell;
}

std::optional<double> KLWebViewController::heightForRowAtIndexPath(platform::TableView& /*tableView*/,
                                                                   const platform::IndexPath& /*indexPath*/) {
  return 44;
}

void KLWebViewController::didSelectRowAtIndexPath(platform::TableView& tableView,
                                                  const platform::IndexPath& indexPath) {
  const auto& list = tableView.tag() == backwardHistoryTag ? webView()->backList() : webView()->forwardList();
  // The page is loaded as a fresh request rather than by stepping through the history; an address
  // with an empty scheme loads nothing.
  if (indexPath.row < list.size() && !list[indexPath.row].URL().scheme().empty()) {
    webView()->loadRequest(platform::URLRequest(list[indexPath.row].URL()));
  }
  // The list closes whether or not a page was loaded.
  dismissHistoryController();
}
