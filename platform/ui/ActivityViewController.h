#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/AlertController.h"

namespace platform {

class Image;

// The kinds of activity a share sheet can offer. On this desktop the one system activity is
// mail, through the desktop's application for mailto: addresses; the others are names only,
// so that lists can name them, and never show.
namespace activitytype {
inline constexpr const char* mail = "activity.mail";
inline constexpr const char* message = "activity.message";
inline constexpr const char* postToSocialNetwork = "activity.post-to-social-network";
inline constexpr const char* postToMicroblog = "activity.post-to-microblog";
inline constexpr const char* postToRegionalMicroblog = "activity.post-to-regional-microblog";
inline constexpr const char* postToSecondRegionalMicroblog = "activity.post-to-second-regional-microblog";
inline constexpr const char* shareWithNearbyDevice = "activity.share-with-nearby-device";
inline constexpr const char* addToReadingList = "activity.add-to-reading-list";
inline constexpr const char* saveToCameraRoll = "activity.save-to-camera-roll";
inline constexpr const char* postToPhotoSite = "activity.post-to-photo-site";
inline constexpr const char* assignToContact = "activity.assign-to-contact";
inline constexpr const char* print = "activity.print";
inline constexpr const char* copyToPasteboard = "activity.copy-to-pasteboard";
}  // namespace activitytype

// An activity of the application's own for a share sheet: its type, title and picture, the
// items it can act on, and the act. Main thread only.
class Activity {
 public:
  virtual ~Activity() = default;
  [[nodiscard]] virtual std::string activityType() const = 0;
  [[nodiscard]] virtual std::string activityTitle() const = 0;
  [[nodiscard]] virtual std::shared_ptr<Image> activityImage() const = 0;
  [[nodiscard]] virtual bool canPerformWithActivityItems(const std::vector<std::string>& items) const = 0;
  // Runs after the sheet has gone, with the items the sheet was made with.
  virtual void performActivity(const std::vector<std::string>& items) = 0;
};

// The share sheet: the activities offered for some items (texts and addresses), one button
// each, and "Cancel"; a tap dismisses the sheet and then performs the activity. Offered are
// mail (when the desktop has an application for mailto: addresses, and there is an
// address among the items: subject the "subject" value, body the items one a line), then
// the application's activities that can act on the items, leaving out the excluded types.
// An action sheet along the bottom; on a pad a popover, which needs a source
// (popoverPresentationController()). Made with make<ActivityViewController>(items,
// activities). Main thread only.
class ActivityViewController final : public AlertController {
 public:
  ActivityViewController(MakeKey key, std::vector<std::string> activityItems,
                         std::vector<std::shared_ptr<Activity>> applicationActivities);

  [[nodiscard]] const std::vector<std::string>& excludedActivityTypes() const { return excludedActivityTypes_; }
  void setExcludedActivityTypes(std::vector<std::string> types) { excludedActivityTypes_ = std::move(types); }
  // Only "subject" is known: the subject of a mail.
  void setValueForKey(std::string value, std::string_view key);

  // The types offered, in order, as the sheet would show them now.
  [[nodiscard]] std::vector<std::string> offeredActivityTypes() const;

  // Adds a button for each activity offered, then loads the sheet.
  void loadView() override;

 private:
  [[nodiscard]] bool isExcluded(const std::string& type) const;
  [[nodiscard]] bool offersMail() const;
  void sendMail() const;

  std::vector<std::string> activityItems_;
  std::vector<std::shared_ptr<Activity>> applicationActivities_;
  std::vector<std::string> excludedActivityTypes_;
  std::optional<std::string> subject_;
};

}  // namespace platform
