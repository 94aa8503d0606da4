#pragma once

#include "core/KLAPIClient.h"
#include "platform/storage/UserDefaults.h"

namespace testsupport {

// A loopback port nothing listens on: a configuration request there fails at once.
inline constexpr const char* unreachableConfigurationServiceURL = "http://127.0.0.1:1/v1/";

// Points the remote configuration at a closed loopback port, in the user defaults of the
// test's app home, so that a test that launches the app (in this process or as a program on
// the same home) never reaches outside the machine. Call it before the launch.
inline void keepConfigurationServiceOnLoopback() {
  auto& defaults = platform::UserDefaults::standardUserDefaults();
  defaults.setObject(KLAPIClient::configurationServiceBaseURLKey, unreachableConfigurationServiceURL);
  defaults.synchronize();
}

}  // namespace testsupport
