/*
 * Runs a URLSession against an in-process loopback server and checks what each data task's
 * completion receives and what the server was sent. The fixture creates one serial delegate queue
 * and a session bound to it. makeTask registers a completion that stores an Outcome under a mutex,
 * and waitForOutcome pumps the main loop until that Outcome appears. The tests cover headers,
 * bodies, redirects, refused schemes, connection errors, timeouts, cancellation and release of the
 * completion. A test that loads more than once must clear outcome_ before each later load.
 */
#include "platform/net/URLSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "platform/net/URLError.h"
#include "platform/runtime/DispatchQueue.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/MainLoop.h"

namespace platform {
namespace {

using testsupport::LoopbackServer;
using testsupport::runMainLoopUntil;

// What a task's completion received.
struct Outcome {
  Data body;
  std::shared_ptr<const HTTPURLResponse> response;
  std::optional<Error> error;
  // Taken from queue_->isCurrent() while the completion runs, so it shows which queue the session
  // called back on.
  bool ranOnDelegateQueue = false;
};

// Both conversions copy byte for byte, so embedded NUL bytes and large bodies pass through
// unchanged.
std::string text(const Data& data) { return std::string(data.begin(), data.end()); }
Data bytes(std::string_view text) { return Data(text.begin(), text.end()); }

URLRequest requestFor(const std::string& string) {
  std::optional<URL> url = URL::fromString(string);
  EXPECT_TRUE(url) << string;
  // A URL that fails to parse marks the test failed but still yields a request, so the test goes
  // on instead of dereferencing an empty optional.
  return URLRequest(url.value_or(*URL::fromString("http://invalid")));
}

class URLSessionTest : public testing::Test {
 protected:
  // A suspended task whose completion fills `outcome`.
  std::shared_ptr<URLSessionDataTask> makeTask(URLRequest request) {
    return session_->dataTaskWithRequest(
        std::move(request), [this](Data body, std::shared_ptr<const HTTPURLResponse> response,
                                   std::optional<Error> error) {
          // The completion runs on a session thread while the main thread polls hasEnded, so every
          // access to outcome_ takes mutex_.
          const std::lock_guard lock(mutex_);
          outcome_ = Outcome{std::move(body), std::move(response), std::move(error),
                             queue_->isCurrent()};
        });
  }

  [[nodiscard]] bool hasEnded() {
    const std::lock_guard lock(mutex_);
    return outcome_.has_value();
  }

  // Waits for the task's completion and gives what it received.
  Outcome waitForOutcome() {
    EXPECT_TRUE(runMainLoopUntil([this] { return hasEnded(); }, 20)) << "the task never ended";
    const std::lock_guard lock(mutex_);
    // If the wait gave up, this returns an empty Outcome, and the checks that follow fail instead
    // of reading an empty optional.
    return outcome_.value_or(Outcome{});
  }

  Outcome load(URLRequest request) {
    makeTask(std::move(request))->resume();
    return waitForOutcome();
  }

  LoopbackServer server_;
  std::shared_ptr<DispatchQueue> queue_ = DispatchQueue::makeSerial("test delegate queue");
  // queue_ is declared before session_, so it is already built when the session is made, and the
  // session is destroyed before the queue and the server.
  std::shared_ptr<URLSession> session_ = URLSession::make(queue_);
  std::mutex mutex_;
  // Stays set after a load, so a later load without a reset would return the previous outcome at
  // once.
  std::optional<Outcome> outcome_;  // guarded by mutex_
};

TEST_F(URLSessionTest, DataTaskDeliversTheAnswerOnTheDelegateQueue) {
  // The two header names differ only in case; the lookup with "X-REPEATED" expects them joined as
  // "a, b".
  server_.route("/hello", {.headers = {{"Content-Type", "Text/Plain; charset=utf-8"},
                                       {"X-Repeated", "a"},
                                       {"x-repeated", "b"}},
                           .body = "hello"});
  const auto task = makeTask(requestFor(server_.url("/hello?x=1")));
  EXPECT_EQ(task->state(), URLSessionTask::State::Suspended);
  EXPECT_TRUE(server_.receivedRequests().empty()) << "a task starts only when resumed";
  task->resume();
  const Outcome outcome = waitForOutcome();

  EXPECT_FALSE(outcome.error);
  EXPECT_TRUE(outcome.ranOnDelegateQueue);
  EXPECT_EQ(text(outcome.body), "hello");
  ASSERT_TRUE(outcome.response);
  EXPECT_EQ(outcome.response->statusCode(), 200);
  EXPECT_EQ(outcome.response->url().absoluteString(), server_.url("/hello?x=1"));
  // The response lowercases the MIME type and drops its parameters, so "Text/Plain; charset=utf-8"
  // becomes "text/plain".
  EXPECT_EQ(outcome.response->MIMEType(), "text/plain");
  // Five is the byte length of "hello".
  EXPECT_EQ(outcome.response->expectedContentLength(), 5);
  EXPECT_EQ(outcome.response->allHeaderFields().value("X-REPEATED"), "a, b");
  EXPECT_EQ(task->state(), URLSessionTask::State::Completed);
}

TEST_F(URLSessionTest, AnErrorStatusIsAnAnswerNotAnError) {
  // /missing has no route, so the server answers with 404.
  const Outcome outcome = load(requestFor(server_.url("/missing")));
  EXPECT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.response);
  EXPECT_EQ(outcome.response->statusCode(), 404);
}

TEST_F(URLSessionTest, ServerReceivesOnlyTheFieldsTheRequestSets) {
  using Fields = LoopbackServer::Fields;
  struct Case {
    const char* name;
    std::string method;
    Fields fields;
    std::string body;
    Fields expected;  // besides Host
  };
  // A 3 MiB request body, which the server must receive unchanged with an exact Content-Length.
  const std::string bigBody = LoopbackServer::generatedBody(3 * 1024 * 1024);
  const Case cases[] = {
      {"plain GET", "GET", {}, "", {}},
      {"GET with fields",
       "GET",
       {{"X-One", "1"}, {"accept", "text/plain"}, {"X-Empty", ""}},
       "",
       {{"X-One", "1"}, {"accept", "text/plain"}, {"X-Empty", ""}}},
      {"large POST", "POST", {}, bigBody, {{"Content-Length", std::to_string(bigBody.size())}}},
      {"PUT with a type",
       "PUT",
       {{"Content-Type", "application/json"}},
       "{}",
       {{"Content-Type", "application/json"}, {"Content-Length", "2"}}},
      {"HEAD", "HEAD", {}, "", {}},
  };
  server_.route("/echo", {.body = "ok"});
  // Each case sends one request to /echo and compares the last request the server recorded with
  // what that case set.
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    URLRequest request = requestFor(server_.url("/echo"));
    request.setHTTPMethod(testCase.method);
    for (const auto& [name, value] : testCase.fields) request.setValue(value, name);
    request.setHTTPBody(bytes(testCase.body));
    // Cleared so that this load waits for its own completion.
    outcome_.reset();
    const Outcome outcome = load(std::move(request));
    EXPECT_FALSE(outcome.error);

    const auto received = server_.receivedRequests();
    ASSERT_FALSE(received.empty());
    const auto& last = received.back();
    EXPECT_EQ(last.method, testCase.method);
    EXPECT_TRUE(last.body == testCase.body) << "the body arrived changed";
    Fields expected = testCase.expected;
    // The session adds Host with the server's port; the expected list holds everything else the
    // request should carry.
    expected.emplace_back("Host", "127.0.0.1:" + std::to_string(server_.port()));
    Fields fields = last.headers;
    // Sorting both lists makes the comparison ignore field order while still catching extra,
    // missing or duplicate fields.
    std::sort(expected.begin(), expected.end());
    std::sort(fields.begin(), fields.end());
    EXPECT_EQ(fields, expected);
  }
}

TEST_F(URLSessionTest, RequestsThatWouldWriteTheirOwnHeaderLinesAreNotSent) {
  struct Case {
    const char* name;
    std::string method;
    std::string field;
    std::string value;
  };
  // Each case puts CR, LF, NUL, a colon or a space where it would change the request's line
  // structure.
  const Case cases[] = {
      {"line break in a value", "GET", "X-Note", "a\r\nX-Injected: 1"},
      {"bare line feed in a value", "GET", "X-Note", "a\nb"},
      {"NUL in a value", "GET", "X-Note", std::string("a\0b", 3)},
      {"colon in a name", "GET", "X-Note: 1\r\nX-Other", "2"},
      {"space in a name", "GET", "X Note", "1"},
      {"space in the method", "GET / HTTP/1.0\r\nX-Injected: 1\r\n\r\nGET", "X-Note", "1"},
  };
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    URLRequest request = requestFor(server_.url("/echo"));
    request.setHTTPMethod(testCase.method);
    request.setValue(testCase.value, testCase.field);
    outcome_.reset();
    const Outcome outcome = load(std::move(request));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->domain, URLErrorDomain);
    EXPECT_EQ(outcome.error->code, URLErrorBadURL);
  }
  // Every case must fail before any bytes reach the server.
  EXPECT_TRUE(server_.receivedRequests().empty());
}

TEST_F(URLSessionTest, RedirectsAreFollowedSixteenTimesAtMost) {
  // Routes /hop0 to /hop15 each redirect to the next hop, so reaching /hop16 takes exactly 16
  // redirects and 17 requests.
  for (int hop = 0; hop < 16; ++hop) {
    server_.route("/hop" + std::to_string(hop),
                  {.status = 302, .headers = {{"Location", "/hop" + std::to_string(hop + 1)}}});
  }
  server_.route("/hop16", {.body = "arrived"});
  // Redirects to itself forever, so the session sends the first request and 16 redirects, then
  // fails on the next redirect.
  server_.route("/loop", {.status = 301, .headers = {{"Location", "/loop"}}});

  const Outcome followed = load(requestFor(server_.url("/hop0")));
  EXPECT_FALSE(followed.error);
  EXPECT_EQ(text(followed.body), "arrived");
  ASSERT_TRUE(followed.response);
  EXPECT_EQ(followed.response->url().absoluteString(), server_.url("/hop16"));
  EXPECT_EQ(server_.receivedRequests().size(), 17U);

  outcome_.reset();
  const Outcome looped = load(requestFor(server_.url("/loop")));
  ASSERT_TRUE(looped.error);
  EXPECT_EQ(looped.error->code, URLErrorHTTPTooManyRedirects);
  EXPECT_EQ(server_.receivedRequests().size(), 17U + 17U) << "the first request and 16 redirects";
}

TEST_F(URLSessionTest, OnlyHTTPAndHTTPSAreLoadedRedirectsIncluded) {
  // These two routes are reached over HTTP but redirect to schemes the session refuses.
  server_.route("/to-file", {.status = 302, .headers = {{"Location", "file:///etc/hostname"}}});
  server_.route("/to-ftp", {.status = 302, .headers = {{"Location", "ftp://127.0.0.1/x"}}});
  const std::string cases[] = {"file:///etc/hostname", "ftp://127.0.0.1/x",
                               "gopher://127.0.0.1/", server_.url("/to-file"),
                               server_.url("/to-ftp")};
  for (const std::string& url : cases) {
    outcome_.reset();
    const Outcome outcome = load(requestFor(url));
    ASSERT_TRUE(outcome.error) << url;
    EXPECT_EQ(outcome.error->domain, URLErrorDomain) << url;
    EXPECT_EQ(outcome.error->code, URLErrorUnsupportedURL) << url;
    EXPECT_TRUE(outcome.body.empty()) << url;
  }
  // The three direct non-HTTP URLs never reach the server, and the two redirect targets are not
  // followed.
  EXPECT_EQ(server_.receivedRequests().size(), 2U) << "nothing beyond the two redirects";
}

TEST_F(URLSessionTest, UnreachablePortCannotConnect) {
  const std::string url = "http://127.0.0.1:" + std::to_string(LoopbackServer::closedPort()) + "/";
  const Outcome outcome = load(requestFor(url));
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->domain, URLErrorDomain);
  EXPECT_EQ(outcome.error->code, URLErrorCannotConnectToHost);
  // The failing URL is recorded in userInfo exactly as requested.
  EXPECT_EQ(outcome.error->userInfo.at(URLErrorFailingURLStringKey), Value(url));
  EXPECT_TRUE(outcome.error->userInfo.contains(URLErrorTransportMessageKey))
      << "the transfer library's own message is kept";
  EXPECT_FALSE(outcome.response);
}

TEST_F(URLSessionTest, ServerSilentForLongerThanTheTimeoutTimesOut) {
  // The server delays its answer far longer than the 0.2 timeout set on the request.
  server_.route("/slow", {.body = "late", .delay = 30});
  URLRequest request = requestFor(server_.url("/slow"));
  request.setTimeoutInterval(0.2);
  const Outcome outcome = load(std::move(request));
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->domain, URLErrorDomain);
  EXPECT_EQ(outcome.error->code, URLErrorTimedOut);
}

TEST_F(URLSessionTest, CancelEndsTheTaskWithCancelled) {
  server_.route("/slow", {.body = "late", .delay = 30});

  const auto running = makeTask(requestFor(server_.url("/slow")));
  running->resume();
  // Waiting until the server has seen the request makes the cancel hit a task that is already in
  // flight.
  ASSERT_TRUE(runMainLoopUntil([&] { return server_.receivedRequests().size() == 1; }));
  running->cancel();
  Outcome outcome = waitForOutcome();
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->code, URLErrorCancelled);
  EXPECT_TRUE(outcome.ranOnDelegateQueue);
  EXPECT_EQ(running->state(), URLSessionTask::State::Completed);

  outcome_.reset();
  const auto unstarted = makeTask(requestFor(server_.url("/slow")));
  // Cancelled while still suspended: the completion still runs with URLErrorCancelled, and the
  // later resume sends nothing.
  unstarted->cancel();
  unstarted->resume();
  outcome = waitForOutcome();
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->code, URLErrorCancelled);
  EXPECT_EQ(unstarted->state(), URLSessionTask::State::Completed);
  EXPECT_EQ(server_.receivedRequests().size(), 1U) << "a task cancelled before it ran sends nothing";
}

TEST_F(URLSessionTest, TaskLetsGoOfItsCompletionOnceItRan) {
  server_.route("/hello", {.body = "hello"});
  for (const bool cancelled : {false, true}) {
    SCOPED_TRACE(cancelled ? "cancelled" : "finished");
    // owner is captured only by the completion, so watched expires only when the task and the
    // session release that closure.
    auto owner = std::make_shared<int>(0);
    const std::weak_ptr<int> watched = owner;
    // Atomic because the completion sets it on the delegate queue while the main loop polls it.
    std::atomic<bool> ran = false;
    const auto task = session_->dataTaskWithRequest(
        requestFor(server_.url("/hello")),
        [owner = std::move(owner), &ran](Data, std::shared_ptr<const HTTPURLResponse>,
                                         std::optional<Error>) { ran = true; });
    if (cancelled) {
      task->cancel();
    } else {
      task->resume();
    }
    ASSERT_TRUE(runMainLoopUntil([&] { return ran.load(); }));
    // task is still in scope, so this checks that the completion is released after it runs, not
    // when the task is destroyed.
    EXPECT_TRUE(runMainLoopUntil([&] { return watched.expired(); }))
        << "the task still holds what its completion captured";
  }
}

TEST_F(URLSessionTest, LargeBodyArrivesIntact) {
  // The added 7 makes the size a non-multiple of any power-of-two chunk size, so a partial last
  // chunk must also arrive.
  constexpr std::size_t size = 24 * 1024 * 1024 + 7;
  server_.route("/large", {.generatedBodySize = size});
  const Outcome outcome = load(requestFor(server_.url("/large")));
  EXPECT_FALSE(outcome.error);
  ASSERT_EQ(outcome.body.size(), size);
  // Comparing with == inside EXPECT_TRUE stops a failure from printing a 24 MiB body.
  EXPECT_TRUE(text(outcome.body) == LoopbackServer::generatedBody(size)) << "the bytes differ";
}

}  // namespace
}  // namespace platform
