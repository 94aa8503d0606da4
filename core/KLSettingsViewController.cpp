#include "core/KLSettingsViewController.h"

KLSettingsViewController::KLSettingsViewController(platform::MakeKey key) : ViewController(key) { setTitle("Settings"); }
