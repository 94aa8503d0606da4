/*
 * Builds listeners that hand the first use or ignore answer, once, to a callback run on the main
 * queue. It also registers "use" and "ignore" with the class registry so they can be sent by name.
 */
#include "platform/web/WebPolicyDecisionListener.h"

#include "platform/runtime/DispatchQueue.h"

namespace platform {

std::shared_ptr<WebPolicyDecisionListener> WebPolicyDecisionListener::make(std::function<void(Decision)> deliver) {
  return std::shared_ptr<WebPolicyDecisionListener>(new WebPolicyDecisionListener(std::move(deliver)));
}

// A listener dropped without an answer still resolves, as ignore. After an earlier answer this
// call does nothing.
WebPolicyDecisionListener::~WebPolicyDecisionListener() { answer(Decision::Ignore); }

const RuntimeClass& WebPolicyDecisionListener::classObject() {
  static const RuntimeClass& registered = ClassRegistry::shared().registerClass(
      "WebPolicyDecisionListener", nullptr,
      {{"use", Implementation::of<void(), WebPolicyDecisionListener>([](WebPolicyDecisionListener& l) { l.use(); })},
       {"ignore",
        Implementation::of<void(), WebPolicyDecisionListener>([](WebPolicyDecisionListener& l) { l.ignore(); })}});
  return registered;
}

void WebPolicyDecisionListener::answer(Decision decision) {
  // The exchange decides the winner, so only one thread ever touches deliver_.
  if (answered_.exchange(true)) return;
  // Moving into the task leaves deliver_ empty. Only the winning thread reaches this line.
  DispatchQueue::main().async([deliver = std::move(deliver_), decision] { deliver(decision); });
}

}  // namespace platform
