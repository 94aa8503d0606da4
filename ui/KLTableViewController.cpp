/*
 * Sets up a table screen whose right bar button holds a now-playing indicator. The indicator
 * follows the music playlist manager: viewDidAppear reads the manager's current state, and the
 * start and stop notifications subscribed in viewDidLoad update it afterwards. Tapping the button
 * opens the player over the navigation controller. When no files are queued, tapping shows an
 * alert instead.
 */
#include "ui/KLTableViewController.h"

#include "media/KLMusicPlaylistManager.h"
#include "platform/kits/NowPlayingIndicatorView.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"

using platform::NowPlayingIndicatorState;

void KLTableViewController::viewDidLoad() {
  TableViewController::viewDidLoad();
  // An empty footer: no separators below the last row.
  tableView()->setTableFooterView(platform::make<platform::View>());
  // Separators start 5 points from the left edge.
  tableView()->setSeparatorInset({.left = 5});

  // The subscriptions end with this controller, so the blocks may reach it through `this`.
  auto& center = platform::NotificationCenter::defaultCenter();
  // The subscriptions are kept in members; they stay active only while those members hold them.
  startObservation_ = center.addObserver(KLMusicPlaylistManager::didStartPlayingNotification, nullptr,
                                         [this](const platform::Notification& notification) {
                                           playerItemDidStartPlaying(notification);
                                         });
  stopObservation_ = center.addObserver(KLMusicPlaylistManager::didStopPlayingNotification, nullptr,
                                        [this](const platform::Notification& notification) {
                                          playerItemDidStopPlaying(notification);
                                        });

  indicator_ = platform::make<platform::NowPlayingIndicatorView>();
  auto button = platform::make<platform::Button>(platform::Rect::make(0, 0, 30, 40));
  button->addAction(platform::ControlEvent::TouchUpInside,
                    [weak = std::weak_ptr(std::static_pointer_cast<KLTableViewController>(shared_from_this()))] {
                      if (const auto screen = weak.lock()) screen->showNowPlayingController();
                    });
  button->addSubview(indicator_);
  // sizeToFit gives the indicator its natural size before it is centred.
  indicator_->sizeToFit();
  const auto size = indicator_->frame().size;
  // Centres the indicator in the 30 by 40 button: an indicator 20 wide and 14 tall gets origin (5,
  // 13).
  indicator_->setFrame(platform::Rect::make((30 - size.width) / 2, (40 - size.height) / 2, size.width, size.height));
  navigationItem()->setRightBarButtonItem(platform::BarButtonItem::withCustomView(button));
}

void KLTableViewController::viewDidAppear(bool animated) {
  TableViewController::viewDidAppear(animated);
  // Sets the state each time the view appears, so it matches the manager even when no notification
  // has arrived since loading.
  indicator_->setState(KLMusicPlaylistManager::sharedInstance()->isPlaying() ? NowPlayingIndicatorState::Playing
                                                                            : NowPlayingIndicatorState::Paused);
}

void KLTableViewController::playerItemDidStartPlaying(const platform::Notification& /*notification*/) {
  indicator_->setState(NowPlayingIndicatorState::Playing);
}

void KLTableViewController::playerItemDidStopPlaying(const platform::Notification& /*notification*/) {
  indicator_->setState(NowPlayingIndicatorState::Paused);
}

void KLTableViewController::showNowPlayingController() {
  const auto& manager = KLMusicPlaylistManager::sharedInstance();
  // With an empty file list there is nothing to play, so the alert is presented from this
  // controller itself.
  if (manager->files().empty()) {
    auto alert = platform::make<platform::AlertController>("No Songs Selected!", "Click on a track below to begin playing",
                                                           platform::AlertControllerStyle::Alert);
    alert->addAction(platform::AlertAction::actionWithTitle("OK", platform::AlertActionStyle::Cancel, {}));
    presentViewController(alert, true);
    return;
  }
  const auto navigation = navigationController();
  // Without a navigation controller the tap shows nothing.
  if (!navigation) return;
  // The player gets a navigation controller of its own, presented modally by the screen's
  // navigation controller.
  navigation->presentViewController(platform::NavigationController::makeWithRootViewController(manager->audioPlayer()),
                                    true);
}
