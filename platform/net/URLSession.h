#pragma once

#include <memory>

#include "platform/base/URLRequest.h"
#include "platform/net/URLSessionDataTask.h"

namespace platform {

class DispatchQueue;

// Makes URL tasks and delivers their ends on its delegate queue. Only http and https URLs
// are loaded, redirects included (at most 16), with TLS peers verified; a request carries
// the header fields it sets and none of the transfer library's own beyond Host and what
// its body needs (Content-Length). Safe from any thread; made only as a shared_ptr.
class URLSession : public std::enable_shared_from_this<URLSession> {
 public:
  // Completions run on `delegateQueue`; without one, on a serial queue of the session's own.
  [[nodiscard]] static std::shared_ptr<URLSession> make(
      std::shared_ptr<DispatchQueue> delegateQueue = nullptr);

  // A suspended task for the request; resume() starts it.
  [[nodiscard]] std::shared_ptr<URLSessionDataTask> dataTaskWithRequest(
      URLRequest request, URLSessionDataTask::Completion completionHandler);

  [[nodiscard]] DispatchQueue& delegateQueue() const { return *delegateQueue_; }

  URLSession(const URLSession&) = delete;
  URLSession& operator=(const URLSession&) = delete;

 private:
  explicit URLSession(std::shared_ptr<DispatchQueue> delegateQueue);

  const std::shared_ptr<DispatchQueue> delegateQueue_;
};

}  // namespace platform
