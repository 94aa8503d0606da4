#include "core/KLAPIClient.h"

#include "platform/base/Log.h"
#include "platform/storage/UserDefaults.h"

namespace {

// The service's address from the settings; a value that cannot be one is logged and passed
// over, so that a stray setting never sends the request somewhere unexpected.
platform::URL configurationServiceBaseURL() {
  const auto setting = platform::UserDefaults::standardUserDefaults().objectForKey(
      KLAPIClient::configurationServiceBaseURLKey);
  if (setting) {
    const std::string* text = setting->asString();
    const auto url = text ? platform::URL::fromString(*text) : std::nullopt;
    if (url && (url->scheme() == "http" || url->scheme() == "https")) return *url;
    platform::log("Configuration service: %s is %s, not an http or https URL; using %s",
                  KLAPIClient::configurationServiceBaseURLKey, setting->description().c_str(),
                  KLAPIClient::defaultConfigurationServiceBaseURL);
  }
  return *platform::URL::fromString(KLAPIClient::defaultConfigurationServiceBaseURL);
}

}  // namespace

KLAPIClient& KLAPIClient::sharedClient() {
  static auto* instance = new KLAPIClient(configurationServiceBaseURL());
  return *instance;
}
