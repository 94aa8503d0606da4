#pragma once

#include <memory>
#include <string>

#include "platform/kits/FormController.h"
#include "platform/ui/TableViewController.h"

// The Settings tab's screen: a grouped form over the settings (browser and media options,
// the entry to the file types, the passcode), every edit stored at once. The form is built
// again each time the screen shows and after the passcode is deleted, since its rows follow
// the user-agent type and the passcode. Made once by the start-up, grouped; main thread only.
class KLSettingsViewController final : public platform::TableViewController,
                                       public platform::forms::FormControllerDelegate {
 public:
  explicit KLSettingsViewController(platform::MakeKey key);

  // Made when the view loads.
  [[nodiscard]] const std::shared_ptr<platform::forms::FormController>& formController() const {
    return formController_;
  }

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  // Assign the settings to the form again, which rebuilds every row.
  void resetForm();
  void userToggledPasscode();

  // The rows' actions, each with the row's cell.
  void didTapFileTypes(platform::TableViewCell& sender);
  void userTappedSetPasscode(platform::TableViewCell& sender);
  void userTappedDeletePasscode(platform::TableViewCell& sender);
  void userToggledTouchID(platform::TableViewCell& sender);

  std::shared_ptr<platform::ViewController> viewControllerForOptionLists() override;
  void performFormAction(const std::string& name, platform::TableViewCell& sender) override;

 private:
  std::shared_ptr<platform::forms::FormController> formController_;
};
