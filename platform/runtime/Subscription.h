#pragma once

#include <functional>
#include <utility>

namespace platform {

// Ownership of one registration (a notification observer, a property observer): the
// registration ends when the subscription is cancelled, reset or destroyed. Move-only.
// Once cancel() returns the observer is not running and will not be called, so its owner
// may go: a call under way on another thread is waited for (never hold, while cancelling,
// anything that call waits for). Cancelling is safe after the thing observed is gone.
class [[nodiscard]] Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
  Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      cancel();
      cancel_ = std::exchange(other.cancel_, nullptr);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { cancel(); }

  void cancel() {
    if (auto cancel = std::exchange(cancel_, nullptr)) cancel();
  }
  [[nodiscard]] bool isActive() const { return cancel_ != nullptr; }

 private:
  std::function<void()> cancel_;
};

}  // namespace platform
