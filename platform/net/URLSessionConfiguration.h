#pragma once

#include <optional>
#include <string>
#include <utility>

#include "platform/base/Date.h"
#include "platform/base/URLRequest.h"

namespace platform {

// How a URL session behaves; copied into the session when it is made. A plain value.
class URLSessionConfiguration {
 public:
  [[nodiscard]] static URLSessionConfiguration defaultSessionConfiguration() { return {}; }
  // A background session's configuration. Background sessions run in this process, and only
  // one may exist at a time for an identifier; nothing of an earlier process is taken up.
  [[nodiscard]] static URLSessionConfiguration backgroundSessionConfigurationWithIdentifier(
      std::string identifier) {
    URLSessionConfiguration configuration;
    configuration.identifier_ = std::move(identifier);
    return configuration;
  }

  // None for a default configuration.
  [[nodiscard]] const std::optional<std::string>& identifier() const { return identifier_; }

  // Transfers of one session to one host beyond this many wait for one to end.
  [[nodiscard]] int HTTPMaximumConnectionsPerHost() const { return maximumConnectionsPerHost_; }
  void setHTTPMaximumConnectionsPerHost(int count) { maximumConnectionsPerHost_ = count; }

  // Seconds a transfer of a task made from a URL or from resume data may go without
  // receiving anything before it fails with URLErrorTimedOut.
  [[nodiscard]] TimeInterval timeoutIntervalForRequest() const { return timeoutIntervalForRequest_; }
  void setTimeoutIntervalForRequest(TimeInterval seconds) { timeoutIntervalForRequest_ = seconds; }

 private:
  URLSessionConfiguration() = default;

  std::optional<std::string> identifier_;
  int maximumConnectionsPerHost_ = 6;
  TimeInterval timeoutIntervalForRequest_ = URLRequest::defaultTimeoutInterval;
};

}  // namespace platform
