#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/base/Date.h"
#include "platform/runtime/Subscription.h"
#include "platform/ui/ViewController.h"

namespace platform {
class Label;
class TextField;
}  // namespace platform

namespace platform::passcode {

// Create: a new passcode, typed twice. Enter: the passcode that unlocks.
enum class PasscodeMode { Create, Enter };

// A screen that takes a passcode: its title, a prompt, a dot for each of the four digits and
// a hidden field that takes what the person types (digits only, four at most). An entry is
// complete 0.3 seconds after its fourth digit. Cancel, on the right of the bar, closes the
// screen (back to the splash screen when unlocking). Digits typed are shown only as dots and
// forgotten once the entry is handled. Made by the lock; main thread only.
class PasscodeViewController final : public ViewController {
 public:
  static constexpr TimeInterval completionDelay = 0.3;

  PasscodeViewController(MakeKey key, PasscodeMode mode);

  [[nodiscard]] PasscodeMode mode() const { return mode_; }
  // Made on first use.
  [[nodiscard]] const std::shared_ptr<Label>& promptLabel();
  // One dot per digit: filled for each typed, hollow for the rest.
  [[nodiscard]] const std::shared_ptr<Label>& dotsLabel();
  // Hidden; the keyboard's first responder while the screen shows.
  [[nodiscard]] const std::shared_ptr<TextField>& passcodeField();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;

  void cancelPressed();

 private:
  void textDidChange();
  void entryCompleted();
  void handleCreateEntry(const std::string& entry);
  void handleEnterEntry(const std::string& entry);
  // Empties the field and the dots, showing `prompt`.
  void startOver(const std::string& prompt);
  // While a lockout runs, says so and takes nothing typed; once it ends, asks again.
  void showLockoutIfAny();

  PasscodeMode mode_;
  std::shared_ptr<Label> promptLabel_;
  std::shared_ptr<Label> dotsLabel_;
  std::shared_ptr<TextField> passcodeField_;
  Subscription textObservation_;
  // The first entry of a new passcode, until it is typed again.
  std::string firstEntry_;
  bool completing_ = false;
  bool lockedOut_ = false;
};

}  // namespace platform::passcode
