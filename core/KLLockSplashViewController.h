#pragma once

#include <memory>
#include <string_view>

#include "platform/kits/PasscodeSplashViewController.h"
#include "platform/ui/InterfaceLayout.h"

namespace platform {
class Button;
class ImageView;
class LayoutConstraint;
}  // namespace platform

// The app's splash screen while it is locked, from the interface layout of its name: the
// logo, and two ways in side by side, the fingerprint (shown only while the fingerprint
// preference is on) and the passcode (in the middle when it is alone). When the lock reports
// that the attempt limit was reached, it says so in an alert and stays. Made by the passcode
// lock through the class given at launch; main thread only.
class KLLockSplashViewController final : public platform::passcode::PasscodeSplashViewController,
                                         public platform::InterfaceLayoutOwner {
 public:
  explicit KLLockSplashViewController(platform::MakeKey key);

  // Outlets, connected when the view loads.
  [[nodiscard]] std::shared_ptr<platform::ImageView> logoImageView() const { return logoImageView_.lock(); }
  [[nodiscard]] std::shared_ptr<platform::Button> touchIDButton() const { return touchIDButton_.lock(); }
  [[nodiscard]] std::shared_ptr<platform::Button> touchIDIconButton() const { return touchIDIconButton_.lock(); }
  [[nodiscard]] std::shared_ptr<platform::Button> passcodeButton() const { return passcodeButton_.lock(); }
  [[nodiscard]] std::shared_ptr<platform::Button> passcodeIconButton() const { return passcodeIconButton_.lock(); }
  [[nodiscard]] std::shared_ptr<platform::LayoutConstraint> xConstraintPasscodeIconButton() const {
    return xConstraintPasscodeIconButton_.lock();
  }
  [[nodiscard]] std::shared_ptr<platform::LayoutConstraint> xConstraintPasscodeButton() const {
    return xConstraintPasscodeButton_.lock();
  }

  // The layout's view, with the outlets connected.
  void loadView() override;
  void viewDidLoad() override;

  void userTappedShowTouchID();
  void userTappedEnterPasscode();

  void connectOutlet(std::string_view name, const std::shared_ptr<platform::View>& object) override;
  void connectConstraintOutlet(std::string_view name,
                               const std::shared_ptr<platform::LayoutConstraint>& constraint) override;

 private:
  std::weak_ptr<platform::ImageView> logoImageView_;
  std::weak_ptr<platform::Button> touchIDButton_;
  std::weak_ptr<platform::Button> touchIDIconButton_;
  std::weak_ptr<platform::Button> passcodeButton_;
  std::weak_ptr<platform::Button> passcodeIconButton_;
  std::weak_ptr<platform::LayoutConstraint> xConstraintPasscodeIconButton_;
  std::weak_ptr<platform::LayoutConstraint> xConstraintPasscodeButton_;
};
