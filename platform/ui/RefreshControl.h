#pragma once

#include "platform/ui/Control.h"

namespace platform {

// The spinner above a scroll view's content that a person starts by pulling the content
// down; it sends value-changed then, and spins until the program ends it. Made with
// make<RefreshControl>() and given to ScrollView::setRefreshControl(). Main thread only.
class RefreshControl : public Control {
 public:
  using Control::Control;

  [[nodiscard]] bool isRefreshing() const { return refreshing_; }
  // What a program does: spins, without sending anything.
  void beginRefreshing();
  void endRefreshing();
  // What a person's pull past the top does: spins and sends value-changed, unless it spins
  // already or is disabled.
  void pullToRefresh();

 protected:
  // [ refreshing] and the control's own
  [[nodiscard]] std::string stateDescription() const override;

 private:
  bool refreshing_ = false;
};

}  // namespace platform
