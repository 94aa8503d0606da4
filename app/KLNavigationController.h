#pragma once

#include "platform/ui/NavigationController.h"

// The navigation stack of one tab. Adds nothing to the platform's.
class KLNavigationController : public platform::NavigationController {
 public:
  using NavigationController::NavigationController;
};
