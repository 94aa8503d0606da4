#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/base/Error.h"
#include "platform/base/URLRequest.h"
#include "platform/net/HTTPURLResponse.h"

namespace platform {

class DispatchQueue;
class URLSession;

// Lets only the transfer engine feed a task.
class TransferEngineKey {
  friend class TransferEngine;
  TransferEngineKey() = default;
};

// One transfer of a URL session. Made suspended by its session (always as a shared_ptr);
// resume() starts it, cancel() ends it with URLErrorCancelled. An answer that gives
// Content-Length more than once with different values ends it with
// URLErrorBadServerResponse. Whatever way it ends, it is
// completed once, and its end is handed on once, on the session's delegate queue. Its
// methods may be called from any thread. While it runs, the transfer engine holds it, and
// it holds its session.
class URLSessionTask : public std::enable_shared_from_this<URLSessionTask> {
 public:
  // The numbers are the platform's.
  enum class State { Running = 0, Suspended = 1, Canceling = 2, Completed = 3 };
  // What the transfer engine does after a task has seen the response or some of the body.
  enum class TransferDirective {
    Continue,
    // Drop this response and send the request the task gives next.
    Restart,
    // End the transfer; the task has recorded why with failTransfer().
    Stop,
  };

  URLSessionTask(const URLSessionTask&) = delete;
  URLSessionTask& operator=(const URLSessionTask&) = delete;
  virtual ~URLSessionTask() = default;

  // Starts a suspended task; does nothing to a task that has started or ended.
  void resume();
  // Ends a task that has not ended: it ends with URLErrorCancelled, even when the transfer
  // was finishing at that moment. Does nothing to an ended task.
  void cancel();
  [[nodiscard]] State state() const;
  // Unique among all the tasks of the process, whichever session made them.
  [[nodiscard]] std::uint64_t taskIdentifier() const { return taskIdentifier_; }
  // None for a task made without a URL.
  [[nodiscard]] const std::optional<URLRequest>& originalRequest() const { return originalRequest_; }
  // The latest response, once the server's answer has arrived.
  [[nodiscard]] std::shared_ptr<const HTTPURLResponse> response() const;
  // Why the task ended; none while it has not ended and when it succeeded.
  [[nodiscard]] std::optional<Error> error() const;
  [[nodiscard]] URLSession& session() const { return *session_; }
  // How many bytes the transfer library reads at a time: several times its default, which is
  // much faster on fast links, and more for tasks that expect large bodies.
  [[nodiscard]] virtual std::size_t receiveBufferSize() const { return 256 * 1024; }

  // Called by the transfer engine on its thread, in this order: the request to send (none
  // when the task cannot be sent, after failTransfer()), the final response before any of its
  // body, the body as it arrives, then the end (with the final response, if any arrived).
  // After a Restart the engine asks for the request again. Ending an ended task does nothing.
  [[nodiscard]] virtual std::optional<URLRequest> requestForTransfer(TransferEngineKey);
  [[nodiscard]] TransferDirective didReceiveResponse(TransferEngineKey,
                                                     std::shared_ptr<const HTTPURLResponse> response);
  [[nodiscard]] virtual TransferDirective didReceiveData(TransferEngineKey, const std::uint8_t* bytes,
                                                         std::size_t length) = 0;
  void didComplete(TransferEngineKey, std::shared_ptr<const HTTPURLResponse> response,
                   std::optional<Error> error);
  // Called by the engine on every turn of its thread while the transfer runs: a task that
  // holds progress back hands on what is due by `now`, and tells when its next report falls
  // due, if it still holds one back.
  [[nodiscard]] virtual std::optional<std::chrono::steady_clock::time_point> reportProgressIfDue(
      TransferEngineKey, std::chrono::steady_clock::time_point /*now*/) {
    return std::nullopt;
  }

 protected:
  URLSessionTask(std::shared_ptr<URLSession> session, std::optional<URLRequest> request);

  [[nodiscard]] DispatchQueue& delegateQueue() const;
  // The original request's URL as text, or "" without one; what errors name.
  [[nodiscard]] std::string failingURL() const;
  // Records why the task cannot go on; the task then ends with this error unless it was
  // cancelled. The first failure recorded stands.
  void failTransfer(Error error);
  // What a subclass does with the final response; the response is already recorded.
  [[nodiscard]] virtual TransferDirective responseArrived(const HTTPURLResponse& /*response*/) {
    return TransferDirective::Continue;
  }
  // Hands the end of the transfer to the caller; runs exactly once, on the thread that ended
  // the task, with no lock held, after state() became Completed and error() was set.
  virtual void deliverCompletion(std::shared_ptr<const HTTPURLResponse> response,
                                 std::optional<Error> error) = 0;

 private:
  void complete(std::shared_ptr<const HTTPURLResponse> response, std::optional<Error> error);

  const std::shared_ptr<URLSession> session_;
  const std::optional<URLRequest> originalRequest_;
  const std::uint64_t taskIdentifier_;
  mutable std::mutex stateMutex_;
  // All guarded by stateMutex_.
  State state_ = State::Suspended;
  std::shared_ptr<const HTTPURLResponse> response_;
  std::optional<Error> error_;
  std::optional<Error> failure_;
};

}  // namespace platform
