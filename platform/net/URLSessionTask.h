#pragma once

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
// resume() starts it, cancel() ends it with URLErrorCancelled. Whatever way it ends, its
// completion runs once, on the session's delegate queue, and is released right after.
// Its methods may be called from any thread. While it runs, the transfer engine holds it,
// and it holds its session.
class URLSessionTask : public std::enable_shared_from_this<URLSessionTask> {
 public:
  // The numbers are the platform's.
  enum class State { Running = 0, Suspended = 1, Canceling = 2, Completed = 3 };

  URLSessionTask(const URLSessionTask&) = delete;
  URLSessionTask& operator=(const URLSessionTask&) = delete;
  virtual ~URLSessionTask() = default;

  // Starts a suspended task; does nothing to a task that has started or ended.
  void resume();
  // Ends a task that has not ended: its completion gets URLErrorCancelled, even when the
  // transfer was finishing at that moment. Does nothing to an ended task.
  void cancel();
  [[nodiscard]] State state() const;
  [[nodiscard]] const URLRequest& originalRequest() const { return originalRequest_; }

  // Called by the transfer engine on its thread, in this order: the body as it arrives, then
  // the end (with the final response, if any arrived). Ending an ended task does nothing.
  virtual void didReceiveData(TransferEngineKey, const std::uint8_t* bytes, std::size_t length) = 0;
  void didComplete(TransferEngineKey, std::shared_ptr<const HTTPURLResponse> response,
                   std::optional<Error> error);

 protected:
  URLSessionTask(std::shared_ptr<URLSession> session, URLRequest request);

  [[nodiscard]] DispatchQueue& delegateQueue() const;
  // Hands the end of the transfer to the caller; runs exactly once, on the thread that ended
  // the task, with no lock held. `error` is URLErrorCancelled when cancel() came first.
  virtual void deliverCompletion(std::shared_ptr<const HTTPURLResponse> response,
                                 std::optional<Error> error) = 0;

 private:
  void complete(std::shared_ptr<const HTTPURLResponse> response, std::optional<Error> error);

  const std::shared_ptr<URLSession> session_;
  const URLRequest originalRequest_;
  mutable std::mutex stateMutex_;
  State state_ = State::Suspended;  // guarded by stateMutex_
};

}  // namespace platform
