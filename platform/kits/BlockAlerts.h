#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/AlertController.h"

namespace platform {
class TextField;
}

// Alerts, action sheets and text-input alerts in one call each, with one closure told which
// button was tapped, by index: the cancel button is 0, the destructive button 1 and the other
// buttons count on from 2, in their order, whichever of them the alert has. The closure runs
// once, after the alert is dismissed; it gets the alert, whose text fields it may read. The
// alert is presented over `presenter` and answered. Main thread only.
namespace platform::blockalerts {

inline constexpr std::size_t cancelButtonIndex = 0;
inline constexpr std::size_t destructiveButtonIndex = 1;
inline constexpr std::size_t firstOtherButtonIndex = 2;

// What an alert says and which buttons it has; designated initializers may leave out any.
struct AlertContent {
  std::optional<std::string> title{};
  std::optional<std::string> message{};
  std::optional<std::string> cancelButtonTitle{};
  std::optional<std::string> destructiveButtonTitle{};
  std::vector<std::string> otherButtonTitles{};
};

using TapBlock = std::function<void(AlertController& alert, std::size_t buttonIndex)>;

std::shared_ptr<AlertController> showAlert(ViewController& presenter, const AlertContent& content,
                                           TapBlock tapBlock);

// On a pad the sheet is a popover, which `popoverPresentation` points at its source before
// it shows; elsewhere that is not called.
std::shared_ptr<AlertController> showActionSheet(
    ViewController& presenter, const AlertContent& content,
    const std::function<void(PopoverPresentationController&)>& popoverPresentation, TapBlock tapBlock);

// An alert with one text field, set up by `configureTextField`. `shouldEnableFirstOtherButton`
// decides, as the alert shows and after every change of the text, whether the first other
// button may be tapped.
std::shared_ptr<AlertController> showTextInputAlert(
    ViewController& presenter, const AlertContent& content, const std::function<void(TextField&)>& configureTextField,
    std::function<bool(AlertController&)> shouldEnableFirstOtherButton, TapBlock tapBlock);

// The same with the login-and-password kind's two fields, 0 and 1, each set up by
// `configureTextField` with its index. Neither field hides what is typed.
std::shared_ptr<AlertController> showLoginAndPasswordAlert(
    ViewController& presenter, const AlertContent& content,
    const std::function<void(TextField&, std::size_t index)>& configureTextField,
    std::function<bool(AlertController&)> shouldEnableFirstOtherButton, TapBlock tapBlock);

}  // namespace platform::blockalerts
