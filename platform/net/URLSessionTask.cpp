/*
 * Keeps a task's state, latest response and error under one mutex and funnels every way a task
 * ends, a cancel before start, a cancel during transfer and the engine's didComplete, through
 * complete(), which lets only the first end through. The engine calls requestForTransfer,
 * didReceiveResponse, didReceiveData and didComplete in turn; failTransfer records the task's own
 * reason to stop, which complete() prefers over the transfer's error.
 */
#include "platform/net/URLSessionTask.h"

#include <atomic>

#include "platform/net/TransferEngine.h"
#include "platform/net/URLError.h"
#include "platform/net/URLSession.h"

namespace platform {
namespace {

// Counts up from 1 across all sessions; the atomic increment gives each caller a distinct value
// from any thread.
std::uint64_t nextTaskIdentifier() {
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}

}  // namespace

URLSessionTask::URLSessionTask(std::shared_ptr<URLSession> session, std::optional<URLRequest> request)
    : session_(std::move(session)), originalRequest_(std::move(request)), taskIdentifier_(nextTaskIdentifier()) {}

DispatchQueue& URLSessionTask::delegateQueue() const { return session_->delegateQueue(); }

std::string URLSessionTask::failingURL() const {
  return originalRequest_ ? originalRequest_->url().absoluteString() : std::string();
}

URLSessionTask::State URLSessionTask::state() const {
  const std::lock_guard lock(stateMutex_);
  return state_;
}

std::shared_ptr<const HTTPURLResponse> URLSessionTask::response() const {
  const std::lock_guard lock(stateMutex_);
  return response_;
}

std::optional<Error> URLSessionTask::error() const {
  const std::lock_guard lock(stateMutex_);
  return error_;
}

void URLSessionTask::resume() {
  {
    const std::lock_guard lock(stateMutex_);
    // The check and the change to Running share one lock, so of racing resume() calls only one
    // starts the transfer.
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
    // Canceling or Completed: the task is already ending, so this does nothing.
    if (previous != State::Suspended && previous != State::Running) return;
    state_ = State::Canceling;
  }
  // A task that never started has no transfer to stop.
  if (previous == State::Suspended) {
    // Completes on the caller's thread; complete() turns the Canceling state into
    // URLErrorCancelled.
    complete(nullptr, std::nullopt);
    return;
  }
  TransferEngine::shared().cancel(shared_from_this());
}

std::optional<URLRequest> URLSessionTask::requestForTransfer(TransferEngineKey) {
  // Without a URL the task records URLErrorBadURL and returns none, so nothing is sent.
  if (!originalRequest_) failTransfer(makeURLError(URLErrorBadURL, "", "the task has no URL"));
  return originalRequest_;
}

URLSessionTask::TransferDirective URLSessionTask::didReceiveResponse(
    TransferEngineKey, std::shared_ptr<const HTTPURLResponse> response) {
  {
    const std::lock_guard lock(stateMutex_);
    // Recorded before the Content-Length check, so response() shows even an answer the task
    // rejects.
    response_ = response;
  }
  if (response->hasConflictingContentLengths()) {
    failTransfer(makeURLError(URLErrorBadServerResponse, failingURL(),
                              "Content-Length given with different values: " +
                                  response->allHeaderFields().value("Content-Length").value_or("")));
    return TransferDirective::Stop;
  }
  return responseArrived(*response);
}

void URLSessionTask::didComplete(TransferEngineKey, std::shared_ptr<const HTTPURLResponse> response,
                                 std::optional<Error> error) {
  complete(std::move(response), std::move(error));
}

void URLSessionTask::failTransfer(Error error) {
  const std::lock_guard lock(stateMutex_);
  if (!failure_) failure_ = std::move(error);
}

void URLSessionTask::complete(std::shared_ptr<const HTTPURLResponse> response,
                              std::optional<Error> error) {
  {
    const std::lock_guard lock(stateMutex_);
    // A second end, e.g. a cancel racing didComplete, stops here so deliverCompletion runs once.
    if (state_ == State::Completed) return;
    // A cancel stands over the task's own failure, which stands over the transfer's.
    if (failure_) error = failure_;
    if (state_ == State::Canceling) error = makeURLError(URLErrorCancelled, failingURL());
    state_ = State::Completed;
    // A null response keeps the one didReceiveResponse recorded, so a cancel after the answer
    // still reports it.
    if (response) response_ = response;
    response = response_;
    error_ = error;
  }
  // Called after the lock is released, so delivery may call state() or response() without
  // deadlocking on stateMutex_.
  deliverCompletion(std::move(response), std::move(error));
}

}  // namespace platform
