/*
 * Shows the passcode lock's splash screen: a logo above one way in by fingerprint and one by
 * passcode. An interface layout registered under the controller's name builds the views. It
 * connects the views and two horizontal constraints through named outlets, which connectOutlet and
 * connectConstraintOutlet store. loadView uses that layout, falling back to the base view when it
 * yields nothing. viewDidLoad then hides the fingerprint controls when the lock has that unlock
 * turned off and moves the passcode controls to the middle. It also wires every button to its
 * action through a weak reference. A failed unlock reported to the finish handler shows an alert.
 */
#include "core/KLLockSplashViewController.h"

#include <string>
#include <vector>

#include "platform/kits/BlockAlerts.h"
#include "platform/kits/PasscodeLock.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/Screen.h"

namespace {

using platform::LayoutAttribute;
using platform::LayoutConstraint;

// How far each way in sits from the middle while both show.
constexpr double buttonOffset = 80;

// Centres `view` horizontally in `in`, shifted by `offset`: negative moves it left, positive moves
// it right.
std::shared_ptr<LayoutConstraint> centreX(const std::shared_ptr<platform::View>& view,
                                          const std::shared_ptr<platform::View>& in, double offset) {
  return LayoutConstraint::constraintWithItem(view, LayoutAttribute::CenterX, platform::LayoutRelation::Equal, in,
                                              LayoutAttribute::CenterX, 1, offset);
}

// Turns off autoresizing-mask translation so that only explicit constraints place the button
// horizontally.
std::shared_ptr<platform::Button> button(platform::Rect frame) {
  auto made = platform::make<platform::Button>(frame);
  made->setTranslatesAutoresizingMaskIntoConstraints(false);
  return made;
}

// The interface layout "KLLockSplashViewController": the logo high in the middle; below it
// the fingerprint's picture and title left of the middle, the passcode's right of it.
std::vector<std::shared_ptr<platform::View>> buildLayout(platform::InterfaceLayout::Outlets& outlets) {
  auto view = platform::make<platform::View>(platform::Screen::mainScreen().bounds());
  auto logo = platform::make<platform::ImageView>(platform::Rect::make(0, 120, 120, 120));
  logo->setTranslatesAutoresizingMaskIntoConstraints(false);
  logo->setImage(platform::Image::imageNamed("LockLogo"));
  auto touchIDIcon = button(platform::Rect::make(0, 300, 44, 44));
  touchIDIcon->setImage(platform::Image::imageNamed("TouchIDIcon"), platform::ControlState::Normal);
  auto touchID = button(platform::Rect::make(0, 350, 140, 30));
  touchID->setTitle("Touch ID", platform::ControlState::Normal);
  auto passcodeIcon = button(platform::Rect::make(0, 300, 44, 44));
  passcodeIcon->setImage(platform::Image::imageNamed("PasscodeIcon"), platform::ControlState::Normal);
  auto passcode = button(platform::Rect::make(0, 350, 140, 30));
  passcode->setTitle("Enter Passcode", platform::ControlState::Normal);
  for (const auto& subview : std::vector<std::shared_ptr<platform::View>>{logo, touchIDIcon, touchID, passcodeIcon,
                                                                          passcode}) {
    view->addSubview(subview);
  }
  // Both passcode x constraints are kept separately so they can be connected as outlets, letting
  // viewDidLoad reset their offset.
  auto passcodeIconX = centreX(passcodeIcon, view, buttonOffset);
  auto passcodeX = centreX(passcode, view, buttonOffset);
  // The logo is centred, the fingerprint controls sit 80 points left of the middle, and the
  // passcode controls sit 80 points right.
  LayoutConstraint::activateConstraints({centreX(logo, view, 0), centreX(touchIDIcon, view, -buttonOffset),
                                         centreX(touchID, view, -buttonOffset), passcodeIconX, passcodeX});
  outlets.connect("logoImageView", logo);
  outlets.connect("touchIDIconButton", touchIDIcon);
  outlets.connect("touchIDButton", touchID);
  outlets.connect("passcodeIconButton", passcodeIcon);
  outlets.connect("passcodeButton", passcode);
  outlets.connect("xConstraintPasscodeIconButton", std::move(passcodeIconX));
  outlets.connect("xConstraintPasscodeButton", std::move(passcodeX));
  // The layout's single top-level view; loadView takes the front of this list.
  return {view};
}

// Registered during static initialisation, under the name that loadView asks for.
const platform::InterfaceLayout::Registration layout("KLLockSplashViewController", &buildLayout);

}  // namespace

KLLockSplashViewController::KLLockSplashViewController(platform::MakeKey key) : PasscodeSplashViewController(key) {
  // A success does nothing. A failure shows an alert with one OK button, presented from this
  // controller.
  setFinishHandler([this](bool success, platform::passcode::UnlockType /*unlockType*/) {
    if (success) return;
    // The lock keeps the splash, so it is there to present from.
    platform::blockalerts::showAlert(*this,
                                     {.title = "Limit Exceeded",
                                      .message = "You have exceeded the maximum number of passcode attempts",
                                      .cancelButtonTitle = "OK"},
                                     {});
  });
}

void KLLockSplashViewController::loadView() {
  // Passing `this` lets the layout's outlet connections reach connectOutlet and
  // connectConstraintOutlet.
  const auto objects = platform::InterfaceLayout::loadNamed("KLLockSplashViewController", this);
  if (objects.empty()) {
    PasscodeSplashViewController::loadView();
    return;
  }
  setView(objects.front());
}

void KLLockSplashViewController::viewDidLoad() {
  PasscodeSplashViewController::viewDidLoad();
  auto& lock = platform::passcode::PasscodeLock::sharedLock();
  const bool touchID = lock.isTouchIDEnabled();
  // The button actions capture a weak pointer, so the buttons do not keep the controller alive; a
  // tap after it is gone does nothing.
  const auto weakSelf = std::weak_ptr(std::static_pointer_cast<KLLockSplashViewController>(shared_from_this()));
  // A null control, such as one the fallback view never connected, is skipped.
  const auto wire = [&](const std::shared_ptr<platform::Button>& control, void (KLLockSplashViewController::*tapped)()) {
    if (!control) return;
    control->addAction(platform::ControlEvent::TouchUpInside, [weakSelf, tapped] {
      if (const auto self = weakSelf.lock()) ((*self).*tapped)();
    });
  };
  for (const auto& control : {touchIDButton(), touchIDIconButton()}) {
    if (!control) continue;
    // Fingerprint controls are hidden when that unlock is off but are still wired.
    control->setHidden(!touchID);
    wire(control, &KLLockSplashViewController::userTappedShowTouchID);
  }
  for (const auto& control : {passcodeButton(), passcodeIconButton()}) {
    wire(control, &KLLockSplashViewController::userTappedEnterPasscode);
  }
  // Without the fingerprint controls, both passcode controls move from +80 to 0, the middle of the
  // view.
  if (!touchID) {
    for (const auto& constraint : {xConstraintPasscodeButton(), xConstraintPasscodeIconButton()}) {
      if (constraint) constraint->setConstant(0);
    }
  }
  view()->setBackgroundColor(platform::Color{239.0 / 255, 239.0 / 255, 244.0 / 255, 1});
  lock.setUsesNavigationController(true);
  if (const auto logo = logoImageView()) {
    logo->layer()->setMasksToBounds(true);
    logo->layer()->setCornerRadius(10);
  }
}

void KLLockSplashViewController::userTappedShowTouchID() { showTouchID(); }

void KLLockSplashViewController::userTappedEnterPasscode() { showPasscodeEntry(true); }

void KLLockSplashViewController::connectOutlet(std::string_view name, const std::shared_ptr<platform::View>& object) {
  // The cast yields null when the object has another type; unknown names change nothing.
  if (name == "logoImageView") logoImageView_ = std::dynamic_pointer_cast<platform::ImageView>(object);
  if (name == "touchIDButton") touchIDButton_ = std::dynamic_pointer_cast<platform::Button>(object);
  if (name == "touchIDIconButton") touchIDIconButton_ = std::dynamic_pointer_cast<platform::Button>(object);
  if (name == "passcodeButton") passcodeButton_ = std::dynamic_pointer_cast<platform::Button>(object);
  if (name == "passcodeIconButton") passcodeIconButton_ = std::dynamic_pointer_cast<platform::Button>(object);
}

// Only the two passcode x constraints are kept; other constraint names are ignored.
void KLLockSplashViewController::connectConstraintOutlet(std::string_view name,
                                                         const std::shared_ptr<platform::LayoutConstraint>& constraint) {
  if (name == "xConstraintPasscodeIconButton") xConstraintPasscodeIconButton_ = constraint;
  if (name == "xConstraintPasscodeButton") xConstraintPasscodeButton_ = constraint;
}
