#pragma once

#include <memory>

#include "platform/base/URL.h"

namespace platform {

// Hands URLs of other schemes (mail, telephone...) to the desktop's application registered
// for the scheme, as the phone hands them to another app. Never file, data, javascript or
// blob URLs, nor http and https, which the web view loads itself; the URL is the
// application's one argument, no shell between. The shared opener asks the desktop (GIO);
// tests put a recording one in its place. Main thread.
class URLOpener {
 public:
  virtual ~URLOpener() = default;
  [[nodiscard]] static URLOpener& shared();
  // Null puts the desktop's opener back.
  static void setShared(std::shared_ptr<URLOpener> opener);

  // Whether an application is registered for the URL's scheme; false for a scheme kept in.
  [[nodiscard]] bool canOpenURL(const URL& url) { return isHandedOut(url) && canOpen(url); }
  // Whether the application was started with the URL; false for a scheme kept in.
  [[nodiscard]] bool openURL(const URL& url) { return isHandedOut(url) && open(url); }

  // Whether a URL of this scheme may leave the app at all.
  [[nodiscard]] static bool isHandedOut(const URL& url);

 protected:
  // Only ever asked about URLs that may leave.
  [[nodiscard]] virtual bool canOpen(const URL& url);
  [[nodiscard]] virtual bool open(const URL& url);
};

}  // namespace platform
