#include "core/KLSettingsViewController.h"

KLSettingsViewController::KLSettingsViewController() { setTitle("Settings"); }
