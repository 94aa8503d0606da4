#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/base/Date.h"
#include "platform/base/HTTPHeaderFields.h"
#include "platform/base/URL.h"
#include "platform/base/Value.h"

namespace platform {

// What to ask a server: the URL, the method ("GET" unless set), header fields, a body and
// how many seconds of real time the transfer may go without receiving anything before it
// fails (not a bound on the whole transfer). A plain value.
class URLRequest {
 public:
  static constexpr TimeInterval defaultTimeoutInterval = 60;

  explicit URLRequest(URL url) : url_(std::move(url)) {}

  [[nodiscard]] const URL& url() const { return url_; }
  void setURL(URL url) { url_ = std::move(url); }

  [[nodiscard]] const std::string& HTTPMethod() const { return method_; }
  void setHTTPMethod(std::string method) { method_ = std::move(method); }

  // Field names compare without regard to case.
  [[nodiscard]] std::optional<std::string> valueForHTTPHeaderField(std::string_view field) const {
    return headers_.value(field);
  }
  // No value removes the field.
  void setValue(std::optional<std::string> value, std::string_view field) {
    headers_.set(field, std::move(value));
  }
  [[nodiscard]] const HTTPHeaderFields& allHTTPHeaderFields() const { return headers_; }

  [[nodiscard]] const Data& HTTPBody() const { return body_; }
  void setHTTPBody(Data body) { body_ = std::move(body); }

  [[nodiscard]] TimeInterval timeoutInterval() const { return timeoutInterval_; }
  // Zero or less stands for the default.
  void setTimeoutInterval(TimeInterval seconds) { timeoutInterval_ = seconds; }

 private:
  URL url_;
  std::string method_ = "GET";
  HTTPHeaderFields headers_;
  Data body_;
  TimeInterval timeoutInterval_ = defaultTimeoutInterval;
};

}  // namespace platform
