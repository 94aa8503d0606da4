/*
 * Adds a playback-speed box to the platform's full-screen video controls by changing runtime
 * classes looked up by name. At load time install adds helper methods where the classes lack them:
 * kl_videoPlayer on the full-screen controller, and the label, player, plus, minus and speed
 * methods on the controls. It also hooks the controls' appearance and observation callbacks, each
 * hook calling the prior behaviour. When the controls are about to appear, storedSpeed is reset to
 * the default and the player's "rate" is observed, with the pair recorded in observations(). Once
 * they have appeared, the box is built and storedSpeed applied. A rate reported later that differs
 * from storedSpeed and is above 0.5 is overridden, and disappearing ends that controller's
 * observations. The player is always reached through the parent full-screen controller's player
 * layer.
 */
#include "media/KLFullScreenSpeedControl.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <set>

#include "media/KLSpeedControls.h"
#include "platform/base/Log.h"
#include "platform/media/FullScreenPlayer.h"
#include "platform/media/Player.h"
#include "platform/media/PlayerLayer.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "ui/ZebSubviews.h"

namespace {

using platform::ClassRegistry;
using platform::log;
using platform::Implementation;
using platform::KeyValueChange;
using platform::LayoutAttribute;
using platform::LayoutConstraint;
using platform::LayoutRelation;
using platform::Player;
using platform::RuntimeClass;
using platform::RuntimeViewController;
using platform::TypeEncoding;
using PlayerSignature = std::shared_ptr<Player>();
using LabelSignature = std::shared_ptr<platform::Label>();
using ActionSignature = void();
using SpeedSignature = void(double);
using AppearanceSignature = void(bool);
using ObserveSignature = RuntimeViewController::ObserveSignature;

constexpr const char* controlsClassName = "AVFullScreenPlaybackControlsViewController";
constexpr const char* centerContainerKeyPath = "_lowerControlsCenterSubContainerView";
// Passed to kl_firstSublayerOfClass as the depth limit when kl_videoPlayer looks for a player
// layer under the full-screen view's layer.
constexpr int playerLayerSearchDepth = 10;
// Plus steps only from a rate below this: from 1.9 it gives 2.0, and at 2.0 it does nothing.
constexpr float highestRateToStepUpFrom = 2.0f;
// Minus steps only from a rate above this: 0.6 gives 0.5, and at 0.5 it stops; the 0.01 margin
// also stops a rate that reads back slightly above 0.5.
constexpr double lowestRateToStepDownFrom = 0.51;
// Only rates above this are overridden by the observer, so a pause (rate 0) is left alone.
constexpr float lowestRateToImposeOn = 0.5f;
constexpr double speedStep = 0.1;

// Tells this control's observations of "rate" apart from anyone else's.
const char rateObservationContext = 0;

// One speed for the whole process, reset each time the controls appear.
double storedSpeed = 1;

// The player each controls controller observes, so that the observation ends on that very
// player even when the parent's player changed meanwhile.
struct Observation {
  std::weak_ptr<platform::ViewController> controller;
  // Passed back only to removeObserverForKeyPath, as the object the observation was added on.
  const Player* player;
};
// Shared by every controls instance: viewWillAppear: appends an entry, and viewWillDisappear:
// erases it.
std::vector<Observation>& observations() {
  static std::vector<Observation> all;
  return all;
}

ClassRegistry& registry() { return ClassRegistry::shared(); }

// The method must also have the exact type encoding the caller will send with, so a same-named
// method of another signature is never called.
bool answers(const RuntimeClass& runtimeClass, std::string_view selector, const TypeEncoding& encoding) {
  const auto method = registry().instanceMethod(runtimeClass, selector);
  return method && method->typeEncoding() == encoding;
}

template <class Signature, class... Passed>
auto sendIfAnswered(RuntimeViewController& receiver, std::string_view selector, Passed&&... arguments) {
  using Result = std::invoke_result_t<std::function<Signature>, Passed...>;
  // Unanswered sends yield a default Result: a null pointer for the player and label signatures,
  // nothing for void ones.
  if (!answers(receiver.runtimeClass(), selector, TypeEncoding::of<Signature>())) return Result();
  return registry().send<Signature>(receiver, selector, std::forward<Passed>(arguments)...);
}

std::shared_ptr<Player> currentPlayer(RuntimeViewController& controls) {
  return sendIfAnswered<PlayerSignature>(controls, "kl_currentPlayer");
}

// The controls' centre container, or null where the platform has none.
std::shared_ptr<platform::View> anchorOf(RuntimeViewController& controls) {
  // Only the platform's typed controls class can give the container; for any other class this is
  // null, and both the box and speedLabel come to nothing.
  auto* typed = dynamic_cast<platform::FullScreenPlaybackControlsViewController*>(&controls);
  return typed ? typed->viewForKeyPath(centerContainerKeyPath) : nullptr;
}

bool parentOffersVideoPlayer(RuntimeViewController& controls) {
  // The box is only built when the parent can hand over the player that the buttons and the label
  // act on.
  const auto parent = std::dynamic_pointer_cast<RuntimeViewController>(controls.parentViewController());
  return parent && answers(parent->runtimeClass(), "kl_videoPlayer", TypeEncoding::of<PlayerSignature>());
}

// Sends `selector` to the controls while they live.
std::function<void()> sendLater(RuntimeViewController& controls, const char* selector) {
  // The weak capture makes a tap that fires after the controls are gone do nothing; `selector` is
  // always one of the string literals passed in buildSpeedBox.
  return [weakControls = controls.weak_from_this(), selector] {
    const auto shown = std::dynamic_pointer_cast<RuntimeViewController>(weakControls.lock());
    if (shown) sendIfAnswered<ActionSignature>(*shown, selector);
  };
}

// The box right of the centre container, once per container: a second appearance finds the
// label it left there.
void buildSpeedBox(RuntimeViewController& controls) {
  const auto anchor = anchorOf(controls);
  const auto superview = anchor ? anchor->superview() : nullptr;
  if (!superview || !parentOffersVideoPlayer(controls)) return;
  // The tagged label left by an earlier build makes this run once per container.
  if (superview->viewWithTag(KLFullScreenSpeedControl::speedLabelTag)) return;

  // The container runs from the anchor's trailing edge to the superview's trailing edge, with the
  // anchor's top and height; the fixed-size box is centred in it.
  auto container = platform::make<platform::View>();
  container->setTranslatesAutoresizingMaskIntoConstraints(false);
  superview->addSubview(container);
  auto speed = KLSpeedControls::make(KLFullScreenSpeedControl::speedLabelTag, sendLater(controls, "didTapPlus:"),
                                     sendLater(controls, "didTapMinus:"));
  container->addSubview(speed.box);
  const auto equal = [](auto first, LayoutAttribute attribute, auto second, LayoutAttribute secondAttribute,
                        double constant = 0) {
    return LayoutConstraint::constraintWithItem(first, attribute, LayoutRelation::Equal, second, secondAttribute, 1,
                                                constant);
  };
  const auto size = [](auto item, LayoutAttribute attribute, double constant) {
    return LayoutConstraint::constraintWithItem(item, attribute, LayoutRelation::Equal, std::nullopt,
                                                LayoutAttribute::NotAnAttribute, 1, constant);
  };
  LayoutConstraint::activateConstraints({
      equal(container, LayoutAttribute::Height, anchor, LayoutAttribute::Height),
      equal(container, LayoutAttribute::Leading, anchor, LayoutAttribute::Trailing),
      equal(container, LayoutAttribute::Top, anchor, LayoutAttribute::Top),
      equal(container, LayoutAttribute::Trailing, superview, LayoutAttribute::Trailing),
      size(speed.box, LayoutAttribute::Width, KLSpeedControls::width),
      size(speed.box, LayoutAttribute::Height, KLSpeedControls::height),
      equal(speed.box, LayoutAttribute::CenterX, container, LayoutAttribute::CenterX),
      equal(speed.box, LayoutAttribute::CenterY, container, LayoutAttribute::CenterY),
  });
}

// Puts `body` in place of `selector` on the class, `body` getting the prior behaviour: the
// class's own implementation when it had one, else the superclass's, looked up at each call.
template <class Signature, class Body>
void hook(const RuntimeClass& runtimeClass, const char* selector, Body body) {
  const auto inherited = registry().instanceMethod(runtimeClass, selector);
  // A selector that the class or a superclass already defines with another encoding is left
  // unhooked, since the body would be called with the wrong arguments.
  if (inherited && inherited->typeEncoding() != TypeEncoding::of<Signature>()) {
    log("full-screen speed: %s of %s has another type, %s; not hooked", selector, runtimeClass.name().c_str(),
        inherited->typeEncoding().text().c_str());
    return;
  }
  // Filled with what replaceMethod returns. It is read only inside the hook, which cannot run
  // before this assignment.
  auto own = std::make_shared<std::optional<Implementation>>();
  const RuntimeClass* hooked = &runtimeClass;
  const auto prior = [own, hooked, selector]() -> std::optional<Implementation> {
    if (*own) return *own;
    const RuntimeClass* superclass = hooked->superclass();
    // Without an own implementation, the superclass's method is looked up on every call rather
    // than once.
    return superclass ? registry().instanceMethod(*superclass, selector) : std::nullopt;
  };
  *own = registry().replaceMethod(
      runtimeClass, selector,
      Implementation::of<Signature, RuntimeViewController>(
          [body = std::move(body), prior](RuntimeViewController& self, auto&&... arguments) {
            // Each body decides when to run the prior implementation: before its own work for the
            // appear callbacks, after it for viewWillDisappear:.
            body(self, prior(), std::forward<decltype(arguments)>(arguments)...);
          }));
}

template <class Signature, class Body>
void addIfMissing(const RuntimeClass& runtimeClass, const char* selector, Body body) {
  // Any existing method of the name, own or inherited and of whatever type, is kept;
  // sendIfAnswered's encoding check then decides whether it is used.
  if (registry().instanceMethod(runtimeClass, selector)) return;
  (void)registry().addMethod(runtimeClass, selector, Implementation::of<Signature, RuntimeViewController>(std::move(body)));
}

void installOnFullScreenController(const RuntimeClass& fullScreen) {
  addIfMissing<PlayerSignature>(fullScreen, "kl_videoPlayer", [](RuntimeViewController& self) {
    const auto layer = kl_firstSublayerOfClass<platform::PlayerLayer>(*self.view()->layer(), playerLayerSearchDepth);
    return layer ? layer->player() : nullptr;
  });
}

void installOnControls(const RuntimeClass& controls) {
  // Finds the label in the anchor's superview by the tag buildSpeedBox gave it; null before the
  // box exists.
  addIfMissing<LabelSignature>(controls, "speedLabel", [](RuntimeViewController& self) {
    const auto anchor = anchorOf(self);
    const auto superview = anchor ? anchor->superview() : nullptr;
    return std::dynamic_pointer_cast<platform::Label>(
        superview ? superview->viewWithTag(KLFullScreenSpeedControl::speedLabelTag) : nullptr);
  });
  // The player is asked of the parent each time, so it follows whatever the full-screen controller
  // currently plays.
  addIfMissing<PlayerSignature>(controls, "kl_currentPlayer", [](RuntimeViewController& self) {
    const auto parent = std::dynamic_pointer_cast<RuntimeViewController>(self.parentViewController());
    return parent ? sendIfAnswered<PlayerSignature>(*parent, "kl_videoPlayer") : nullptr;
  });
  addIfMissing<ActionSignature>(controls, "didTapPlus:", [](RuntimeViewController& self) {
    const auto player = currentPlayer(self);
    const float rate = player ? player->rate() : 0;
    // No player, or a paused one (rate 0), makes plus do nothing; from 1.0 it sends 1.1.
    if (rate < highestRateToStepUpFrom && rate != 0) {
      sendIfAnswered<SpeedSignature>(self, "setPlaybackSpeed:", static_cast<double>(rate) + speedStep);
    }
  });
  addIfMissing<ActionSignature>(controls, "didTapMinus:", [](RuntimeViewController& self) {
    const auto player = currentPlayer(self);
    const double rate = player ? player->rate() : 0;
    // From 1.0 minus sends 0.9; a paused player, at 0, never passes the test.
    if (rate > lowestRateToStepDownFrom) sendIfAnswered<SpeedSignature>(self, "setPlaybackSpeed:", rate - speedStep);
  });
  addIfMissing<SpeedSignature>(controls, "setPlaybackSpeed:", [](RuntimeViewController& self, double speed) {
    // storedSpeed is set before setRate, so the rate change this causes equals storedSpeed and the
    // observer does not impose it again.
    storedSpeed = speed;
    if (const auto player = currentPlayer(self)) player->setRate(static_cast<float>(speed));
    if (const auto label = sendIfAnswered<LabelSignature>(self, "speedLabel")) {
      label->setText(KLSpeedControls::speedText(speed));
    }
  });

  using Prior = std::optional<Implementation>;
  hook<AppearanceSignature>(controls, "viewWillAppear:", [](RuntimeViewController& self, const Prior& prior,
                                                            bool animated) {
    if (prior) prior->invoke<AppearanceSignature>(self, animated);
    // Each appearance starts from the settings' default speed, whatever was chosen in an earlier
    // full-screen session.
    storedSpeed = KLSpeedControls::defaultPlaybackSpeed();
    const auto player = currentPlayer(self);
    if (!player) return;
    // Observation is started only if a player exists at this moment; each observation is recorded
    // so it can be removed on that same player later.
    self.addObserverForKeyPath(player, "rate", &rateObservationContext);
    observations().push_back({self.weak_from_this(), player.get()});
  });
  hook<AppearanceSignature>(controls, "viewDidAppear:", [](RuntimeViewController& self, const Prior& prior,
                                                           bool animated) {
    if (prior) prior->invoke<AppearanceSignature>(self, animated);
    buildSpeedBox(self);
    // Applying storedSpeed both sets the player's rate and fills the label the line above just
    // built.
    sendIfAnswered<SpeedSignature>(self, "setPlaybackSpeed:", storedSpeed);
  });
  hook<AppearanceSignature>(controls, "viewWillDisappear:", [](RuntimeViewController& self, const Prior& prior,
                                                               bool animated) {
    auto& all = observations();
    // Erases this controller's entries and every entry whose controller has gone. The observer is
    // removed only for a live controller; entries of dead ones are just dropped.
    for (auto at = all.begin(); at != all.end();) {
      const auto controller = at->controller.lock();
      if (controller && controller.get() != &self) {
        ++at;
        continue;
      }
      if (controller) (void)self.removeObserverForKeyPath(at->player, "rate", &rateObservationContext);
      at = all.erase(at);
    }
    if (prior) prior->invoke<AppearanceSignature>(self, animated);
  });
  hook<ObserveSignature>(controls, RuntimeViewController::observeSelector,
                         [](RuntimeViewController& self, const Prior& prior, const std::string& keyPath,
                            const std::shared_ptr<Player>& object, const KeyValueChange& change, const void* context) {
                           // Observations made with any other context belong to someone else and
                           // go to the prior implementation untouched.
                           if (context != &rateObservationContext) {
                             if (prior) prior->invoke<ObserveSignature>(self, keyPath, object, change, context);
                             return;
                           }
                           if (keyPath != "rate") return;
                           const auto rate = change.newValue ? change.newValue->asReal() : std::nullopt;
                           if (!rate) return;
                           const auto newRate = static_cast<float>(*rate);
                           // With storedSpeed 1.5, playback starting at 1.0 is set back to 1.5,
                           // while a pause to 0 or a report of 1.5 itself is ignored.
                           if (newRate > lowestRateToImposeOn && newRate != static_cast<float>(storedSpeed)) {
                             sendIfAnswered<SpeedSignature>(self, "setPlaybackSpeed:", storedSpeed);
                           }
                         });
}

// At load time, before main. The platform's classes register on their first use, which may
// come after this runs: using them here is what registers them.
[[maybe_unused]] const bool installedAtLoad = [] {
  (void)platform::FullScreenViewController::registeredRuntimeClass();
  (void)platform::FullScreenPlaybackControlsViewController::registeredRuntimeClass();
  // The result is kept only in installedAtLoad; finding neither class leaves everything as it was.
  return KLFullScreenSpeedControl::install(KLFullScreenSpeedControl::fullScreenClassName(), controlsClassName);
}();

}  // namespace

std::string KLFullScreenSpeedControl::fullScreenClassName() {
  char name[64];
  // The joined name fits in the 64-byte buffer; snprintf would cut a longer one short.
  std::snprintf(name, sizeof name, "%s%s%s%s", "AV", "Full", "Screen", "ViewController");
  return name;
}

bool KLFullScreenSpeedControl::install(const std::string& fullScreenClass, const std::string& controlsClass) {
  // Remembers names across calls, so calling again never hooks a class a second time, which would
  // wrap the hooks in themselves.
  static std::set<std::string> installed;
  bool found = false;
  if (const auto* fullScreen = registry().classNamed(fullScreenClass)) {
    // found is true for any existing class, even one already installed earlier.
    found = true;
    if (installed.insert(fullScreenClass).second) installOnFullScreenController(*fullScreen);
  }
  if (const auto* controls = registry().classNamed(controlsClass)) {
    found = true;
    if (installed.insert(controlsClass).second) installOnControls(*controls);
  }
  return found;
}
