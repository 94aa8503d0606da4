#include "platform/ui/AppearanceTransition.h"

#include "platform/ui/ViewController.h"

namespace platform::ui_detail {

void transitionAppearance(HostAppearance host, std::shared_ptr<ViewController> from,
                          std::shared_ptr<ViewController> to, bool animated,
                          const std::function<void()>& swapViews) {
  if (to) (void)to->view();
  const bool told = host != HostAppearance::Hidden;
  if (from && told) from->beginAppearanceTransition(false, animated);
  if (to && told) to->beginAppearanceTransition(true, animated);
  swapViews();
  // Also while hidden: `from` may be halfway through disappearing with its host, which will
  // not reach it once it is swapped out.
  if (from) from->endAppearanceTransition();
  if (to && host == HostAppearance::Shown) to->endAppearanceTransition();
}

}  // namespace platform::ui_detail
