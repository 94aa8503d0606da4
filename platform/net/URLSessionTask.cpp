#include "platform/net/URLSessionTask.h"

#include "platform/net/TransferEngine.h"
#include "platform/net/URLError.h"
#include "platform/net/URLSession.h"

namespace platform {

URLSessionTask::URLSessionTask(std::shared_ptr<URLSession> session, URLRequest request)
    : session_(std::move(session)), originalRequest_(std::move(request)) {}

DispatchQueue& URLSessionTask::delegateQueue() const { return session_->delegateQueue(); }

URLSessionTask::State URLSessionTask::state() const {
  const std::lock_guard lock(stateMutex_);
  return state_;
}

void URLSessionTask::resume() {
  {
    const std::lock_guard lock(stateMutex_);
    if (state_ != State::Suspended) return;
    state_ = State::Running;
  }
  TransferEngine::shared().start(shared_from_this());
}

void URLSessionTask::cancel() {
  State previous;
  {
    const std::lock_guard lock(stateMutex_);
    previous = state_;
    if (previous != State::Suspended && previous != State::Running) return;
    state_ = State::Canceling;
  }
  // A task that never started has no transfer to stop.
  if (previous == State::Suspended) {
    complete(nullptr, std::nullopt);
    return;
  }
  TransferEngine::shared().cancel(shared_from_this());
}

void URLSessionTask::didComplete(TransferEngineKey, std::shared_ptr<const HTTPURLResponse> response,
                                 std::optional<Error> error) {
  complete(std::move(response), std::move(error));
}

void URLSessionTask::complete(std::shared_ptr<const HTTPURLResponse> response,
                              std::optional<Error> error) {
  {
    const std::lock_guard lock(stateMutex_);
    if (state_ == State::Completed) return;
    if (state_ == State::Canceling) {
      error = makeURLError(URLErrorCancelled, originalRequest_.url().absoluteString());
    }
    state_ = State::Completed;
  }
  deliverCompletion(std::move(response), std::move(error));
}

}  // namespace platform
