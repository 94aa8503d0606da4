/*
 * Defines two Activity kinds that act on the first http or https address among the share items.
 * CopyLink puts that address on the general pasteboard; OpenInBrowser hands it to one application
 * and logs if that fails. Both check for an address in canPerformWithActivityItems and look again
 * in performActivity, which does nothing without one. The factories choose the application: the
 * desktop's https handler, or the first installed of a list unless it is that same handler.
 */
#include "platform/kits/ShareActivities.h"

#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/base/URL.h"
#include "platform/storage/URLApplications.h"
#include "platform/ui/Image.h"
#include "platform/ui/Pasteboard.h"

namespace platform::shareactivities {
namespace {

// Items that do not parse, or parse with any other scheme, are passed over; when none qualifies
// the result is nullopt.
std::optional<URL> firstWebAddress(const std::vector<std::string>& items) {
  for (const auto& item : items) {
    const auto url = URL::fromString(item);
    if (url && (url->scheme() == "http" || url->scheme() == "https")) return url;
  }
  return std::nullopt;
}

class CopyLink final : public Activity {
 public:
  std::string activityType() const override { return copyLinkType; }
  std::string activityTitle() const override { return "Copy Link"; }
  std::shared_ptr<Image> activityImage() const override { return Image::imageNamed("Clipboard"); }
  bool canPerformWithActivityItems(const std::vector<std::string>& items) const override {
    return firstWebAddress(items).has_value();
  }
  void performActivity(const std::vector<std::string>& items) override {
    if (const auto url = firstWebAddress(items)) Pasteboard::generalPasteboard()->setURLWithText(*url);
  }
};

class OpenInBrowser final : public Activity {
 public:
  explicit OpenInBrowser(files::ApplicationInfo browser) : browser_(std::move(browser)) {}

  // The browser's identifier follows the type after a dot, so each browser's activity has its own
  // type.
  std::string activityType() const override { return std::string(openInBrowserType) + "." + browser_.identifier; }
  std::string activityTitle() const override { return format("Open in %s", browser_.name.c_str()); }
  std::shared_ptr<Image> activityImage() const override { return Image::imageNamed("BrowserIcon"); }
  bool canPerformWithActivityItems(const std::vector<std::string>& items) const override {
    return firstWebAddress(items).has_value();
  }
  void performActivity(const std::vector<std::string>& items) override {
    const auto url = firstWebAddress(items);
    if (!url) return;
    // A failure only goes to the log; the caller gets no result back.
    if (const auto error = files::openURLWithApplication(url->absoluteString(), browser_.identifier)) {
      log("share: %s did not open the address: %s", browser_.identifier.c_str(), error->localizedDescription().c_str());
    }
  }

 private:
  files::ApplicationInfo browser_;
};

}  // namespace

std::shared_ptr<Activity> copyLinkActivity() { return std::make_shared<CopyLink>(); }

std::shared_ptr<Activity> defaultBrowserActivity() {
  // The application registered for https counts as the default browser; without one there is no
  // activity.
  auto browser = files::defaultApplicationForURLScheme("https");
  if (!browser) return nullptr;
  return std::make_shared<OpenInBrowser>(std::move(*browser));
}

std::shared_ptr<Activity> browserActivity(const std::vector<std::string>& desktopEntries) {
  const auto defaultBrowser = files::defaultApplicationForURLScheme("https");
  for (const auto& entry : desktopEntries) {
    auto browser = files::installedApplication(entry);
    if (!browser) continue;
    // Only the first installed entry counts. If it is the default browser, the result is null and
    // later entries are not tried, since defaultBrowserActivity already offers that browser.
    if (defaultBrowser && defaultBrowser->identifier == browser->identifier) return nullptr;
    return std::make_shared<OpenInBrowser>(std::move(*browser));
  }
  return nullptr;
}

}  // namespace platform::shareactivities
