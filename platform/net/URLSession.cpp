#include "platform/net/URLSession.h"

#include "platform/runtime/DispatchQueue.h"

namespace platform {

std::shared_ptr<URLSession> URLSession::make(std::shared_ptr<DispatchQueue> delegateQueue) {
  if (!delegateQueue) delegateQueue = DispatchQueue::makeSerial("URLSession delegate queue");
  return std::shared_ptr<URLSession>(new URLSession(std::move(delegateQueue)));
}

URLSession::URLSession(std::shared_ptr<DispatchQueue> delegateQueue)
    : delegateQueue_(std::move(delegateQueue)) {}

std::shared_ptr<URLSessionDataTask> URLSession::dataTaskWithRequest(
    URLRequest request, URLSessionDataTask::Completion completionHandler) {
  return std::shared_ptr<URLSessionDataTask>(
      new URLSessionDataTask(shared_from_this(), std::move(request), std::move(completionHandler)));
}

}  // namespace platform
