#pragma once

#include <memory>

#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/Subscription.h"
#include "platform/ui/TableViewController.h"

namespace platform {
class NowPlayingIndicatorView;
}

// A table screen whose right bar button shows whether the music player plays and opens the
// player. It follows the music playlist manager's start and stop notifications from its
// view's loading until it ends: playing on a start, paused on a stop (never stopped, once it
// has appeared). Main thread only.
class KLTableViewController : public platform::TableViewController {
 public:
  using TableViewController::TableViewController;

  // Overrides call this first.
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;

  void playerItemDidStartPlaying(const platform::Notification& notification);
  void playerItemDidStopPlaying(const platform::Notification& notification);
  // The player over everything, in a navigation controller of its own; with nothing queued,
  // the "No Songs Selected!" alert instead.
  void showNowPlayingController();

  // Null until the view loads.
  [[nodiscard]] const std::shared_ptr<platform::NowPlayingIndicatorView>& indicator() const { return indicator_; }

 private:
  std::shared_ptr<platform::NowPlayingIndicatorView> indicator_;
  platform::Subscription startObservation_;
  platform::Subscription stopObservation_;
};
