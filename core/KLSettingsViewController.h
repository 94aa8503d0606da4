#pragma once

#include "platform/ui/ViewController.h"

// The Settings tab's screen. So far a plain screen with its title; the settings form comes
// with the settings screen's own work.
class KLSettingsViewController : public platform::ViewController {
 public:
  explicit KLSettingsViewController(platform::MakeKey key);
};
