/*
 * Lists the desktop's applications for a file and starts one of them with it, both through GIO.
 * applicationsFor asks GIO for the file's content type and then for every application registered
 * for that type. applicationsForFile turns that list into ApplicationInfo values, and
 * openFileWithApplication searches the same list by identifier and launches the match. GLib
 * objects, strings, errors and lists are held by unique_ptr owners, so each is released on every
 * return path.
 */
#include "platform/storage/ApplicationsForFile.h"

#include <gio/gio.h>

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/base/Format.h"
#include "platform/base/Log.h"

namespace platform::files {
namespace {

// Owners that release GLib objects, strings and errors with the matching GLib free function when
// they go out of scope.
template <class T>
using GObjectOwner = std::unique_ptr<T, decltype(&::g_object_unref)>;
using GlibText = std::unique_ptr<gchar, decltype(&::g_free)>;
using GlibError = std::unique_ptr<GError, decltype(&::g_error_free)>;

// g_app_info_get_all_for_type hands over both the list and a reference to each GAppInfo in it, so
// both are released here.
struct AppInfoListRelease {
  void operator()(GList* list) const { ::g_list_free_full(list, ::g_object_unref); }
};
using AppInfoList = std::unique_ptr<GList, AppInfoListRelease>;

GObjectOwner<GFile> fileAt(const std::string& path) {
  return GObjectOwner<GFile>(::g_file_new_for_path(path.c_str()), &::g_object_unref);
}

// The applications registered for the file's content type, which GIO judges by the file's
// name and first bytes; none when the file cannot be read.
AppInfoList applicationsFor(GFile* file) {
  GError* failure = nullptr;
  const GObjectOwner<GFileInfo> info(
      ::g_file_query_info(file, G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE, G_FILE_QUERY_INFO_NONE, nullptr, &failure),
      &::g_object_unref);
  // Wrapped at once so the GError is freed on every path; GIO sets it exactly when it returns no
  // info, which is the only case that reads error->message.
  const GlibError error(failure, &::g_error_free);
  if (!info) {
    log("Open with: no content type for %s: %s", GlibText(::g_file_get_parse_name(file), &::g_free).get(),
        error->message);
    return nullptr;
  }
  const char* contentType = ::g_file_info_get_content_type(info.get());
  // A file whose type GIO cannot name has no applications listed for it.
  if (!contentType) return nullptr;
  return AppInfoList(::g_app_info_get_all_for_type(contentType));
}

// The enum value becomes the error's code, and the description is stored under the localized
// description key.
Error launchError(ApplicationLaunchError code, std::string description) {
  return Error{ApplicationLaunchErrorDomain, static_cast<std::int64_t>(code),
               Dictionary{{Error::localizedDescriptionKey, std::move(description)}}};
}

}  // namespace

std::vector<ApplicationInfo> applicationsForFile(const std::string& path) {
  const AppInfoList applications = applicationsFor(fileAt(path).get());
  std::vector<ApplicationInfo> listed;
  for (const GList* entry = applications.get(); entry; entry = entry->next) {
    auto* application = G_APP_INFO(entry->data);
    // Only applications with an identifier can be chosen again by it.
    const char* identifier = ::g_app_info_get_id(application);
    if (!identifier) continue;
    const char* name = ::g_app_info_get_display_name(application);
    // An application without a display name is shown by its identifier; the icon is filled in
    // below only when there is one.
    ApplicationInfo info{identifier, name ? name : identifier, std::nullopt};
    if (GIcon* icon = ::g_app_info_get_icon(application)) {
      // g_icon_to_string can give null for an icon it cannot turn into text, and iconName then
      // stays empty.
      const GlibText iconText(::g_icon_to_string(icon), &::g_free);
      if (iconText) info.iconName = iconText.get();
    }
    listed.push_back(std::move(info));
  }
  return listed;
}

std::optional<Error> openFileWithApplication(const std::string& path, const std::string& identifier) {
  const GObjectOwner<GFile> file = fileAt(path);
  const AppInfoList applications = applicationsFor(file.get());
  GAppInfo* chosen = nullptr;
  // Stops at the first match; `chosen` points into `applications`, which stays alive until the
  // function returns.
  for (const GList* entry = applications.get(); entry && !chosen; entry = entry->next) {
    auto* application = G_APP_INFO(entry->data);
    const char* applicationIdentifier = ::g_app_info_get_id(application);
    if (applicationIdentifier && identifier == applicationIdentifier) chosen = application;
  }
  if (!chosen) {
    return launchError(ApplicationLaunchError::NotForThisFile,
                       format("No application \"%s\" opens %s", identifier.c_str(), path.c_str()));
  }
  // GIO puts the file's path in the application's command line as one argument of its own.
  GList files{};
  // A one-element list on the stack: next and prev stay null from the {} above, and `file` keeps
  // owning the GFile.
  files.data = file.get();
  GError* failure = nullptr;
  if (!::g_app_info_launch(chosen, &files, nullptr, &failure)) {
    const GlibError error(failure, &::g_error_free);
    log("Open with: %s did not start: %s", identifier.c_str(), error->message);
    // The reason GIO gives is passed on as the error's description.
    return launchError(ApplicationLaunchError::DidNotStart, error->message);
  }
  return std::nullopt;
}

}  // namespace platform::files
