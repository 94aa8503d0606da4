#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "platform/base/HTTPHeaderFields.h"
#include "platform/base/URL.h"

namespace platform {

// A server's answer to an HTTP request, as far as its header: the URL that answered (the
// last one after redirects), the status and the header fields. Immutable, so it may be
// shared across threads.
class HTTPURLResponse {
 public:
  HTTPURLResponse(URL url, int statusCode, HTTPHeaderFields headerFields)
      : url_(std::move(url)), statusCode_(statusCode), headerFields_(std::move(headerFields)) {}

  [[nodiscard]] const URL& url() const { return url_; }
  [[nodiscard]] int statusCode() const { return statusCode_; }
  [[nodiscard]] const HTTPHeaderFields& allHeaderFields() const { return headerFields_; }

  // The Content-Type without its parameters, in lower case ("text/html"); none without one.
  [[nodiscard]] std::optional<std::string> MIMEType() const;
  // The Content-Length, or -1 when the server gave none that can be read. A length repeated
  // with the same value counts once.
  [[nodiscard]] std::int64_t expectedContentLength() const;
  // Whether the server gave Content-Length more than once with different values: where the
  // body ends is then a guess, and the answer cannot be trusted.
  [[nodiscard]] bool hasConflictingContentLengths() const;
  // A file name for the body: the Content-Disposition's "filename*" (UTF-8 or ISO-8859-1)
  // or "filename", else the URL's last path component, else "download". Names that are not
  // one safe path component ("", ".", "..", a NUL, more than 255 bytes) are passed over, and
  // of a name with folders only the last part is kept ("a/b.zip" gives "b.zip").
  [[nodiscard]] std::string suggestedFilename() const;

 private:
  URL url_;
  int statusCode_;
  HTTPHeaderFields headerFields_;
};

}  // namespace platform
