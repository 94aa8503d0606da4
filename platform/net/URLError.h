#pragma once

#include <cstdint>
#include <string>

#include "platform/base/Error.h"

namespace platform {

// The domain of the URL loading system's errors.
inline constexpr const char* URLErrorDomain = "URLErrorDomain";

// The codes of URLErrorDomain.
enum URLErrorCode : std::int64_t {
  URLErrorUnknown = -1,
  URLErrorCancelled = -999,
  URLErrorBadURL = -1000,
  URLErrorTimedOut = -1001,
  URLErrorUnsupportedURL = -1002,
  URLErrorCannotFindHost = -1003,
  URLErrorCannotConnectToHost = -1004,
  URLErrorNetworkConnectionLost = -1005,
  URLErrorHTTPTooManyRedirects = -1007,
  URLErrorBadServerResponse = -1011,
  URLErrorCannotDecodeContentData = -1016,
  URLErrorDataLengthExceedsMaximum = -1103,
  URLErrorSecureConnectionFailed = -1200,
  URLErrorServerCertificateUntrusted = -1202,
  URLErrorCannotWriteToFile = -3003,
};

// userInfo keys of these errors: the URL that failed, and what the transfer library itself
// said went wrong (present only when it said something).
inline constexpr const char* URLErrorFailingURLStringKey = "ErrorFailingURLStringKey";
inline constexpr const char* URLErrorTransportMessageKey = "TransportMessage";
// userInfo key of a file error: the errno of the step that failed, as an integer.
inline constexpr const char* URLErrorPOSIXCodeKey = "POSIXErrorCode";

// An error of URLErrorDomain with the code's description and the keys above.
[[nodiscard]] Error makeURLError(URLErrorCode code, const std::string& failingURL,
                                 const std::string& transportMessage = {});
// URLErrorCannotWriteToFile for a failed file step: its errno and a message naming the step.
[[nodiscard]] Error makeFileWriteError(const std::string& failingURL, const std::string& step,
                                       int errorNumber);

}  // namespace platform
