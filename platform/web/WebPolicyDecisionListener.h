#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "platform/runtime/ClassRegistry.h"

namespace platform {

// What a web view is told to do with a response: show it (use) or drop it (ignore). The
// first answer wins and later ones do nothing; a listener released unanswered ignores. May
// be answered from any thread, also by sending "use" or "ignore" through the class
// registry; the engine hears the answer on the main thread.
class WebPolicyDecisionListener final : public RuntimeObject {
 public:
  enum class Decision { Use, Ignore };

  // `deliver` runs once, on the main queue, with the first answer.
  [[nodiscard]] static std::shared_ptr<WebPolicyDecisionListener> make(std::function<void(Decision)> deliver);
  ~WebPolicyDecisionListener() override;
  WebPolicyDecisionListener(const WebPolicyDecisionListener&) = delete;
  WebPolicyDecisionListener& operator=(const WebPolicyDecisionListener&) = delete;

  void use() { answer(Decision::Use); }
  void ignore() { answer(Decision::Ignore); }

  [[nodiscard]] static const RuntimeClass& classObject();
  [[nodiscard]] const RuntimeClass& runtimeClass() const override { return classObject(); }

 private:
  explicit WebPolicyDecisionListener(std::function<void(Decision)> deliver) : deliver_(std::move(deliver)) {}
  void answer(Decision decision);

  std::atomic<bool> answered_{false};
  // Moved out by the one answer that wins, so it is released on the main queue.
  std::function<void(Decision)> deliver_;
};

}  // namespace platform
