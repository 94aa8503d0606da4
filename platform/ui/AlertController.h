#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/runtime/Subscription.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/PopoverPresentationController.h"
#include "platform/ui/ViewController.h"

namespace platform {

class AlertView;
class Button;
class Label;
class TextField;
class View;

enum class AlertControllerStyle { ActionSheet, Alert };
enum class AlertActionStyle { Default, Cancel, Destructive };

// One button of an alert: its title, its look and what a tap runs. Made with
// actionWithTitle() and owned by the alert it is added to. Main thread only.
class AlertAction {
 public:
  // Runs after the alert has been dismissed.
  using Handler = std::function<void(AlertAction& action)>;

  [[nodiscard]] static std::shared_ptr<AlertAction> actionWithTitle(std::string title, AlertActionStyle style,
                                                                    Handler handler);

  [[nodiscard]] const std::string& title() const { return title_; }
  [[nodiscard]] AlertActionStyle style() const { return style_; }
  [[nodiscard]] bool isEnabled() const { return enabled_; }
  // Its button follows at once.
  void setEnabled(bool enabled);

 private:
  friend class AlertController;  // shows the action as a button and runs it
  struct PassKey {};

 public:
  AlertAction(PassKey key, std::string title, AlertActionStyle style, Handler handler);

 private:
  std::string title_;
  AlertActionStyle style_;
  Handler handler_;
  bool enabled_ = true;
  std::weak_ptr<Button> button_;
};

// An alert or an action sheet: a title, a message, text fields (alerts only) and one button
// per action, presented modally. A tap on a button dismisses the alert, then runs the
// action's handler; only the first tap counts. On a pad an action sheet shows as a popover,
// which needs a source (popoverPresentationController()). Made with
// make<AlertController>(title, message, style). Main thread only.
//
// As the platform shows them: an alert is a card in the middle of the dimmed window, its
// buttons side by side when there are two, else one under another with the cancel button
// last; an action sheet is a card along the bottom, its cancel button on a card of its own
// below; a popover is a card by its source, over the undimmed window, and a tap outside it
// cancels. Escape cancels too. Each follows the window's size. It fades in and out.
class AlertController : public ViewController {
 public:
  AlertController(MakeKey key, std::optional<std::string> title, std::optional<std::string> message,
                  AlertControllerStyle preferredStyle);

  [[nodiscard]] const std::optional<std::string>& message() const { return message_; }
  [[nodiscard]] AlertControllerStyle preferredStyle() const { return preferredStyle_; }
  [[nodiscard]] const std::vector<std::shared_ptr<AlertAction>>& actions() const { return actions_; }
  void addAction(std::shared_ptr<AlertAction> action);
  // Only alerts have text fields; an action sheet ignores this.
  void addTextFieldWithConfigurationHandler(const std::function<void(TextField&)>& configuration);
  [[nodiscard]] const std::vector<std::shared_ptr<TextField>>& textFields() const { return textFields_; }
  // Called after a person changed the text of any of the fields.
  void setTextDidChangeHandler(std::function<void(AlertController&)> handler);
  // Only for an action sheet on a pad; null elsewhere.
  [[nodiscard]] const std::shared_ptr<PopoverPresentationController>& popoverPresentationController() const {
    return popover_;
  }

  // What a person's tap on the button of `action` does; nothing for a disabled action, an
  // action of another alert, or after the first tap.
  void tapAction(const AlertAction& action);

  // A view with the title, the message, the text fields and a button per action, in the
  // order they were added.
  void loadView() override;
  // The first text field takes what the person types.
  void viewDidAppear(bool animated) override;
  // Runs the cancel action; without one, dismisses a popover and leaves an alert.
  bool performEscape() override;

 private:
  friend class AlertView;  // lays the alert out, and reports taps outside its card

  void addButton(View& view, const std::shared_ptr<AlertAction>& action);
  // Places the title, message, fields and buttons on the cards, as the style has them; the
  // cards' rectangles and the lines between the buttons are the view's to draw.
  void placeViews(AlertView& view);
  // What a tap outside a popover's card does: cancel().
  void tapOutside();
  // The person's way out: the cancel action, else for a popover a dismissal; whether either
  // happened.
  bool cancel();
  // The buttons in the order they show.
  [[nodiscard]] std::vector<std::pair<std::shared_ptr<Button>, AlertActionStyle>> buttonsInOrder() const;
  [[nodiscard]] bool showsAsPopover() const { return popover_ != nullptr; }

  std::optional<std::string> message_;
  AlertControllerStyle preferredStyle_;
  std::vector<std::shared_ptr<AlertAction>> actions_;
  std::vector<std::shared_ptr<TextField>> textFields_;
  std::vector<Subscription> textObservations_;
  std::function<void(AlertController&)> textDidChange_;
  std::shared_ptr<PopoverPresentationController> popover_;
  std::shared_ptr<Label> titleLabel_;
  std::shared_ptr<Label> messageLabel_;
  bool tapped_ = false;
};

}  // namespace platform
