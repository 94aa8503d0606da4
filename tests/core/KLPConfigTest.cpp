/*
 * Tests KLPConfig's equality, its cache in the user defaults, and the request that fetches it.
 * Equality and hash follow the params alone, and currentConfig decodes an archived config from the
 * cache key, giving null for anything it can't read. The request tests point the configuration
 * service at a loopback server and drive getConfigInBackgroundWithBlock through the main loop.
 * They check the request fields sent, the params kept as received, the error passed for each
 * refused answer, and that an answer that is no object only logs.
 */
#include "core/KLPConfig.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <map>

#include "core/KLAPIClient.h"
#include "platform/base/Log.h"
#include "platform/kits/JSONSerialization.h"
#include "platform/net/URLError.h"
#include "platform/storage/KeyedArchiver.h"
#include "platform/storage/UserDefaults.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/MainLoop.h"

namespace {

using platform::Array;
using platform::Data;
using platform::Dictionary;
using platform::Value;
using testsupport::LoopbackServer;
using testsupport::runMainLoopUntil;

std::shared_ptr<KLPConfig> configWith(std::optional<Dictionary> params) {
  auto config = std::make_shared<KLPConfig>();
  config->setParams(std::move(params));
  return config;
}

Data archived(const platform::Coding& object) {
  return platform::KeyedArchiver::archivedDataWithRootObject(object).value();
}

void storeCache(Value stored) {
  platform::UserDefaults::standardUserDefaults().setObject(KLPConfig::currentConfigKey, std::move(stored));
}

TEST(KLPConfig, EqualityFollowsParamsAndTheHashAgrees) {
  struct Case {
    const char* name;
    std::optional<Dictionary> left, right;
    bool equal;
  };
  const Dictionary ids{{"AP_bannerAdViewIDPhone_RC", "phone"}, {"AP_bannerAdViewIDPad_RC", "pad"}};
  // Absent params and an empty dictionary differ. The hash is only compared for equal pairs, since
  // unequal configs may share one.
  const Case cases[] = {
      {"same params", ids, ids, true},
      {"both absent", std::nullopt, std::nullopt, true},
      {"one value differs", ids, Dictionary{{"AP_bannerAdViewIDPhone_RC", "phone"}, {"AP_bannerAdViewIDPad_RC", "tab"}},
       false},
      {"a key more", ids, Dictionary{{"AP_bannerAdViewIDPhone_RC", "phone"}}, false},
      {"absent and empty", std::nullopt, Dictionary{}, false},
  };
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    const auto left = configWith(testCase.left);
    const auto right = configWith(testCase.right);
    // Both orders are checked so that equality is symmetric.
    EXPECT_EQ(*left == *right, testCase.equal);
    EXPECT_EQ(*right == *left, testCase.equal);
    if (testCase.equal) {
      EXPECT_EQ(left->hash(), right->hash());
    }
  }
}

TEST(KLPConfig, ArchivedConfigComesBackAsTheCurrentConfig) {
  // Relies on the cache key being empty when the test begins.
  EXPECT_EQ(KLPConfig::currentConfig(), nullptr) << "no cache yet";

  const auto config = configWith(Dictionary{
      {"AP_bannerAdViewIDPhone_RC", "phone-id"},
      {"AP_other_RC", Array{1, 2.5, true, Dictionary{{"deeper", "text \xFF"}}}},
  });
  storeCache(archived(*config));

  const auto current = KLPConfig::currentConfig();
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(*current, *config);
  EXPECT_EQ(current->objectForKey("AP_bannerAdViewIDPhone_RC"), Value("phone-id"));
  // Subscript and objectForKey agree; a missing key reads as nullopt.
  EXPECT_EQ((*current)["AP_bannerAdViewIDPhone_RC"], Value("phone-id"));
  EXPECT_EQ((*current)["AP_missing_RC"], std::nullopt);

  // A config archived without params still decodes to a config, whose params stay absent.
  storeCache(archived(*configWith(std::nullopt)));
  const auto withoutParams = KLPConfig::currentConfig();
  ASSERT_NE(withoutParams, nullptr);
  EXPECT_EQ(withoutParams->params(), std::nullopt);
  EXPECT_EQ((*withoutParams)["AP_bannerAdViewIDPhone_RC"], std::nullopt);
}

// Archives as a configuration, but with text where the params belong.
class ConfigWithTextParams final : public platform::Coding {
 public:
  // Taking the KLPConfig class name makes the unarchiver decode this as a configuration.
  std::string classNameForArchiver() const override { return "KLPConfig"; }
  void encodeWithCoder(platform::KeyedArchiver& coder) const override {
    // The key must match the one KLPConfig decodes params from, so that only the text type of the
    // value is wrong.
    coder.encodeObject(Value("AP_bannerAdViewIDPhone_RC"), "KLPConfigParamsCodeKey");
  }
};

TEST(KLPConfig, CacheThatCannotBeReadIsNoCache) {
  const Data whole = archived(*configWith(Dictionary{{"AP_bannerAdViewIDPhone_RC", "phone-id"}}));
  const struct {
    const char* name;
    Value stored;
  } cases[] = {
      {"text instead of data", "not an archive"},
      {"bytes that are no archive", Data{'j', 'u', 'n', 'k'}},
      {"an archive cut short", Data(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2))},
      {"an archive of a plain dictionary",
       platform::KeyedArchiver::archivedDataWithRootObject(Value(Dictionary{{"AP_bannerAdViewIDPhone_RC", "x"}}))
           .value()},
      {"params that are text", archived(ConfigWithTextParams())},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    storeCache(testCase.stored);
    // Each unreadable form gives null, never a partial config.
    EXPECT_EQ(KLPConfig::currentConfig(), nullptr);
  }
}

// What reached a getConfigInBackgroundWithBlock completion.
struct Received {
  std::shared_ptr<KLPConfig> config;
  std::optional<platform::Error> error;
};

class KLPConfigRequestTest : public testing::Test {
 protected:
  static constexpr const char* configPath = "/v1/apps/com.kavlinapps.vexmo/config";

  void SetUp() override {
    platform::UserDefaults::standardUserDefaults().setObject(KLAPIClient::configurationServiceBaseURLKey,
                                                             server_.url("/v1/"));
  }

  void serve(std::string body, std::string contentType = "application/json", int status = 200) {
    server_.route(configPath, {.status = status, .headers = {{"Content-Type", contentType}}, .body = std::move(body)});
  }

  // Requests the configuration and runs the main loop until the completion ran.
  Received request() {
    // The completion records what it got once; a second call fails the test.
    std::optional<Received> received;
    KLPConfig::getConfigInBackgroundWithBlock(
        [&](std::shared_ptr<KLPConfig> config, std::optional<platform::Error> error) {
          EXPECT_FALSE(received) << "the completion ran twice";
          received = Received{std::move(config), std::move(error)};
        });
    EXPECT_TRUE(runMainLoopUntil([&] { return received.has_value(); }, 20));
    // If the completion never ran within the limit, an empty Received is returned so the caller's
    // checks fail instead of throwing.
    return received.value_or(Received{});
  }

  LoopbackServer server_;
};

TEST_F(KLPConfigRequestTest, AsksForThisAppsConfigWithTheStandardFieldsAndKeepsTheParamsAsReceived) {
  // Seven languages, of which the field carries six.
  setenv("LANGUAGE", "fr_FR.UTF-8:de:en_GB:it:es:pt_BR:nl", 1);
  // The null entries, at the top of params and nested in the list, must survive as null values.
  serve(R"({"version": 3, "params": {"AP_bannerAdViewIDPhone_RC": "phone-id", "AP_bannerAdViewIDPad_RC": null,
            "AP_list_RC": [1, null, {"a": null, "b": "c"}]}})");

  const Received received = request();

  ASSERT_NE(received.config, nullptr) << (received.error ? received.error->localizedDescription() : "");
  EXPECT_EQ(received.error, std::nullopt);
  EXPECT_EQ(received.config->params(),
            (Dictionary{{"AP_bannerAdViewIDPhone_RC", "phone-id"},
                        {"AP_bannerAdViewIDPad_RC", Value()},
                        {"AP_list_RC", Array{1, Value(), Dictionary{{"a", Value()}, {"b", "c"}}}}}));

  const auto requests = server_.receivedRequests();
  ASSERT_EQ(requests.size(), 1U);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, configPath);
  const std::map<std::string, std::string> fields(requests[0].headers.begin(), requests[0].headers.end());
  // Underscores become hyphens and the encoding suffix is dropped; the weight starts at 1 and
  // falls by 0.1 for each language, so the seventh, nl, is left out.
  EXPECT_EQ(fields.at("Accept-Language"), "fr-FR;q=1, de;q=0.9, en-GB;q=0.8, it;q=0.7, es;q=0.6, pt-BR;q=0.5");
  EXPECT_EQ(fields.at("User-Agent"), "com.kavlinapps.vexmo/1.0 (Phone; Linux 11.0; Scale/1.00)");
}

TEST_F(KLPConfigRequestTest, AnswerWithoutParamsGivesAConfigWithoutParams) {
  // A valid object without a params key is no error.
  serve(R"({"other": 1})");
  const Received received = request();
  ASSERT_NE(received.config, nullptr);
  EXPECT_EQ(received.config->params(), std::nullopt);
  EXPECT_EQ(received.error, std::nullopt);
}

TEST_F(KLPConfigRequestTest, RefusedAnswersCallTheCompletionWithTheError) {
  // Refusals at three layers: a 500 status and a text/html type by the HTTP request manager,
  // invalid UTF-8 by the JSON reader, and params that are an array by the dictionary model. The
  // last is served as text/json, which must be accepted as a JSON type.
  const struct {
    const char* name;
    int status;
    const char* contentType;
    std::string body;
    std::string domain;
    std::int64_t code;
  } cases[] = {
      {"server error", 500, "application/json", R"({"params": {"AP_x_RC": "y"}})",
       platform::HTTPRequestManagerErrorDomain, platform::URLErrorBadServerResponse},
      {"wrong content type", 200, "text/html", R"({"params": {"AP_x_RC": "y"}})",
       platform::HTTPRequestManagerErrorDomain, platform::URLErrorCannotDecodeContentData},
      {"invalid UTF-8", 200, "application/json", "{\"params\": {\"AP_x_RC\": \"\xC3\x28\xFF\"}}",
       platform::JSONErrorDomain, platform::JSONErrorUnreadableText},
      {"params that are no object", 200, "text/json", R"({"params": ["AP_x_RC"]})",
       platform::DictionaryModelErrorDomain, platform::DictionaryModelErrorMemberType},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    serve(testCase.body, testCase.contentType, testCase.status);

    const Received received = request();

    EXPECT_EQ(received.config, nullptr);
    ASSERT_TRUE(received.error);
    EXPECT_EQ(received.error->domain, testCase.domain);
    EXPECT_EQ(received.error->code, testCase.code);
  }
}

TEST_F(KLPConfigRequestTest, AnswerThatIsNotAnObjectCallsNothing) {
  // A top-level array and a bare string: neither is a JSON object, so the completion must never
  // run.
  for (const char* body : {R"([{"params": {"AP_x_RC": "y"}}])", R"("params")"}) {
    SCOPED_TRACE(body);
    // Cleared each round so the wait below only sees this round's log line.
    platform::clearLoggedMessages();
    serve(body);
    bool called = false;
    KLPConfig::getConfigInBackgroundWithBlock([&](auto, auto) { called = true; });

    ASSERT_TRUE(runMainLoopUntil([] {
      const auto messages = platform::loggedMessages();
      return std::any_of(messages.begin(), messages.end(), [](const std::string& message) {
        return message.find("not a JSON object") != std::string::npos;
      });
    }, 20));
    // Runs anything still queued, so a late completion would have set called before the check.
    testsupport::drainMainLoop();
    EXPECT_FALSE(called);
  }
}

}  // namespace
