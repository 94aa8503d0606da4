/*
 * Checks the shared client's configuration service base URL: the built-in default, and that same
 * default when the stored setting is a file URL rather than an HTTP one.
 */
#include "core/KLAPIClient.h"

#include <gtest/gtest.h>

#include "platform/storage/UserDefaults.h"

namespace {

TEST(KLAPIClient, TalksToTheConfigurationServiceByDefault) {
  EXPECT_EQ(KLAPIClient::sharedClient().baseURL().absoluteString(), "https://config.kavlinapps.com/v1/");
}

TEST(KLAPIClient, ServiceSettingThatIsNoHTTPURLIsPassedOver) {
  platform::UserDefaults::standardUserDefaults().setObject(KLAPIClient::configurationServiceBaseURLKey,
                                                           "file:///etc/");
  EXPECT_EQ(KLAPIClient::sharedClient().baseURL().absoluteString(),
            KLAPIClient::defaultConfigurationServiceBaseURL);
}

}  // namespace
