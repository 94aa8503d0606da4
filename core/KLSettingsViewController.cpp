#include "core/KLSettingsViewController.h"

#include <array>
#include <utility>

#include "core/KLSettings.h"
#include "files/KLCategoriesController.h"
#include "platform/kits/BlockAlerts.h"
#include "platform/kits/PasscodeLock.h"
#include "platform/storage/UserDefaults.h"
#include "platform/ui/NavigationController.h"

namespace {

using Action = void (KLSettingsViewController::*)(platform::TableViewCell&);

// The names the settings' form gives its button rows, and what each does here.
constexpr std::array<std::pair<const char*, Action>, 4> namedActions{{
    {"didTapFileTypes", &KLSettingsViewController::didTapFileTypes},
    {"userTappedSetPasscode", &KLSettingsViewController::userTappedSetPasscode},
    {"userTappedDeletePasscode", &KLSettingsViewController::userTappedDeletePasscode},
    {"userToggledTouchID", &KLSettingsViewController::userToggledTouchID},
}};

}  // namespace

KLSettingsViewController::KLSettingsViewController(platform::MakeKey key)
    : TableViewController(key, platform::TableViewStyle::Grouped) {}

void KLSettingsViewController::viewDidLoad() {
  setTitle("Settings");
  const auto table = tableView();
  formController_ = platform::forms::FormController::make(
      table, std::static_pointer_cast<KLSettingsViewController>(shared_from_this()));
  formController_->setForm(&KLSettings::sharedInstance());
  auto footer = platform::make<platform::View>(platform::Rect::make(0, 0, table->frame().width(), 60));
  footer->setBackgroundColor(platform::Color::clear());
  table->setTableFooterView(std::move(footer));
}

void KLSettingsViewController::viewDidAppear(bool /*animated*/) { resetForm(); }

void KLSettingsViewController::viewWillDisappear(bool /*animated*/) {
  (void)platform::UserDefaults::standardUserDefaults().synchronize();
}

void KLSettingsViewController::resetForm() { formController_->setForm(&KLSettings::sharedInstance()); }

void KLSettingsViewController::userToggledPasscode() { resetForm(); }

void KLSettingsViewController::didTapFileTypes(platform::TableViewCell& /*sender*/) {
  if (const auto navigation = navigationController()) {
    navigation->pushViewController(platform::make<KLCategoriesController>(), true);
  }
}

void KLSettingsViewController::userTappedSetPasscode(platform::TableViewCell& /*sender*/) {
  auto& lock = platform::passcode::PasscodeLock::sharedLock();
  if (lock.isPasscodeSet()) {
    platform::blockalerts::showAlert(
        *this, {.title = "Passcode already exists", .message = "Delete existing passcode first", .cancelButtonTitle = "Ok"},
        {});
    return;
  }
  presentViewController(platform::NavigationController::makeWithRootViewController(lock.makeCreatePasscodeViewController()),
                        true);
}

void KLSettingsViewController::userTappedDeletePasscode(platform::TableViewCell& /*sender*/) {
  auto& lock = platform::passcode::PasscodeLock::sharedLock();
  if (!lock.isPasscodeSet()) {
    platform::blockalerts::showAlert(*this, {.title = "No passcode set", .cancelButtonTitle = "Ok"}, {});
    return;
  }
  (void)lock.deletePasscode();
  userToggledPasscode();
}

void KLSettingsViewController::userToggledTouchID(platform::TableViewCell& /*sender*/) {
  platform::passcode::PasscodeLock::sharedLock().setTouchIDEnabled(KLSettings::sharedInstance().useTouchID());
}

std::shared_ptr<platform::ViewController> KLSettingsViewController::viewControllerForOptionLists() {
  return shared_from_this();
}

void KLSettingsViewController::performFormAction(const std::string& name, platform::TableViewCell& sender) {
  for (const auto& [actionName, action] : namedActions) {
    if (name == actionName) {
      (this->*action)(sender);
      return;
    }
  }
}
