/*
 * Builds an "Open with..." action sheet for a file URL. The applications registered for the file's
 * path become the sheet's extra buttons, in order. The tap handler maps a button index back into
 * that same list to start the chosen application. The controller keeps only the URL and a weak
 * delegate, while the handler holds its own copy of the list and a weak reference to the
 * presenting screen.
 */
#include "platform/kits/DocumentInteractionController.h"

#include <string>
#include <vector>

#include "platform/base/Log.h"
#include "platform/base/Path.h"
#include "platform/kits/BlockAlerts.h"
#include "platform/runtime/ThreadRules.h"
#include "platform/storage/ApplicationsForFile.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace platform {

std::shared_ptr<DocumentInteractionController> DocumentInteractionController::interactionControllerWithURL(
    const URL& url) {
  // Non-file URLs and file URLs with an empty path give no controller, so
  // presentOptionsMenuFromRect has a path to look up.
  if (!url.isFileURL() || url.path().empty()) return nullptr;
  return std::make_shared<DocumentInteractionController>(PassKey{}, url);
}

DocumentInteractionController::DocumentInteractionController(PassKey /*key*/, URL url) : url_(std::move(url)) {}

bool DocumentInteractionController::presentOptionsMenuFromRect(Rect rect, const std::shared_ptr<View>& view,
                                                               bool /*animated*/) {
  requireMainThread();
  const auto delegate = delegate_.lock();
  const auto presenter = delegate ? delegate->viewControllerForPreview(*this) : nullptr;
  if (!presenter) return false;
  const std::string path = url_.path();
  const auto applications = files::applicationsForFile(path);
  blockalerts::AlertContent content{.title = menuTitle, .cancelButtonTitle = "Cancel"};
  if (applications.empty()) content.message = noApplicationMessage;
  for (const auto& application : applications) content.otherButtonTitles.push_back(application.name);
  const auto pointAtSource = [&](PopoverPresentationController& popover) {
    popover.setSourceView(view);
    popover.setSourceRect(rect);
  };
  blockalerts::showActionSheet(
      *presenter, content, pointAtSource,
      [path, applications, weakPresenter = std::weak_ptr(presenter)](AlertController& /*sheet*/, std::size_t index) {
        // Indices below firstOtherButtonIndex are the cancel button. The rest map onto
        // applications in the order their names were added; for example, firstOtherButtonIndex + 1
        // opens the second application.
        if (index < blockalerts::firstOtherButtonIndex) return;
        const auto& application = applications.at(index - blockalerts::firstOtherButtonIndex);
        const auto error = files::openFileWithApplication(path, application.identifier);
        if (!error) return;
        log("Open with: %s did not start with %s: %s", application.identifier.c_str(),
            path::lastPathComponent(path).c_str(), error->localizedDescription().c_str());
        // Locked only here, so the handler does not keep the screen alive; if the screen is gone,
        // the failure is only logged.
        if (const auto shown = weakPresenter.lock()) {
          blockalerts::showAlert(*shown,
                                 {.title = "Cannot Open",
                                  .message = application.name + " could not be started.",
                                  .cancelButtonTitle = "OK"},
                                 {});
        }
      });
  return true;
}

}  // namespace platform
