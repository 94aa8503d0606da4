/*
 * Looks up desktop applications for URLs through GIO and starts one with a URL. Each function puts
 * the GAppInfo that GIO returns into a unique_ptr that unrefs it on return. A missing object
 * becomes no value, or a NotForThisFile error when launching.
 */
#include "platform/storage/URLApplications.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <cstdint>
#include <memory>

#include "platform/base/Format.h"
#include "platform/base/Log.h"

namespace platform::files {
namespace {

using AppInfoOwner = std::unique_ptr<GAppInfo, decltype(&::g_object_unref)>;

// A null application or one with no id gives none; the display name falls back to the id.
std::optional<ApplicationInfo> infoOf(GAppInfo* application) {
  const char* identifier = application ? ::g_app_info_get_id(application) : nullptr;
  if (!identifier) return std::nullopt;
  const char* name = ::g_app_info_get_display_name(application);
  return ApplicationInfo{identifier, name ? name : identifier, std::nullopt};
}

Error launchError(ApplicationLaunchError code, std::string description) {
  return Error{ApplicationLaunchErrorDomain, static_cast<std::int64_t>(code),
               Dictionary{{Error::localizedDescriptionKey, std::move(description)}}};
}

}  // namespace

std::optional<ApplicationInfo> defaultApplicationForURLScheme(const std::string& scheme) {
  // A null result makes infoOf give none, and unique_ptr never calls its deleter on null.
  const AppInfoOwner application(::g_app_info_get_default_for_uri_scheme(scheme.c_str()), &::g_object_unref);
  return infoOf(application.get());
}

std::optional<ApplicationInfo> installedApplication(const std::string& identifier) {
  const AppInfoOwner application(G_APP_INFO(::g_desktop_app_info_new(identifier.c_str())), &::g_object_unref);
  return infoOf(application.get());
}

std::optional<Error> openURLWithApplication(const std::string& url, const std::string& identifier) {
  const AppInfoOwner application(G_APP_INFO(::g_desktop_app_info_new(identifier.c_str())), &::g_object_unref);
  if (!application) {
    return launchError(ApplicationLaunchError::NotForThisFile, format("No application \"%s\"", identifier.c_str()));
  }
  // GIO puts the URL in the application's command line as one argument of its own.
  GList uris{};
  // A one-node list on the stack whose next link is null, so GIO sees exactly this URL; the string
  // must outlive the call.
  uris.data = const_cast<char*>(url.c_str());
  GError* failure = nullptr;
  if (!::g_app_info_launch_uris(application.get(), &uris, nullptr, &failure)) {
    // The message is copied before g_clear_error frees the GError and resets the pointer to null.
    const std::string message = failure ? failure->message : "no reason given";
    g_clear_error(&failure);
    log("open URL: %s did not start: %s", identifier.c_str(), message.c_str());
    return launchError(ApplicationLaunchError::DidNotStart, message);
  }
  return std::nullopt;
}

}  // namespace platform::files
