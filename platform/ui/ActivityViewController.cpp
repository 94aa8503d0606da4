/*
 * Builds a share sheet on an action-sheet alert. The offered activities are chosen from the items,
 * the excluded types and the desktop's mailto handler, and loadView turns each one into a button
 * before the base class loads the view. Mail is the one built-in activity: it opens a mailto:
 * address built from the subject and the web addresses among the items. Application activities get
 * a copy of the items in their button handler.
 */
#include "platform/ui/ActivityViewController.h"

#include <algorithm>

#include "platform/base/Log.h"
#include "platform/base/QueryValue.h"
#include "platform/base/URL.h"
#include "platform/storage/URLApplications.h"

namespace platform {
namespace {

// Only http and https count. Text that does not parse, or an address with another scheme such as
// mailto:, does not.
bool isWebAddress(const std::string& item) {
  const auto url = URL::fromString(item);
  return url && (url->scheme() == "http" || url->scheme() == "https");
}

}  // namespace

ActivityViewController::ActivityViewController(MakeKey key, std::vector<std::string> activityItems,
                                               std::vector<std::shared_ptr<Activity>> applicationActivities)
    : AlertController(key, std::nullopt, std::nullopt, AlertControllerStyle::ActionSheet),
      activityItems_(std::move(activityItems)),
      applicationActivities_(std::move(applicationActivities)) {}

void ActivityViewController::setValueForKey(std::string value, std::string_view key) {
  if (key == "subject") subject_ = std::move(value);
}

bool ActivityViewController::isExcluded(const std::string& type) const {
  return std::find(excludedActivityTypes_.begin(), excludedActivityTypes_.end(), type) != excludedActivityTypes_.end();
}

bool ActivityViewController::offersMail() const {
  // All three must hold: mail is not excluded, at least one item is a web address, and the desktop
  // has a mailto handler.
  return !isExcluded(activitytype::mail) && std::any_of(activityItems_.begin(), activityItems_.end(), isWebAddress) &&
         files::defaultApplicationForURLScheme("mailto").has_value();
}

// Runs the same tests in the same order as loadView, so the list matches the buttons the sheet
// would show.
std::vector<std::string> ActivityViewController::offeredActivityTypes() const {
  std::vector<std::string> types;
  if (offersMail()) types.emplace_back(activitytype::mail);
  for (const auto& activity : applicationActivities_) {
    if (!isExcluded(activity->activityType()) && activity->canPerformWithActivityItems(activityItems_)) {
      types.push_back(activity->activityType());
    }
  }
  return types;
}

void ActivityViewController::sendMail() const {
  const auto application = files::defaultApplicationForURLScheme("mailto");
  if (!application) return;
  std::string body;
  for (const auto& item : activityItems_) {
    if (isWebAddress(item)) body += (body.empty() ? "" : "\n") + item;
  }
  // Subject and body are escaped as query values, so a space or an & in them cannot split the
  // address. A missing subject gives an empty one.
  const std::string mail = "mailto:?subject=" + escapedQueryValue(subject_.value_or("")) + "&body=" + escapedQueryValue(body);
  if (const auto error = files::openURLWithApplication(mail, application->identifier)) {
    log("share: mail did not start: %s", error->localizedDescription().c_str());
  }
}

void ActivityViewController::loadView() {
  // The Mail handler captures only a weak reference, because the action is owned by this
  // controller and a strong capture would keep it alive through its own button.
  const auto weakSelf = std::weak_ptr(std::static_pointer_cast<ActivityViewController>(shared_from_this()));
  if (offersMail()) {
    addAction(AlertAction::actionWithTitle("Mail", AlertActionStyle::Default, [weakSelf](AlertAction&) {
      if (const auto self = weakSelf.lock()) self->sendMail();
    }));
  }
  for (const auto& activity : applicationActivities_) {
    if (isExcluded(activity->activityType()) || !activity->canPerformWithActivityItems(activityItems_)) continue;
    addAction(AlertAction::actionWithTitle(activity->activityTitle(), AlertActionStyle::Default,
                                           [activity, items = activityItems_](AlertAction&) {
                                             activity->performActivity(items);
                                           }));
  }
  addAction(AlertAction::actionWithTitle("Cancel", AlertActionStyle::Cancel, {}));
  // The buttons are added first: before the view loads, addAction only stores them, and the base
  // loadView then makes a button for each stored action.
  AlertController::loadView();
}

}  // namespace platform
