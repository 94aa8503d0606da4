/*
 * Sends GET requests relative to a base URL with a fixed set of standard headers. It checks each
 * answer's status and content type, decodes the JSON body off the main thread, and hands exactly
 * one result to the caller's success or failure closure on the main queue. The headers are built
 * once, at construction, from the bundle's info dictionary, the device, the main screen and the
 * preferred languages. responseObject is the one check every answer passes, and each refusal it
 * makes carries this manager's error domain and the failing URL.
 */
#include "platform/kits/HTTPRequestManager.h"

#include <algorithm>
#include <array>

#include "platform/base/Format.h"
#include "platform/base/PreferredLanguages.h"
#include "platform/base/URLRequest.h"
#include "platform/kits/JSONSerialization.h"
#include "platform/kits/StandardHTTPHeaders.h"
#include "platform/net/URLError.h"
#include "platform/net/URLSession.h"
#include "platform/runtime/DispatchQueue.h"
#include "platform/storage/Bundle.h"
#include "platform/ui/Device.h"
#include "platform/ui/Screen.h"

namespace platform {
namespace {

constexpr std::array<std::string_view, 3> kAcceptableContentTypes = {
    "application/json", "text/json", "text/javascript"};

// A key that is absent or does not hold a string gives none.
std::optional<std::string> infoString(const char* key) {
  const Dictionary& info = Bundle::mainBundle().infoDictionary();
  const auto entry = info.find(key);
  if (entry == info.end() || !entry->second.asString()) return std::nullopt;
  return *entry->second.asString();
}

UserAgentParts currentUserAgentParts() {
  const Device& device = Device::currentDevice();
  // The application name falls back to the bundle identifier, and the version falls back to
  // BundleVersion and then to an empty string.
  return UserAgentParts{
      .application = infoString("BundleExecutable").value_or(Bundle::mainBundle().bundleIdentifier()),
      .version = infoString("BundleShortVersionString").value_or(infoString("BundleVersion").value_or("")),
      .model = device.model(),
      .systemName = device.systemName(),
      .systemVersion = device.systemVersion(),
      .scale = Screen::mainScreen().scale(),
  };
}

// Runs only in the constructor, so a later change of the preferred languages does not reach this
// manager's requests.
HTTPHeaderFields standardRequestHeaders() {
  HTTPHeaderFields fields;
  fields.set("Accept-Language", acceptLanguageHeaderValue(preferredLanguages()));
  fields.set("User-Agent", userAgentHeaderValue(currentUserAgentParts()));
  return fields;
}

Error serializationError(URLErrorCode code, const URL& url, std::string description) {
  Error error{HTTPRequestManagerErrorDomain, code, {}};
  error.userInfo[Error::localizedDescriptionKey] = std::move(description);
  error.userInfo[URLErrorFailingURLStringKey] = url.absoluteString();
  return error;
}

// The decoded body of an acceptable answer, or none with `error` set.
std::optional<Value> responseObject(const HTTPURLResponse& response, const Data& body,
                                    Error* error) {
  const int status = response.statusCode();
  // Example: a 404 is refused here as "Request failed with status 404." before the content type or
  // the body is looked at.
  if (status < 200 || status > 299) {
    *error = serializationError(URLErrorBadServerResponse, response.url(),
                                format("Request failed with status %d.", status));
    return std::nullopt;
  }
  const std::optional<std::string> type = response.MIMEType();
  // The type must equal one of the three exactly; a missing type is refused as well and shows as
  // "" in the message.
  if (!type || std::find(kAcceptableContentTypes.begin(), kAcceptableContentTypes.end(), *type) ==
                   kAcceptableContentTypes.end()) {
    *error = serializationError(
        URLErrorCannotDecodeContentData, response.url(),
        format("Request failed: unacceptable content type \"%s\".", type.value_or("").c_str()));
    return std::nullopt;
  }
  // A body that does not decode gives none, with the error set by the JSON decoder.
  return JSONSerialization::JSONObjectWithData(body, error);
}

}  // namespace

HTTPRequestManager::HTTPRequestManager(URL baseURL)
    : baseURL_(std::move(baseURL)),
      requestHeaders_(standardRequestHeaders()),
      session_(URLSession::make()) {}

std::shared_ptr<URLSessionDataTask> HTTPRequestManager::GET(std::string_view URLString,
                                                            Success success, Failure failure) {
  const std::optional<URL> url = URL::fromString(URLString, baseURL_);
  // A string that makes no URL is still answered asynchronously, so failure never runs before GET
  // returns.
  if (!url) {
    DispatchQueue::main().async(
        [failure = std::move(failure), error = makeURLError(URLErrorBadURL, std::string(URLString))] {
          if (failure) failure(error);
        });
    return nullptr;
  }

  URLRequest request(*url);
  // Copies every standard header onto the request.
  for (const auto& [name, value] : requestHeaders_.fields()) request.setValue(value, name);
  auto task = session_->dataTaskWithRequest(
      std::move(request), [success = std::move(success), failure = std::move(failure)](
                              Data body, std::shared_ptr<const HTTPURLResponse> response,
                              std::optional<Error> error) mutable {
        // On the session's queue: decoding stays off the main thread. Without an error a
        // server answered, so there is a response.
        std::optional<Value> object;
        if (!error) {
          Error refusal;
          object = responseObject(*response, body, &refusal);
          // object and error are never both set, so at most one closure runs: a refusal becomes
          // the error that failure receives.
          if (!object) error = std::move(refusal);
        }
        DispatchQueue::main().async([success = std::move(success), failure = std::move(failure),
                                     object = std::move(object), error = std::move(error)] {
          if (object && success) success(*object);
          if (error && failure) failure(*error);
        });
      });
  // The task is started before it is returned.
  task->resume();
  return task;
}

}  // namespace platform
