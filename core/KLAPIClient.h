#pragma once

#include <utility>

#include "platform/kits/HTTPRequestManager.h"

// The HTTP client of the configuration service: JSON answers, the standard request fields,
// results on the main queue. One per process, made on first use (thread-safe) and never
// released. The service's address is read once, then: the user default under
// configurationServiceBaseURLKey when it holds an http or https URL, else
// defaultConfigurationServiceBaseURL. Paths are resolved against it, so it ends with "/".
class KLAPIClient final : public platform::HTTPRequestManager {
 public:
  static constexpr const char* configurationServiceBaseURLKey = "KLPConfigServiceBaseURL";
  static constexpr const char* defaultConfigurationServiceBaseURL = "https://config.kavlinapps.com/v1/";

  [[nodiscard]] static KLAPIClient& sharedClient();

 private:
  explicit KLAPIClient(platform::URL baseURL) : HTTPRequestManager(std::move(baseURL)) {}
};
