// The browser screen's share sheet.

#include "browser/KLWebViewController.h"
#include "platform/kits/ShareActivities.h"

namespace {

using platform::Activity;
namespace activitytype = platform::activitytype;

// The desktop entries of the browsers that the second and third browser bits stand for, as
// their makers and the distributions name them.
const std::vector<std::string>& secondBrowserEntries() {
  // Built once on the first call, under the language's thread-safe static initialisation, and
  // returned by reference, so every call hands browserActivity the same vector in the same order.
  static const std::vector<std::string> entries{"google-chrome.desktop", "com.google.Chrome.desktop",
                                                "chromium.desktop", "chromium-browser.desktop",
                                                "org.chromium.Chromium.desktop"};
  return entries;
}

const std::vector<std::string>& thirdBrowserEntries() {
  static const std::vector<std::string> entries{"opera.desktop", "com.opera.Opera.desktop"};
  return entries;
}

}  // namespace

// Shares the address of the web view's current request, with the page title as the subject,
// anchored at the action bar item; with no request, or an empty address, no sheet appears.
void KLWebViewController::presentActivityController() {
  const auto request = webView()->request();
  if (!request || request->url().absoluteString().empty()) return;
  presentActivityControllerWithItem(request->url().absoluteString(), webView()->title(), actionBarItem());
}

void KLWebViewController::presentActivityControllerWithItem(const std::optional<std::string>& item,
                                                            const std::optional<std::string>& title,
                                                            const std::shared_ptr<platform::BarButtonItem>& sender) {
  // Both values are needed: an address whose title is missing shows no sheet at all.
  if (!item || !title) return;
  // The sheet's items are the title first, then the address; the address also chooses the app
  // activities and the excluded types.
  auto sheet = platform::make<platform::ActivityViewController>(std::vector<std::string>{*title, *item},
                                                                applicationActivitiesForItem(*item));
  sheet->setExcludedActivityTypes(excludedActivityTypesForItem(*item));
  sheet->setValueForKey(*title, "subject");
  // There is a popover controller only where the sheet is shown as a popover. Without a sender, or
  // when the sender has no view, it points at an empty rectangle on this controller's view.
  if (const auto& popover = sheet->popoverPresentationController()) {
    const auto anchor = sender ? sender->view() : nullptr;
    popover->setSourceView(anchor ? anchor : view());
    popover->setSourceRect(anchor ? anchor->bounds() : platform::Rect{});
  }
  presentViewController(std::move(sheet), true);
}

std::vector<std::shared_ptr<Activity>> KLWebViewController::applicationActivitiesForItem(
    const std::string& /*item*/) const {
  // Items here are addresses, never pictures.
  namespace share = platform::shareactivities;
  // The value allActions offers every action, whatever its bits; any other value offers only the
  // actions whose bit is set.
  const auto offers = [this](std::uint64_t bit) {
    return supportedWebActions_ == allActions || (supportedWebActions_ & bit) != 0;
  };
  std::vector<std::shared_ptr<Activity>> activities;
  // A null activity is skipped, so the list holds only activities that were made, in the order of
  // the checks below.
  const auto add = [&](std::shared_ptr<Activity> activity) {
    if (activity) activities.push_back(std::move(activity));
  };
  if (offers(copyLinkAction)) add(share::copyLinkActivity());
  if (offers(systemBrowserAction)) add(share::defaultBrowserActivity());
  if (offers(secondBrowserAction)) add(share::browserActivity(secondBrowserEntries()));
  if (offers(thirdBrowserAction)) add(share::browserActivity(thirdBrowserEntries()));
  // The phone browser bit has no desktop counterpart: it is never offered.
  return activities;
}

std::vector<std::string> KLWebViewController::excludedActivityTypesForItem(const std::string& /*item*/) const {
  std::vector<std::string> excluded{activitytype::copyToPasteboard, activitytype::saveToCameraRoll,
                                    activitytype::postToPhotoSite, activitytype::print, activitytype::assignToContact};
  // With system sharing offered, only the five fixed types are excluded. Otherwise the seven
  // sharing types below are added, which makes twelve.
  if (supportedWebActions_ == allActions || (supportedWebActions_ & systemSharingAction)) return excluded;
  for (const char* type : {activitytype::mail, activitytype::message, activitytype::postToSocialNetwork,
                           activitytype::postToMicroblog, activitytype::postToRegionalMicroblog,
                           activitytype::postToSecondRegionalMicroblog, activitytype::shareWithNearbyDevice}) {
    excluded.emplace_back(type);
  }
  // The reading-list bit only counts for pictures, which this screen never shares.
  return excluded;
}
