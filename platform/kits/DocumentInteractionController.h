#pragma once

#include <memory>

#include "platform/base/URL.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Make.h"

namespace platform {

class DocumentInteractionController;
class View;
class ViewController;

class DocumentInteractionControllerDelegate {
 public:
  virtual ~DocumentInteractionControllerDelegate() = default;
  // The screen the menu shows over; null: no menu.
  [[nodiscard]] virtual std::shared_ptr<ViewController> viewControllerForPreview(
      DocumentInteractionController& controller) = 0;
};

// Hands a file to the desktop's other applications: an "Open with..." menu of those
// registered for the file's type, as an action sheet (a popover on a pad), that starts the
// one chosen with the file, handed over as a file, never through a shell. With none
// registered, the sheet says so. An application that cannot be started is reported in an
// alert. The delegate is weak. Made with interactionControllerWithURL(); main thread only.
class DocumentInteractionController final : public std::enable_shared_from_this<DocumentInteractionController> {
 public:
  static constexpr const char* menuTitle = "Open with...";
  static constexpr const char* noApplicationMessage = "No application on this computer opens this kind of file.";

  // Null for a URL that names no file.
  [[nodiscard]] static std::shared_ptr<DocumentInteractionController> interactionControllerWithURL(const URL& url);

  [[nodiscard]] const URL& url() const { return url_; }
  [[nodiscard]] std::weak_ptr<DocumentInteractionControllerDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<DocumentInteractionControllerDelegate> delegate) { delegate_ = std::move(delegate); }

  // Shows the menu over the delegate's screen, pointing at `rect` in `view` on a pad. False
  // when there is no screen to show it over.
  bool presentOptionsMenuFromRect(Rect rect, const std::shared_ptr<View>& view, bool animated);

 private:
  struct PassKey {};

 public:
  DocumentInteractionController(PassKey key, URL url);

 private:
  URL url_;
  std::weak_ptr<DocumentInteractionControllerDelegate> delegate_;
};

}  // namespace platform
