#pragma once

// Private to platform/ui.

#include <functional>
#include <memory>

namespace platform {
class ViewController;
}

namespace platform::ui_detail {

// How the host of a swap (a window, a container controller) shows at the time.
enum class HostAppearance { Hidden, Appearing, Shown };

// Swaps the view of `from` for that of `to` (either may be null) by running `swapViews`,
// with the appearance callbacks the host allows: none begin while it is hidden; while it is
// still appearing, `to` finishes appearing along with the host. `from` finishes whatever it
// was doing. `to`'s view is loaded before anything else happens.
void transitionAppearance(HostAppearance host, std::shared_ptr<ViewController> from,
                          std::shared_ptr<ViewController> to, bool animated,
                          const std::function<void()>& swapViews);

}  // namespace platform::ui_detail
