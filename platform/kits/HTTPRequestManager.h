#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "platform/base/Error.h"
#include "platform/base/HTTPHeaderFields.h"
#include "platform/base/URL.h"
#include "platform/base/Value.h"

namespace platform {

class URLSession;
class URLSessionDataTask;

// The domain of answers the manager refuses, with the URL loading system's codes:
// URLErrorBadServerResponse for a status outside 200-299, URLErrorCannotDecodeContentData
// for a content type that is not JSON. userInfo holds the failing URL.
inline constexpr const char* HTTPRequestManagerErrorDomain =
    "HTTPRequestManagerErrorDomain";

// An HTTP client for one JSON service, bound to its base URL; services derive from it.
// Every request carries the standard fields: "Accept-Language" with the user's preferred
// languages and "User-Agent" naming the application, its version, the device and the
// system. An answer is accepted when its status is 200 to 299, its content type
// "application/json", "text/json" or "text/javascript" and its body decodes as JSON.
// Results are delivered on the main queue; bodies are decoded before, on a queue of the
// manager's own. Safe from any thread.
class HTTPRequestManager {
 public:
  using Success = std::function<void(Value responseObject)>;
  using Failure = std::function<void(Error error)>;

  explicit HTTPRequestManager(URL baseURL);
  HTTPRequestManager(const HTTPRequestManager&) = delete;
  HTTPRequestManager& operator=(const HTTPRequestManager&) = delete;

  [[nodiscard]] const URL& baseURL() const { return baseURL_; }
  [[nodiscard]] const HTTPHeaderFields& HTTPRequestHeaders() const { return requestHeaders_; }

  // Starts a GET of `URLString` read relative to the base URL. Exactly one of the two
  // closures runs, on the main queue; a string that makes no URL fails with URLErrorBadURL
  // and gives no task. The task may be cancelled (failure with URLErrorCancelled).
  std::shared_ptr<URLSessionDataTask> GET(std::string_view URLString, Success success,
                                          Failure failure);

 private:
  const URL baseURL_;
  const HTTPHeaderFields requestHeaders_;
  const std::shared_ptr<URLSession> session_;
};

}  // namespace platform
