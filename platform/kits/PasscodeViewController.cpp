/*
 * Runs one passcode screen. The hidden field takes what is typed, and textDidChange filters it to
 * at most passcodeLength digits and redraws the dots. A full entry is handed to entryCompleted
 * after completionDelay. In Create mode two matching entries are needed before the shared lock
 * stores the passcode; in Enter mode each entry goes to the shared lock, whose outcome picks the
 * next prompt or a lockout. completing_ keeps a second completion from being scheduled while one
 * is pending, and lockedOut_ makes textDidChange drop everything typed until the lockout timer
 * ends.
 */
#include "platform/kits/PasscodeViewController.h"

#include <cctype>
#include <cmath>

#include "platform/base/Log.h"
#include "platform/kits/PasscodeLock.h"
#include "platform/runtime/DispatchQueue.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/ThreadRules.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TextField.h"

namespace platform::passcode {

namespace {

constexpr Color background{239.0 / 255, 239.0 / 255, 244.0 / 255, 1};

// Rounds the remaining seconds up to whole minutes, so any part of a minute counts as one: 61
// seconds gives 2 minutes, and 60 gives 1 with the singular "minute".
std::string lockoutText(TimeInterval remaining) {
  const auto minutes = static_cast<long>(std::ceil(remaining / 60));
  return "Too many wrong passcodes. Try again in " + std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes");
}

}  // namespace

PasscodeViewController::PasscodeViewController(MakeKey key, PasscodeMode mode) : ViewController(key), mode_(mode) {}

// Made once, on the first call, spanning the view's width at that moment.
const std::shared_ptr<Label>& PasscodeViewController::promptLabel() {
  if (!promptLabel_) {
    promptLabel_ = make<Label>(Rect::make(0, 120, view()->frame().width(), 30));
    promptLabel_->setTextAlignment(TextAlignment::Center);
    promptLabel_->setTextColor(Color::black());
  }
  return promptLabel_;
}

const std::shared_ptr<Label>& PasscodeViewController::dotsLabel() {
  if (!dotsLabel_) {
    dotsLabel_ = make<Label>(Rect::make(0, 170, view()->frame().width(), 40));
    dotsLabel_->setTextAlignment(TextAlignment::Center);
    dotsLabel_->setFont(Font::systemFontOfSize(28));
    dotsLabel_->setTextColor(Color::black());
  }
  return dotsLabel_;
}

const std::shared_ptr<TextField>& PasscodeViewController::passcodeField() {
  if (!passcodeField_) {
    passcodeField_ = make<TextField>(Rect::make(0, 0, 1, 1));
    passcodeField_->setHidden(true);
  }
  return passcodeField_;
}

void PasscodeViewController::viewDidLoad() {
  setTitle(mode_ == PasscodeMode::Create ? "Set Passcode" : "Enter Passcode");
  view()->setBackgroundColor(background);
  view()->addSubview(promptLabel());
  view()->addSubview(dotsLabel());
  view()->addSubview(passcodeField());
  // The Cancel action and the text observer hold the controller only weakly, so neither keeps it
  // alive; once it is gone they do nothing.
  const auto weakSelf = std::weak_ptr(std::static_pointer_cast<PasscodeViewController>(shared_from_this()));
  navigationItem()->setRightBarButtonItem(BarButtonItem::withSystemItem(BarButtonSystemItem::Cancel, [weakSelf] {
    if (const auto self = weakSelf.lock()) self->cancelPressed();
  }));
  // Only changes posted by passcodeField are observed, and each one runs textDidChange.
  textObservation_ = NotificationCenter::defaultCenter().addObserver(
      TextField::textDidChangeNotification, passcodeField().get(), [weakSelf](const Notification&) {
        if (const auto self = weakSelf.lock()) self->textDidChange();
      });
  // startOver also runs textDidChange once, so the hollow dots are drawn before anything is typed.
  startOver(mode_ == PasscodeMode::Create ? "Enter a new passcode" : "Enter your passcode");
}

void PasscodeViewController::viewWillAppear(bool /*animated*/) {
  // Only Enter mode can be locked out; a lockout already running when the screen shows blocks
  // typing from the start.
  if (mode_ == PasscodeMode::Enter) showLockoutIfAny();
}

// Brings up the keyboard for the hidden field; whether it took first responder is ignored.
void PasscodeViewController::viewDidAppear(bool /*animated*/) { (void)passcodeField()->becomeFirstResponder(); }

void PasscodeViewController::cancelPressed() { dismissViewControllerAnimated(true); }

// Calling textDidChange directly redraws the dots as empty without relying on the field posting a
// change.
void PasscodeViewController::startOver(const std::string& prompt) {
  promptLabel()->setText(prompt);
  passcodeField()->setText("");
  textDidChange();
}

void PasscodeViewController::textDidChange() {
  const std::string typed = passcodeField()->text();
  std::string digits;
  // While locked out, digits stays empty, so everything typed is wiped from the field below.
  if (!lockedOut_) {
    for (const char character : typed) {
      // Non-digits are dropped and digits past passcodeLength ignored: with a length of four,
      // typing "12a345" keeps "1234".
      if (std::isdigit(static_cast<unsigned char>(character)) && digits.size() < PasscodeLock::passcodeLength) {
        digits += character;
      }
    }
  }
  // The field is rewritten only when filtering changed something, leaving it holding just the kept
  // digits.
  if (digits != typed) passcodeField()->setText(digits);
  std::string dots;
  for (std::size_t index = 0; index < PasscodeLock::passcodeLength; ++index) {
    // Filled dots for typed digits and hollow for the rest, single-spaced: two of four typed gives
    // "● ● ○ ○".
    dots += (index == 0 ? "" : " ") + std::string(index < digits.size() ? "●" : "○");
  }
  dotsLabel()->setText(dots);
  // completing_ keeps to one pending completion, even if textDidChange runs again with a full
  // entry during the delay.
  if (digits.size() < PasscodeLock::passcodeLength || completing_) return;
  completing_ = true;
  // The field is read again when the delay ends, so its text at that moment is the entry judged.
  DispatchQueue::main().after(completionDelay, [weakSelf = weak_from_this()] {
    if (const auto self = std::static_pointer_cast<PasscodeViewController>(weakSelf.lock())) self->entryCompleted();
  });
}

// completing_ is reset first so the next full entry can be scheduled; the field is emptied before
// handling so the digits do not stay in it.
void PasscodeViewController::entryCompleted() {
  requireMainThread();
  completing_ = false;
  const std::string entry = passcodeField()->text();
  passcodeField()->setText("");
  if (mode_ == PasscodeMode::Create) {
    handleCreateEntry(entry);
  } else {
    handleEnterEntry(entry);
  }
}

void PasscodeViewController::handleCreateEntry(const std::string& entry) {
  // An empty firstEntry_ means this is the first of the two entries.
  if (firstEntry_.empty()) {
    firstEntry_ = entry;
    startOver("Please re-enter your passcode");
    return;
  }
  // firstEntry_ is cleared whether or not the entries match, so a mismatch restarts from the first
  // entry.
  const bool matched = entry == firstEntry_;
  firstEntry_.clear();
  if (!matched) {
    startOver("Passcodes did not match. Try again");
    return;
  }
  // If the lock refuses the passcode, both entries must be typed again, since firstEntry_ is
  // already cleared.
  if (!PasscodeLock::sharedLock().setPasscode(PasscodeLock::ScreenKey{}, entry)) {
    startOver("The passcode could not be saved. Try again");
    return;
  }
  dismissViewControllerAnimated(true);
}

void PasscodeViewController::handleEnterEntry(const std::string& entry) {
  switch (PasscodeLock::sharedLock().enterPasscode(PasscodeLock::ScreenKey{}, entry)) {
    case EntryOutcome::Unlocked:
      return;
    case EntryOutcome::Wrong:
      startOver("Incorrect passcode. Try again.");
      return;
    case EntryOutcome::LimitReached:
    case EntryOutcome::LockedOut:
      // A newly reached limit and a running lockout both end in the lockout message, when the lock
      // reports time remaining.
      showLockoutIfAny();
      return;
  }
}

void PasscodeViewController::showLockoutIfAny() {
  const auto remaining = PasscodeLock::sharedLock().lockoutRemaining();
  // With no lockout time left, the screen stays as it is and typing keeps working.
  if (!remaining) return;
  lockedOut_ = true;
  startOver(lockoutText(*remaining));
  // The timer fires when the lockout should end, then clears lockedOut_ and asks again; a screen
  // already gone is skipped.
  DispatchQueue::main().after(*remaining, [weakSelf = weak_from_this()] {
    const auto self = std::static_pointer_cast<PasscodeViewController>(weakSelf.lock());
    if (!self) return;
    self->lockedOut_ = false;
    self->startOver("Enter your passcode");
  });
}

}  // namespace platform::passcode
