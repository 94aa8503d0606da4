/*
 * Collects a data task's response body in memory as the transfer engine hands over chunks,
 * enforcing an optional byte limit. At completion it hands the body, response and error once to
 * the completion handler on the delegate queue.
 */
#include "platform/net/URLSessionDataTask.h"

#include <string>
#include <utility>

#include "platform/net/URLError.h"
#include "platform/runtime/DispatchQueue.h"

namespace platform {

URLSessionDataTask::URLSessionDataTask(std::shared_ptr<URLSession> session, URLRequest request,
                                       Completion completion)
    : URLSessionTask(std::move(session), std::move(request)), completion_(std::move(completion)) {}

URLSessionTask::TransferDirective URLSessionDataTask::didReceiveData(TransferEngineKey,
                                                                    const std::uint8_t* bytes,
                                                                    std::size_t length) {
  // The test is written as length > limit - size so no sum can overflow. body_ only grows when a
  // chunk fits, so the subtraction stays non-negative. Example: with a limit of 100 and 90 bytes
  // held, a 20-byte chunk gives 20 > 10, so the task fails and the transfer stops.
  if (maximumBodyLength_ && length > *maximumBodyLength_ - body_.size()) {
    failTransfer(makeURLError(URLErrorDataLengthExceedsMaximum, failingURL(),
                              "the body passed " + std::to_string(*maximumBodyLength_) + " bytes"));
    return TransferDirective::Stop;
  }
  body_.insert(body_.end(), bytes, bytes + length);
  return TransferDirective::Continue;
}

void URLSessionDataTask::deliverCompletion(std::shared_ptr<const HTTPURLResponse> response,
                                           std::optional<Error> error) {
  // The body is always taken out, leaving body_ empty. On error the partial body is dropped and
  // the handler receives empty data.
  Data body = std::exchange(body_, {});
  if (error) body.clear();
  // The closure moves into the queued block, so it goes as soon as it has run.
  Completion completion = std::exchange(completion_, nullptr);
  // A task without a handler, or a second call after the handler was taken, delivers nothing.
  if (!completion) return;
  delegateQueue().async([completion = std::move(completion), body = std::move(body),
                         response = std::move(response), error = std::move(error)]() mutable {
    completion(std::move(body), std::move(response), std::move(error));
  });
}

}  // namespace platform
