/*
 * Builds the full-screen video controllers on a class registry that dispatches lifecycle calls and
 * key-value observation by selector. RuntimeViewController registers a root class whose methods
 * run the ViewController base behaviour, and its own overrides send each call through the
 * registry. A subclass's registered methods therefore run instead, and they may call the
 * superclass implementation, which is looked up at the time of the call.
 * FullScreenPlaybackControlsViewController uses this to follow its player's "rate" under a private
 * context and to expose its centre container by key path. FullScreenViewController holds the
 * Player, shows it in a PlayerLayer and embeds the controls as a child, and the controls reach the
 * player through that parent.
 */
#include "platform/media/FullScreenPlayer.h"

#include "platform/media/Player.h"
#include "platform/media/PlayerLayer.h"
#include "platform/runtime/ThreadRules.h"
#include "platform/ui/Button.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Screen.h"

namespace platform {
namespace {

using Method = ClassRegistry::MethodDefinition;

constexpr double barHeight = 60;
constexpr double centerWidth = 120;

// Tells the controls' own observations of "rate" apart from anyone else's.
const char controlsRateContext = 0;

// The implementation the superclass of `runtimeClass` answers `selector` with, looked up now.
std::optional<Implementation> superMethod(const RuntimeClass& runtimeClass, std::string_view selector) {
  // The root class has no superclass, so looking up through it gives none.
  const RuntimeClass* superclass = runtimeClass.superclass();
  return superclass ? ClassRegistry::shared().instanceMethod(*superclass, selector) : std::nullopt;
}

}  // namespace

// RuntimeViewController

const RuntimeClass& RuntimeViewController::rootRuntimeClass() {
  // Registered once, as a function-local static. The root's methods call ViewController::
  // directly, because calling the overrides would send back through the registry and recurse
  // without end. Its observe method does nothing, so an observation that no subclass handles ends
  // there.
  static const RuntimeClass& root = ClassRegistry::shared().registerClass(
      "ViewController", nullptr,
      {
          Method{"viewWillAppear:", Implementation::of<void(bool), RuntimeViewController>(
                                        [](RuntimeViewController& self, bool animated) {
                                          self.ViewController::viewWillAppear(animated);
                                        })},
          Method{"viewDidAppear:", Implementation::of<void(bool), RuntimeViewController>(
                                       [](RuntimeViewController& self, bool animated) {
                                         self.ViewController::viewDidAppear(animated);
                                       })},
          Method{"viewWillDisappear:", Implementation::of<void(bool), RuntimeViewController>(
                                           [](RuntimeViewController& self, bool animated) {
                                             self.ViewController::viewWillDisappear(animated);
                                           })},
          Method{observeSelector, Implementation::of<ObserveSignature>(
                                      [](RuntimeObject&, const std::string&, const std::shared_ptr<Player>&,
                                         const KeyValueChange&, const void*) {})},
      });
  return root;
}

void RuntimeViewController::viewWillAppear(bool animated) {
  // Goes through the registry by selector, so the implementation registered for this object's
  // runtime class runs rather than the root one.
  ClassRegistry::shared().send<void(bool)>(*this, "viewWillAppear:", animated);
}

void RuntimeViewController::viewDidAppear(bool animated) {
  ClassRegistry::shared().send<void(bool)>(*this, "viewDidAppear:", animated);
}

void RuntimeViewController::viewWillDisappear(bool animated) {
  ClassRegistry::shared().send<void(bool)>(*this, "viewWillDisappear:", animated);
}

void RuntimeViewController::observeValueForKeyPath(const std::string& keyPath, const std::shared_ptr<Player>& object,
                                                   const KeyValueChange& change, const void* context) {
  ClassRegistry::shared().send<ObserveSignature>(*this, observeSelector, keyPath, object, change, context);
}

void RuntimeViewController::addObserverForKeyPath(const std::shared_ptr<Player>& player, const std::string& keyPath,
                                                  const void* context) {
  requireMainThread();
  if (!player) return;
  // Entries are keyed by player, key path and context, so adding the same triple twice replaces
  // the earlier observation. The callback holds weak pointers to both objects and does nothing
  // once either is gone.
  observations_[{player.get(), keyPath, context}] = player->observeValueForKeyPath(
      keyPath, [weakSelf = weak_from_this(), weakPlayer = std::weak_ptr<Player>(player), keyPath,
                context](const KeyValueChange& change) {
        const auto self = std::static_pointer_cast<RuntimeViewController>(weakSelf.lock());
        const auto observed = weakPlayer.lock();
        if (self && observed) self->observeValueForKeyPath(keyPath, observed, change, context);
      });
}

bool RuntimeViewController::removeObserverForKeyPath(const Player* player, const std::string& keyPath,
                                                     const void* context) {
  requireMainThread();
  // Reports whether an observation with exactly this triple existed. The same context pointer must
  // be passed here as was passed when adding.
  return observations_.erase({player, keyPath, context}) > 0;
}

// FullScreenPlaybackControlsViewController

const RuntimeClass& FullScreenPlaybackControlsViewController::registeredRuntimeClass() {
  using Controls = FullScreenPlaybackControlsViewController;
  static const RuntimeClass& registered = ClassRegistry::shared().registerClass(
      runtimeClassName, &rootRuntimeClass(),
      {
          Method{"viewWillAppear:", Implementation::of<void(bool), Controls>([](Controls& self, bool animated) {
                   // The inherited method runs first, so the base appearance work happens before
                   // the controls count and update.
                   if (const auto inherited = superMethod(registeredRuntimeClass(), "viewWillAppear:")) {
                     inherited->invoke<void(bool)>(self, animated);
                   }
                   ++self.ownAppearances_;
                   // The button shows Play or Pause to match the player's rate at the moment of
                   // appearing.
                   self.updatePlayPauseButton();
                   if (const auto player = self.player()) {
                     // Rate is observed only while the controls are on screen. viewWillDisappear
                     // removes it with the same pointer and context so the key matches.
                     self.addObserverForKeyPath(player, "rate", &controlsRateContext);
                   }
                 })},
          Method{"viewWillDisappear:", Implementation::of<void(bool), Controls>([](Controls& self, bool animated) {
                   // Observation stops before the inherited disappearance work runs, which is the
                   // reverse of the order in viewWillAppear.
                   if (const auto player = self.player()) {
                     self.removeObserverForKeyPath(player.get(), "rate", &controlsRateContext);
                   }
                   if (const auto inherited = superMethod(registeredRuntimeClass(), "viewWillDisappear:")) {
                     inherited->invoke<void(bool)>(self, animated);
                   }
                 })},
          Method{observeSelector,
                 Implementation::of<ObserveSignature, Controls>(
                     [](Controls& self, const std::string& keyPath, const std::shared_ptr<Player>& object,
                        const KeyValueChange& change, const void* context) {
                       // Observations under any other context belong to someone else and go to the
                       // superclass implementation, the root's empty one, unchanged.
                       if (context != &controlsRateContext) {
                         if (const auto inherited = superMethod(registeredRuntimeClass(), observeSelector)) {
                           inherited->invoke<ObserveSignature>(self, keyPath, object, change, context);
                         }
                         return;
                       }
                       ++self.ownRateObservations_;
                       self.updatePlayPauseButton();
                     })},
          Method{centerContainerKeyPath, Implementation::of<std::shared_ptr<View>(), Controls>(
                                             [](Controls& self) { return self.centerContainerView_; })},
      });
  return registered;
}

// Constructing the controller registers its runtime class, so the registry knows the class before
// any call is sent to it.
FullScreenPlaybackControlsViewController::FullScreenPlaybackControlsViewController(MakeKey key)
    : RuntimeViewController(key) {
  (void)registeredRuntimeClass();
}

const RuntimeClass& FullScreenPlaybackControlsViewController::runtimeClass() const { return registeredRuntimeClass(); }

std::shared_ptr<View> FullScreenPlaybackControlsViewController::viewForKeyPath(std::string_view keyPath) {
  auto& registry = ClassRegistry::shared();
  const auto getter = registry.instanceMethod(runtimeClass(), keyPath);
  // A method with another signature, such as "viewWillAppear:", is refused instead of being called
  // as a getter.
  if (!getter || getter->typeEncoding() != TypeEncoding::of<std::shared_ptr<View>()>()) return nullptr;
  (void)view();
  // The view() call above loads the view first, so viewDidLoad has created the centre container
  // before the getter returns it.
  return getter->invoke<std::shared_ptr<View>()>(*this);
}

void FullScreenPlaybackControlsViewController::viewDidLoad() {
  RuntimeViewController::viewDidLoad();
  const Rect screen = Screen::mainScreen().bounds();
  view()->setBackgroundColor(Color::clear());
  // The bar spans the bottom of the screen. On a 320 x 480 screen it sits at y = 420 with width
  // 320. The centre container is at x = (320 - 120) / 2 = 100 and the button at x = (120 - 44) / 2
  // = 38.
  lowerControlsView_ = make<View>(Rect::make(0, screen.height() - barHeight, screen.width(), barHeight));
  lowerControlsView_->setBackgroundColor(Color{0, 0, 0, 0.5});
  centerContainerView_ = make<View>(Rect::make((screen.width() - centerWidth) / 2, 0, centerWidth, barHeight));
  playPauseButton_ = make<Button>(Rect::make((centerWidth - 44) / 2, 8, 44, 44));
  // The action holds the controller weakly, so the button the controller owns does not keep the
  // controller alive.
  playPauseButton_->addAction(ControlEvent::TouchUpInside, [weakSelf = weak_from_this()] {
    if (const auto self = std::static_pointer_cast<FullScreenPlaybackControlsViewController>(weakSelf.lock())) {
      self->playPauseTapped();
    }
  });
  centerContainerView_->addSubview(playPauseButton_);
  lowerControlsView_->addSubview(centerContainerView_);
  view()->addSubview(lowerControlsView_);

  doneButton_ = make<Button>(Rect::make(8, 20, 60, 30));
  doneButton_->setTitle("Done", ControlState::Normal);
  doneButton_->addAction(ControlEvent::TouchUpInside, [weakSelf = weak_from_this()] {
    if (const auto self = weakSelf.lock()) self->dismissViewControllerAnimated(true);
  });
  view()->addSubview(doneButton_);
}

std::shared_ptr<Player> FullScreenPlaybackControlsViewController::player() const {
  // The player is found through the parent, so it is null until the controls have been added as a
  // child of a FullScreenViewController.
  const auto parent = std::dynamic_pointer_cast<FullScreenViewController>(parentViewController());
  return parent ? parent->player() : nullptr;
}

void FullScreenPlaybackControlsViewController::updatePlayPauseButton() {
  const auto shown = player();
  // Before viewDidLoad the button does not exist and nothing is updated.
  if (!playPauseButton_) return;
  // Any non-zero rate, a negative one included, counts as playing and shows Pause.
  playPauseButton_->setTitle(shown && shown->rate() != 0 ? "Pause" : "Play", ControlState::Normal);
}

void FullScreenPlaybackControlsViewController::playPauseTapped() {
  const auto shown = player();
  if (!shown) return;
  // The same rate test as the title decides the action, so a tap on Pause pauses and a tap on Play
  // plays.
  if (shown->rate() != 0) {
    shown->pause();
  } else {
    shown->play();
  }
}

// FullScreenViewController

const RuntimeClass& FullScreenViewController::registeredRuntimeClass() {
  // No methods are registered here, so every selector falls through to the root class's behaviour.
  static const RuntimeClass& registered = ClassRegistry::shared().registerClass(runtimeClassName, &rootRuntimeClass());
  return registered;
}

FullScreenViewController::FullScreenViewController(MakeKey key, std::shared_ptr<Player> player)
    : RuntimeViewController(key), player_(std::move(player)) {
  (void)registeredRuntimeClass();
}

const RuntimeClass& FullScreenViewController::runtimeClass() const { return registeredRuntimeClass(); }

void FullScreenViewController::viewDidLoad() {
  RuntimeViewController::viewDidLoad();
  view()->setBackgroundColor(Color::black());
  // The video, below the controls' view.
  playerLayer_ = make<PlayerLayer>();
  // The layer is added before the controls' view, so the video lies beneath the controls.
  playerLayer_->setPlayer(player_);
  view()->layer()->addSublayer(playerLayer_);

  controls_ = make<FullScreenPlaybackControlsViewController>();
  // Adding the child sets its parent before its view loads, so the controls' player() already
  // resolves when they appear.
  addChildViewController(controls_);
  // The controls fill the whole view and are added last, so the bar and the Done button sit above
  // the video.
  controls_->view()->setFrame(view()->bounds());
  view()->addSubview(controls_->view());
}

}  // namespace platform
