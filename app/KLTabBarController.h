#pragma once

#include "platform/ui/TabBarController.h"

// The root screen: the tab bar over the five tabs. Adds nothing to the platform's.
class KLTabBarController : public platform::TabBarController {
 public:
  using TabBarController::TabBarController;
};
