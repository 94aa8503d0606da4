/*
 * Builds the Error values of URLErrorDomain. Each one carries its code's fixed English description
 * and the failing URL, plus the transfer library's message when there is one. File-write errors
 * also carry the errno and a message naming the step that failed.
 */
#include "platform/net/URLError.h"

#include <cstring>

namespace platform {
namespace {

// Maps each known code to its text. The enum has a fixed std::int64_t underlying type, so any
// integer can be cast to it; a value with no case here falls out of the switch and gets the
// unknown-error text.
const char* descriptionOf(URLErrorCode code) {
  switch (code) {
    case URLErrorUnknown:
      return "An unknown error occurred.";
    case URLErrorCancelled:
      return "The request was cancelled.";
    case URLErrorBadURL:
      return "The request cannot be sent as it stands.";
    case URLErrorTimedOut:
      return "The request timed out.";
    case URLErrorUnsupportedURL:
      return "The URL's scheme is not supported.";
    case URLErrorCannotFindHost:
      return "A server with the specified host name could not be found.";
    case URLErrorCannotConnectToHost:
      return "Could not connect to the server.";
    case URLErrorNetworkConnectionLost:
      return "The network connection was lost.";
    case URLErrorHTTPTooManyRedirects:
      return "There were too many redirects.";
    case URLErrorBadServerResponse:
      return "The server sent a bad response.";
    case URLErrorCannotDecodeContentData:
      return "The server's data cannot be decoded.";
    case URLErrorDataLengthExceedsMaximum:
      return "The server's data is longer than the request allows.";
    case URLErrorSecureConnectionFailed:
      return "A secure connection to the server could not be made.";
    case URLErrorServerCertificateUntrusted:
      return "The server's certificate is not trusted.";
    case URLErrorCannotWriteToFile:
      return "The downloaded data could not be written to a file.";
  }
  return "An unknown error occurred.";
}

}  // namespace

Error makeURLError(URLErrorCode code, const std::string& failingURL,
                   const std::string& transportMessage) {
  // The description and failing-URL keys are always set, even when the URL string is empty.
  Error error{URLErrorDomain, code, {}};
  error.userInfo[Error::localizedDescriptionKey] = descriptionOf(code);
  error.userInfo[URLErrorFailingURLStringKey] = failingURL;
  // An empty message adds no key, so the key is present only when the library reported something.
  if (!transportMessage.empty()) error.userInfo[URLErrorTransportMessageKey] = transportMessage;
  return error;
}

Error makeFileWriteError(const std::string& failingURL, const std::string& step, int errorNumber) {
  Error error = makeURLError(URLErrorCannotWriteToFile, failingURL,
                             "could not " + step + ": " + std::strerror(errorNumber));
  // The errno is stored as an integer alongside the text, so callers can test it without parsing
  // the message.
  error.userInfo[URLErrorPOSIXCodeKey] = errorNumber;
  return error;
}

}  // namespace platform
