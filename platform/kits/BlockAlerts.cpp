/*
 * Every public call builds its alert through makeAlert, which adds the cancel, destructive and
 * other buttons in that order with fixed indices, then presents the alert over the presenter and
 * returns it. The text-field variants share showTextFieldsAlert, which adds the fields and keeps
 * the first other button's enabled state tied to a caller's check.
 */
#include "platform/kits/BlockAlerts.h"

#include "platform/ui/TextField.h"

namespace platform::blockalerts {

namespace {

// The alert with its buttons, each telling `tapBlock` its index.
std::shared_ptr<AlertController> makeAlert(AlertControllerStyle style, const AlertContent& content,
                                           TapBlock tapBlock) {
  auto alert = make<AlertController>(content.title, content.message, style);
  // Shared by the buttons' handlers, which the alert owns; each holds the alert weakly.
  const auto tap = std::make_shared<TapBlock>(std::move(tapBlock));
  const auto addButton = [&](const std::string& title, AlertActionStyle actionStyle, std::size_t index) {
    alert->addAction(AlertAction::actionWithTitle(
        title, actionStyle, [tap, index, weakAlert = std::weak_ptr(alert)](AlertAction&) {
          const auto tapped = weakAlert.lock();
          // Nothing runs when the alert is already gone or the block is empty.
          if (tapped && *tap) (*tap)(*tapped, index);
        }));
  };
  // Indices do not shift when a button is missing: an alert with only other buttons still numbers
  // its first one 2.
  if (content.cancelButtonTitle) addButton(*content.cancelButtonTitle, AlertActionStyle::Cancel, cancelButtonIndex);
  if (content.destructiveButtonTitle) {
    addButton(*content.destructiveButtonTitle, AlertActionStyle::Destructive, destructiveButtonIndex);
  }
  // Three other titles get indices 2, 3 and 4.
  for (std::size_t other = 0; other < content.otherButtonTitles.size(); ++other) {
    addButton(content.otherButtonTitles[other], AlertActionStyle::Default, firstOtherButtonIndex + other);
  }
  return alert;
}

// An alert with `fieldCount` text fields, the first other button enabled as
// `shouldEnableFirstOtherButton` says after every change.
std::shared_ptr<AlertController> showTextFieldsAlert(
    ViewController& presenter, const AlertContent& content, std::size_t fieldCount,
    const std::function<void(TextField&, std::size_t index)>& configureTextField,
    std::function<bool(AlertController&)> shouldEnableFirstOtherButton, TapBlock tapBlock) {
  auto alert = makeAlert(AlertControllerStyle::Alert, content, std::move(tapBlock));
  for (std::size_t index = 0; index < fieldCount; ++index) {
    alert->addTextFieldWithConfigurationHandler([&](TextField& field) { configureTextField(field, index); });
  }
  // Without a check, or with no other buttons, the buttons keep their default enabled state.
  if (shouldEnableFirstOtherButton && !content.otherButtonTitles.empty()) {
    // The other buttons come last, in order.
    const auto firstOther = alert->actions()[alert->actions().size() - content.otherButtonTitles.size()];
    const auto check = [firstOther, shouldEnable = std::move(shouldEnableFirstOtherButton)](AlertController& shown) {
      firstOther->setEnabled(shouldEnable(shown));
    };
    // Runs once now so the button starts in the right state before any typing, then again after
    // each change.
    check(*alert);
    alert->setTextDidChangeHandler(check);
  }
  presenter.presentViewController(alert, true);
  return alert;
}

}  // namespace

std::shared_ptr<AlertController> showAlert(ViewController& presenter, const AlertContent& content,
                                           TapBlock tapBlock) {
  auto alert = makeAlert(AlertControllerStyle::Alert, content, std::move(tapBlock));
  presenter.presentViewController(alert, true);
  return alert;
}

std::shared_ptr<AlertController> showActionSheet(
    ViewController& presenter, const AlertContent& content,
    const std::function<void(PopoverPresentationController&)>& popoverPresentation, TapBlock tapBlock) {
  auto sheet = makeAlert(AlertControllerStyle::ActionSheet, content, std::move(tapBlock));
  // The callback runs only when the sheet has a popover controller and a callback was given.
  if (const auto& popover = sheet->popoverPresentationController(); popover && popoverPresentation) {
    popoverPresentation(*popover);
  }
  presenter.presentViewController(sheet, true);
  return sheet;
}

std::shared_ptr<AlertController> showTextInputAlert(
    ViewController& presenter, const AlertContent& content, const std::function<void(TextField&)>& configureTextField,
    std::function<bool(AlertController&)> shouldEnableFirstOtherButton, TapBlock tapBlock) {
  // Adapts the single-field setup to the indexed form, ignoring the index, which is always 0 here.
  return showTextFieldsAlert(
      presenter, content, 1, [&](TextField& field, std::size_t) { configureTextField(field); },
      std::move(shouldEnableFirstOtherButton), std::move(tapBlock));
}

std::shared_ptr<AlertController> showLoginAndPasswordAlert(
    ViewController& presenter, const AlertContent& content,
    const std::function<void(TextField&, std::size_t index)>& configureTextField,
    std::function<bool(AlertController&)> shouldEnableFirstOtherButton, TapBlock tapBlock) {
  // Two fields, set up with indices 0 and 1.
  return showTextFieldsAlert(presenter, content, 2, configureTextField, std::move(shouldEnableFirstOtherButton),
                             std::move(tapBlock));
}

}  // namespace platform::blockalerts
