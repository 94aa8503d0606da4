/*
 * Tests a manager that sends GET requests relative to a base URL and passes either decoded JSON or
 * an error to one of two closures. Each test registers canned replies on a loopback server and
 * builds a manager on the server's "/v1/" URL. It then goes through the get helper, which checks
 * that neither closure runs before GET returns and then spins the main loop until one does. The
 * server's record of received requests shows what went over the wire, including that a path making
 * no URL sends nothing.
 */
#include "platform/kits/HTTPRequestManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/kits/JSONSerialization.h"
#include "platform/net/URLError.h"
#include "platform/runtime/RunLoop.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/MainLoop.h"

namespace platform {
namespace {

using testsupport::LoopbackServer;
using testsupport::runMainLoopUntil;

// What reached the manager's closures.
struct Result {
  // Only the success closure sets this, and only the failure closure sets error, so once a result
  // arrives exactly one of the two holds a value.
  std::optional<Value> object;
  std::optional<Error> error;
  // Records whether the closure that filled this Result ran on the main thread; every test expects
  // true, for failures as well as successes.
  bool onMainThread = false;
};

class HTTPRequestManagerTest : public testing::Test {
 protected:
  // Runs a GET to its end on the main loop.
  Result get(HTTPRequestManager& manager, std::string_view path) {
    // Both closures capture this by reference, so it must outlive the main-loop run below.
    std::optional<Result> result;
    manager.GET(
        path,
        [&](Value object) { result = Result{std::move(object), {}, RunLoop::isMainThread()}; },
        [&](Error error) { result = Result{{}, std::move(error), RunLoop::isMainThread()}; });
    // This check runs before any main-loop turn, so a closure called from inside GET itself shows
    // up here.
    EXPECT_FALSE(result) << "a result was delivered inline";
    EXPECT_TRUE(runMainLoopUntil([&] { return result.has_value(); }, 20)) << path;
    // If the wait ran out, an empty Result comes back, so the caller's assertions fail instead of
    // reading an empty optional.
    return result.value_or(Result{});
  }

  // The trailing slash makes relative paths resolve under /v1/, so "apps/com.example/config"
  // becomes the target "/v1/apps/com.example/config" checked below.
  std::string baseURL() const { return server_.url("/v1/"); }

  LoopbackServer server_;
};

TEST_F(HTTPRequestManagerTest, GETSendsTheStandardFieldsAndDecodesJSONOnTheMainQueue) {
  // "fr_FR.UTF-8" must come out as "fr-FR", with the encoding dropped and the underscore turned
  // into a hyphen, at quality 1, and "de" follows at 0.9. The variable is overwritten and not
  // restored, so it stays set for later tests in the process.
  setenv("LANGUAGE", "fr_FR.UTF-8:de", 1);
  server_.route("/v1/apps/com.example/config",
                {.headers = {{"Content-Type", "application/json; charset=utf-8"}},
                 .body = R"({"params": {"AP_bannerAdViewIDPhone_RC": "abc"}})"});
  HTTPRequestManager manager(*URL::fromString(baseURL()));

  const Result result = get(manager, "apps/com.example/config");
  EXPECT_TRUE(result.onMainThread);
  ASSERT_TRUE(result.object) << (result.error ? result.error->localizedDescription() : "");
  EXPECT_EQ(*result.object,
            Value(Dictionary{{"params", Dictionary{{"AP_bannerAdViewIDPhone_RC", "abc"}}}}));

  const auto received = server_.receivedRequests();
  ASSERT_EQ(received.size(), 1U);
  EXPECT_EQ(received[0].method, "GET");
  EXPECT_EQ(received[0].target, "/v1/apps/com.example/config");
  // Copied into a map so the fields can be looked up by name and counted.
  std::map<std::string, std::string> fields(received[0].headers.begin(), received[0].headers.end());
  ASSERT_EQ(fields.size(), 3U) << "Host, Accept-Language and User-Agent only";
  EXPECT_EQ(fields["Host"], "127.0.0.1:" + std::to_string(server_.port()));
  EXPECT_EQ(fields["Accept-Language"], "fr-FR;q=1, de;q=0.9");
  // The User-Agent is the app name and version, then the device, system and scale, with the scale
  // printed to two decimals.
  EXPECT_THAT(fields["User-Agent"],
              testing::MatchesRegex("[A-Za-z0-9._-]+/[0-9.]+ \\(Phone; Linux 11\\.0; Scale/1\\.00\\)"));
}

TEST_F(HTTPRequestManagerTest, OnlyJSONWithASuccessStatusIsAccepted) {
  struct Case {
    const char* path;
    int status;
    std::optional<std::string> contentType;
    std::string body;
    std::optional<Value> expected;  // or the error below
    std::string errorDomain;
    std::int64_t errorCode;
  };
  // Statuses 200, 201 and 299 are accepted, while 304 and 404 give a bad-server-response error.
  // The Content-Type matches without regard to case ("Text/JSON") and with parameters after ';'
  // ignored. text/html or no type at all cannot be decoded, and a bad body fails in the JSON
  // domain.
  const Case cases[] = {
      {"/json", 200, "application/json", "{}", Value(Dictionary{}), "", 0},
      {"/text-json", 201, "Text/JSON", "[1]", Value(Array{1}), "", 0},
      {"/script", 299, "text/javascript; charset=utf-8", "\"s\"", Value("s"), "", 0},
      {"/not-found", 404, "application/json", "{}", std::nullopt,
       HTTPRequestManagerErrorDomain, URLErrorBadServerResponse},
      {"/redirect-kept", 304, "application/json", "", std::nullopt,
       HTTPRequestManagerErrorDomain, URLErrorBadServerResponse},
      {"/html", 200, "text/html", "<html></html>", std::nullopt,
       HTTPRequestManagerErrorDomain, URLErrorCannotDecodeContentData},
      {"/untyped", 200, std::nullopt, "{}", std::nullopt, HTTPRequestManagerErrorDomain,
       URLErrorCannotDecodeContentData},
      {"/bad-utf8", 200, "application/json", "{\"a\": \"\xFF\"}", std::nullopt, JSONErrorDomain,
       JSONErrorUnreadableText},
      {"/empty", 200, "application/json", "", std::nullopt, JSONErrorDomain,
       JSONErrorUnreadableText},
  };
  HTTPRequestManager manager(*URL::fromString(baseURL()));
  // All cases share one manager and one server; each case adds its own route, and earlier routes
  // stay registered but are not hit again.
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.path);
    LoopbackServer::Reply reply{.status = testCase.status, .body = testCase.body};
    if (testCase.contentType) reply.headers.emplace_back("Content-Type", *testCase.contentType);
    server_.route(std::string("/v1") + testCase.path, reply);

    // Adding 1 skips the leading '/', so "/json" is requested as "json" relative to the base and
    // reaches the "/v1/json" route registered above.
    const Result result = get(manager, testCase.path + 1);
    EXPECT_TRUE(result.onMainThread);
    EXPECT_EQ(result.object, testCase.expected);
    // A success needs no error checks; a failure must carry the case's domain and code.
    if (testCase.expected) continue;
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->domain, testCase.errorDomain);
    EXPECT_EQ(result.error->code, testCase.errorCode);
  }
}

TEST_F(HTTPRequestManagerTest, StringThatMakesNoURLFailsWithoutARequest) {
  HTTPRequestManager manager(*URL::fromString(baseURL()));
  // The space makes no URL, so the failure comes from URL parsing. It is still delivered after GET
  // returns and on the main thread, and the server records no request.
  const Result result = get(manager, "apps/a b/config");
  EXPECT_TRUE(result.onMainThread);
  ASSERT_TRUE(result.error);
  EXPECT_EQ(result.error->domain, URLErrorDomain);
  EXPECT_EQ(result.error->code, URLErrorBadURL);
  EXPECT_TRUE(server_.receivedRequests().empty());
}

}  // namespace
}  // namespace platform
