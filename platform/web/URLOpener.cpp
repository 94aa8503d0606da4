/*
 * Asks GIO for the desktop's default application for a URL's scheme and starts it with that one
 * URL, logging why a start failed. shared() returns the replacement opener when one is set, and
 * otherwise a static desktop opener.
 */
#include "platform/web/URLOpener.h"

#include <gio/gio.h>

#include <array>
#include <string_view>

#include "platform/base/Log.h"
#include "platform/runtime/ThreadRules.h"

namespace platform {
namespace {

// Allocated on the heap and never freed, so the replacement stays reachable even while other
// statics are being destroyed.
std::shared_ptr<URLOpener>& replacement() {
  static auto* opener = new std::shared_ptr<URLOpener>;
  return *opener;
}

struct AppInfoUnref {
  void operator()(GAppInfo* info) const { g_object_unref(info); }
};

std::unique_ptr<GAppInfo, AppInfoUnref> applicationFor(const URL& url) {
  return std::unique_ptr<GAppInfo, AppInfoUnref>(g_app_info_get_default_for_uri_scheme(url.scheme().c_str()));
}

}  // namespace

URLOpener& URLOpener::shared() {
  requireMainThread();
  static URLOpener desktop;
  return replacement() ? *replacement() : desktop;
}

void URLOpener::setShared(std::shared_ptr<URLOpener> opener) {
  requireMainThread();
  replacement() = std::move(opener);
}

bool URLOpener::isHandedOut(const URL& url) {
  // The match is exact: a scheme is handed out only if it equals none of these six. An empty
  // scheme is always kept in.
  static constexpr std::array<std::string_view, 6> kept{"file", "data", "javascript", "blob", "http", "https"};
  const std::string scheme = url.scheme();
  if (scheme.empty()) return false;
  for (const auto& own : kept) {
    if (scheme == own) return false;
  }
  return true;
}

bool URLOpener::canOpen(const URL& url) { return applicationFor(url) != nullptr; }

bool URLOpener::open(const URL& url) {
  const auto application = applicationFor(url);
  if (!application) return false;
  // The const_cast is there only because GList holds non-const pointers. g_list_free below frees
  // the list cells and never the string they point at.
  GList* uris = g_list_append(nullptr, const_cast<char*>(url.absoluteString().c_str()));
  GError* error = nullptr;
  const bool started = g_app_info_launch_uris(application.get(), uris, nullptr, &error);
  g_list_free(uris);
  if (!started) {
    log("web: cannot hand %s to %s: %s", url.scheme().c_str(), g_app_info_get_id(application.get()),
        error ? error->message : "no reason given");
    g_clear_error(&error);
  }
  return started;
}

}  // namespace platform
