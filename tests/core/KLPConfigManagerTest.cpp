/*
 * Tests how KLPConfigManager decides when to fetch the remote configuration, what it stamps as the
 * last fetch, and which banner ad unit id it hands out. Each test runs under virtual time from a
 * fixed date, with the configuration service pointed at a loopback server whose route the test
 * sets. Fetches complete on the main loop, which finishFetch spins after moving the clock one
 * second. Later launches run the LaunchAgain step in a child process and pass the launch time
 * through an environment variable, so the cached config and the stamp are read from the stored
 * defaults.
 */
#include "core/KLPConfigManager.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/KLAPIClient.h"
#include "core/KLSettings.h"
#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "platform/storage/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/MainLoop.h"

namespace {

using platform::Array;
using platform::Date;
using platform::Dictionary;
using platform::Value;
using testsupport::LoopbackServer;
using testsupport::runMainLoopUntil;

// The path the manager's request for this app arrives at under the base URL; serve routes answers
// here.
constexpr const char* configPath = "/v1/apps/com.kavlinapps.vexmo/config";
constexpr const char* launchTimeVariable = "VEXMO_TEST_LAUNCH_TIME";
// SetUp sets the virtual clock to this time, so a fetch begun at once is stamped exactly at start.
const Date start{1800000000};

std::optional<Date> lastFetch() { return KLSettings::sharedInstance().kl_config_last_fetch(); }

// Runs the main loop until the fetch in flight has completed. The clock moves on first, so
// that the stamp the completion leaves differs from the one the fetch started with.
[[nodiscard]] bool finishFetch() {
  const std::optional<Date> started = lastFetch();
  platform::clock::advance(1);
  // Returns false if the stamp has not changed within the limit of 20. A completion that leaves
  // the stamp as it was, as a non-object answer does, can't be awaited this way.
  return runMainLoopUntil([&] { return lastFetch() != started; }, 20);
}

// The tests expect a return to the foreground to fetch when the stamp is over an hour old or no
// config is in use.
void returnToForeground() {
  auto& application = platform::Application::sharedApplication();
  application.moveToBackground();
  application.moveToForeground();
}

std::shared_ptr<KLPConfig> configWith(Dictionary params) {
  auto config = std::make_shared<KLPConfig>();
  config->setParams(std::move(params));
  return config;
}

std::shared_ptr<KLPConfig> phoneConfig(const char* phoneID) {
  return configWith(Dictionary{{"AP_bannerAdViewIDPhone_RC", phoneID}});
}

// The raw cached value under KLPConfig::currentConfigKey; comparing it before and after a fetch
// shows whether the cache was rewritten.
std::optional<Value> cachedData() {
  return platform::UserDefaults::standardUserDefaults().objectForKey(KLPConfig::currentConfigKey);
}

// A later launch at the time the parent names: the ad unit id the banner would get at once,
// and, when the launch fetched, the one it gets after the answer.
VEXMO_CHILD_STEP(LaunchAgain) {
  // The parent sets the launch time as seconds since 1970 in text, so this step only runs under
  // the parent's setenv.
  platform::clock::useVirtualTime(Date{std::strtod(getenv(launchTimeVariable), nullptr)});
  auto& manager = KLPConfigManager::sharedManager();
  std::printf("at launch: %s\n", manager.bannerAdViewID().c_str());
  const std::optional<Date> before = lastFetch();
  manager.fetchConfigIfNeeded();
  // An unchanged stamp means this launch chose not to fetch, so only the at-launch line is
  // printed.
  if (lastFetch() == before) return 0;
  // Exit status 1 tells the parent the fetch never completed.
  if (!finishFetch()) return 1;
  std::printf("fetched: %s\n", manager.bannerAdViewID().c_str());
  return 0;
}

class KLPConfigManagerTest : public testing::Test {
 protected:
  void SetUp() override {
    // Each test starts at the same date, with the service on its own loopback server.
    platform::clock::useVirtualTime(start);
    useService(server_.url("/v1/"));
  }

  static void useService(const std::string& baseURL) {
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    defaults.setObject(KLAPIClient::configurationServiceBaseURLKey, baseURL);
    // Writing the defaults out matters for the child launches, which read the base URL from the
    // stored file.
    ASSERT_TRUE(defaults.synchronize());
  }

  void serve(std::string body, std::string contentType = "application/json") {
    server_.route(configPath, {.headers = {{"Content-Type", std::move(contentType)}}, .body = std::move(body)});
  }

  std::size_t requestCount() const { return server_.receivedRequests().size(); }

  LoopbackServer server_;
  KLPConfigManager& manager_ = KLPConfigManager::sharedManager();
};

TEST_F(KLPConfigManagerTest, FirstFetchIsUsedAndCachedAndRefreshedOnlyAfterAnHour) {
  serve(R"({"params": {"AP_bannerAdViewIDPhone_RC": "phone-1"}})");
  EXPECT_EQ(manager_.bannerAdViewID(), KLPConfigManager::builtInBannerAdViewIDPhone) << "before any answer";

  // The stamp is set when the fetch starts, so it reads start while the request is in flight;
  // finishFetch's one-second advance makes the completion stamp start+1.
  manager_.fetchConfigIfNeeded();
  EXPECT_EQ(lastFetch(), start) << "the fetch is stamped when it starts";
  ASSERT_TRUE(finishFetch());

  const Date fetched = start.addingTimeInterval(1);
  EXPECT_EQ(lastFetch(), fetched);
  EXPECT_EQ(manager_.bannerAdViewID(), "phone-1");
  EXPECT_EQ(requestCount(), 1U);
  const auto cached = KLPConfig::currentConfig();
  ASSERT_NE(cached, nullptr);
  EXPECT_EQ(*cached, *manager_.config());

  // 3000 s after the stamp is under an hour, so the return must not fetch.
  platform::clock::advance(3000);
  returnToForeground();
  EXPECT_EQ(lastFetch(), fetched) << "a return within the hour fetched";

  serve(R"({"params": {"AP_bannerAdViewIDPhone_RC": "phone-2"}})");
  // Each launch is a child started at fetched+sinceFetch. A clock 50000 s earlier than the stamp
  // and exactly 3600 s later both keep the cached phone-1 without fetching; only at 3601 s,
  // strictly over an hour, does the child fetch and receive phone-2.
  const struct {
    const char* name;
    platform::TimeInterval sinceFetch;
    const char* output;
  } launches[] = {
      {"clock set back", -50000, "at launch: phone-1\n"},
      {"exactly an hour later", 3600, "at launch: phone-1\n"},
      {"a second more", 3601, "at launch: phone-1\nfetched: phone-2\n"},
  };
  for (const auto& launch : launches) {
    SCOPED_TRACE(launch.name);
    setenv(launchTimeVariable, std::to_string(fetched.timeIntervalSince1970 + launch.sinceFetch).c_str(), 1);
    const auto child = testsupport::runChildStep("LaunchAgain");
    EXPECT_EQ(child.exitStatus, 0);
    EXPECT_EQ(child.output, launch.output);
  }
  // The first fetch plus the single fetch of the 3601 s child.
  EXPECT_EQ(requestCount(), 2U);
}

TEST_F(KLPConfigManagerTest, FailedFetchIsDatedBackThirtyHoursAndKeepsTheConfig) {
  {
    // The server is destroyed at the end of the block, leaving a base URL nothing answers, so the
    // fetch fails.
    LoopbackServer gone;
    useService(gone.url("/v1/"));
  }
  manager_.setConfig(phoneConfig("cached"));

  manager_.fetchConfigIfNeeded();
  ASSERT_TRUE(finishFetch());

  // A failure dates the stamp back 30 hours from the completion: start+1-108000. The config in use
  // and the cache stay as they were.
  EXPECT_EQ(lastFetch(), start.addingTimeInterval(1 - 30 * 3600));
  EXPECT_EQ(manager_.bannerAdViewID(), "cached");
  ASSERT_NE(KLPConfig::currentConfig(), nullptr);
  EXPECT_EQ(*KLPConfig::currentConfig(), *manager_.config());

  returnToForeground();
  // The backdated stamp is more than an hour old, so this return fetches again and stamps the
  // current time.
  EXPECT_EQ(lastFetch(), platform::clock::now()) << "the next return did not fetch again";
}

TEST_F(KLPConfigManagerTest, AnswerThatIsNotAnObjectLeavesTheStartStamp) {
  // A top-level array is not a JSON object; the request only logs this and calls no completion, so
  // the test waits for the log line instead of a stamp change.
  serve(R"([{"params": {"AP_bannerAdViewIDPhone_RC": "from-array"}}])");
  manager_.setConfig(phoneConfig("cached"));

  manager_.fetchConfigIfNeeded();
  platform::clock::advance(1);
  ASSERT_TRUE(runMainLoopUntil([] {
    const auto messages = platform::loggedMessages();
    return std::any_of(messages.begin(), messages.end(),
                       [](const std::string& message) { return message.find("not a JSON object") != std::string::npos; });
  }, 20));
  // Runs what is still queued, so nothing from this fetch lands after the checks.
  testsupport::drainMainLoop();

  // With no completion the stamp stays at the start the fetch set, which also keeps the next
  // return from fetching within the hour.
  EXPECT_EQ(lastFetch(), start);
  EXPECT_EQ(manager_.bannerAdViewID(), "cached");
  returnToForeground();
  EXPECT_EQ(lastFetch(), start) << "a return within the hour fetched";
  EXPECT_EQ(requestCount(), 1U);
}

TEST_F(KLPConfigManagerTest, AnswerWithoutValuesKeepsTheConfigInUseAndStampsNow) {
  manager_.setConfig(phoneConfig("cached"));
  const std::optional<Value> cache = cachedData();

  // Empty params, null params and no params key: each forced fetch stamps the completion time but
  // leaves the config in use and the cached bytes untouched.
  for (const char* body : {R"({"params": {}})", R"({"params": null})", "{}"}) {
    SCOPED_TRACE(body);
    serve(body);
    // forceFetchConfig fetches whatever the stamp, which is why each round fetches within the
    // hour.
    manager_.forceFetchConfig();
    ASSERT_TRUE(finishFetch());

    EXPECT_EQ(lastFetch(), platform::clock::now());
    EXPECT_EQ(manager_.bannerAdViewID(), "cached");
    EXPECT_EQ(cachedData(), cache);
  }
  const std::optional<Date> stamped = lastFetch();
  returnToForeground();
  EXPECT_EQ(lastFetch(), stamped) << "a return within the hour fetched";
}

// Any entry makes a configuration, a null one too; a null reads as no value, so the banner
// falls back to the built-in id, and the cache (which has no null) says the same after a restart.
TEST_F(KLPConfigManagerTest, ParamsOfOnlyNullsAreAConfigurationWhoseValuesAreNone) {
  manager_.setConfig(phoneConfig("cached"));
  serve(R"({"params": {"AP_bannerAdViewIDPhone_RC": null}})");

  manager_.forceFetchConfig();
  ASSERT_TRUE(finishFetch());

  ASSERT_NE(manager_.config(), nullptr);
  // The null entry counts, so the fetched config with one member replaced the cached one.
  EXPECT_EQ(manager_.config()->params()->size(), 1U);
  EXPECT_EQ(manager_.bannerAdViewID(), KLPConfigManager::builtInBannerAdViewIDPhone);
  const auto cached = KLPConfig::currentConfig();
  ASSERT_NE(cached, nullptr);
  EXPECT_EQ(cached->objectForKey("AP_bannerAdViewIDPhone_RC"), std::nullopt);
}

TEST_F(KLPConfigManagerTest, WithoutAConfigAnAnswerWithoutValuesIsAskedForAgainAtTheNextReturn) {
  serve(R"({"params": {}})");

  manager_.fetchConfigIfNeeded();
  ASSERT_TRUE(finishFetch());
  // With no config in use, an answer without values sets none and caches nothing.
  EXPECT_EQ(manager_.config(), nullptr);
  EXPECT_EQ(cachedData(), std::nullopt);

  returnToForeground();
  // With no config the next return fetches even though the stamp is seconds old.
  EXPECT_EQ(lastFetch(), platform::clock::now()) << "the return did not fetch again";
  ASSERT_TRUE(finishFetch());
  EXPECT_EQ(requestCount(), 2U);
}

TEST_F(KLPConfigManagerTest, OnlyTextValuesReachTheBannerElseTheBuiltInIdOfTheIdiom) {
  auto& device = platform::Device::currentDevice();
  const std::string phone = KLPConfigManager::builtInBannerAdViewIDPhone;
  const std::string pad = KLPConfigManager::builtInBannerAdViewIDPad;
  // Only non-empty text under the exact key reaches the banner; numbers, arrays, dictionaries,
  // booleans, reals, empty text and other key names fall back to the idiom's built-in id.
  // bannerAdViewIDPhone gives only a usable value, while bannerAdViewIDPad gives the fallback
  // already applied. The first case relies on no config having been set in this test.
  const struct {
    const char* name;
    std::optional<Dictionary> params;  // none: no configuration at all
    std::string onPhone, onPad;
    std::optional<std::string> phoneValue;
  } cases[] = {
      {"no configuration", std::nullopt, phone, pad, std::nullopt},
      {"both ids", Dictionary{{"AP_bannerAdViewIDPhone_RC", "p-1"}, {"AP_bannerAdViewIDPad_RC", "t-1"}}, "p-1", "t-1",
       "p-1"},
      {"names without prefix and suffix",
       Dictionary{{"bannerAdViewIDPhone", "p-2"}, {"AP_bannerAdViewIDPad", "t-2"}}, phone, pad, std::nullopt},
      {"a number and an array",
       Dictionary{{"AP_bannerAdViewIDPhone_RC", 42}, {"AP_bannerAdViewIDPad_RC", Array{"t-3"}}}, phone, pad,
       std::nullopt},
      {"empty text and a dictionary",
       Dictionary{{"AP_bannerAdViewIDPhone_RC", ""}, {"AP_bannerAdViewIDPad_RC", Dictionary{{"id", "t-4"}}}},
       phone, pad, std::nullopt},
      {"a boolean and a real", Dictionary{{"AP_bannerAdViewIDPhone_RC", true}, {"AP_bannerAdViewIDPad_RC", 1.5}},
       phone, pad, std::nullopt},
      {"only the pad's", Dictionary{{"AP_bannerAdViewIDPad_RC", "t-5"}}, phone, "t-5", std::nullopt},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    if (testCase.params) manager_.setConfig(configWith(*testCase.params));

    device.setUserInterfaceIdiom(platform::UserInterfaceIdiom::Phone);
    EXPECT_EQ(manager_.bannerAdViewID(), testCase.onPhone);
    EXPECT_EQ(manager_.bannerAdViewIDPhone(), testCase.phoneValue);
    device.setUserInterfaceIdiom(platform::UserInterfaceIdiom::Pad);
    EXPECT_EQ(manager_.bannerAdViewID(), testCase.onPad);
    EXPECT_EQ(manager_.bannerAdViewIDPad(), testCase.onPad);
  }
}

TEST_F(KLPConfigManagerTest, ConfigTheCacheCannotHoldIsNotUsed) {
  manager_.setConfig(phoneConfig("cached"));
  const std::optional<Value> cache = cachedData();
  Value nested = "deepest";
  // 300 nested arrays make a value the cache cannot archive; setting that config leaves both the
  // banner id and the cached bytes as they were.
  for (int level = 0; level < 300; ++level) nested = Array{nested};

  manager_.setConfig(configWith(Dictionary{{"AP_bannerAdViewIDPhone_RC", "deep"}, {"AP_nested_RC", nested}}));

  EXPECT_EQ(manager_.bannerAdViewID(), "cached");
  EXPECT_EQ(cachedData(), cache);
}

}  // namespace
