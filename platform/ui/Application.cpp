/*
 * Runs the single application object of the process. launch() and moveTo() walk the state machine
 * one step at a time through performStep(), which changes the state with transitionTo(), calls the
 * delegate and posts a notification, in that order. Each local notification is held with a
 * one-shot timer and, when that timer fires, found again by the timer's identity and delivered.
 * setKeyWindow() keeps every window ever made key alive in windows_, while keyWindow_ holds the
 * current one weakly. The public calls that change anything require the main thread.
 */
#include "platform/ui/Application.h"

#include <algorithm>
#include <array>

#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/RunLoop.h"
#include "platform/runtime/ThreadRules.h"
#include "platform/runtime/Timer.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {

// Indexed by the enum's underlying value; the static_assert ties the array length to Background's
// value plus one, so the order of names is kept in step with the enum by hand.
constexpr std::array kStateNames{"Active", "Inactive", "Background"};
static_assert(kStateNames.size() == static_cast<std::size_t>(ApplicationState::Background) + 1,
              "one name per application state");

// For example, Inactive has value 1 and gives "Inactive".
const char* nameOf(ApplicationState state) { return kStateNames[static_cast<std::size_t>(state)]; }

}  // namespace

Application& Application::sharedApplication() {
  // A function-local static is initialised once, even if first calls race; being a pointer that is
  // never deleted, no destructor runs at exit, so code running during teardown can still reach it.
  static Application* instance = new Application();
  return *instance;
}

void Application::launch(std::shared_ptr<ApplicationDelegate> delegate) {
  requireMainThread();
  delegate_ = std::move(delegate);
  launched_ = true;
  // On a first launch state_ is already Inactive, so this logs nothing; it only changes anything
  // if moveTo() ran before launch.
  transitionTo(ApplicationState::Inactive);
  if (delegate_) (void)delegate_->didFinishLaunchingWithOptions(*this, {});
  NotificationCenter::defaultCenter().post(didFinishLaunchingNotification, this);
  performStep(ApplicationState::Active, &ApplicationDelegate::applicationDidBecomeActive, didBecomeActiveNotification);
}

void Application::moveTo(ApplicationState state) {
  requireMainThread();
  // Each pass takes exactly one step, so any move ends within two passes; for example, Active to
  // Background runs "will resign active" and then "did enter background".
  while (state_ != state) {
    // Active and Background are each one step from Inactive, the only state between them.
    if (state_ == ApplicationState::Active) {
      performStep(ApplicationState::Inactive, &ApplicationDelegate::applicationWillResignActive,
                  willResignActiveNotification);
    } else if (state_ == ApplicationState::Background) {
      performStep(ApplicationState::Inactive, &ApplicationDelegate::applicationWillEnterForeground,
                  willEnterForegroundNotification);
    } else if (state == ApplicationState::Active) {
      performStep(ApplicationState::Active, &ApplicationDelegate::applicationDidBecomeActive,
                  didBecomeActiveNotification);
    } else {
      performStep(ApplicationState::Background, &ApplicationDelegate::applicationDidEnterBackground,
                  didEnterBackgroundNotification);
    }
  }
}

void Application::terminate() {
  requireMainThread();
  // The signal thread may queue several terminate() calls; only the first reaches the delegate and
  // the run loop.
  if (terminated_) return;
  terminated_ = true;
  if (delegate_) delegate_->applicationWillTerminate(*this);
  NotificationCenter::defaultCenter().post(willTerminateNotification, this);
  // Stopping the main run loop lets applicationMain() return from run().
  RunLoop::main().stop();
}

void Application::scheduleLocalNotification(LocalNotification notification) {
  requireMainThread();
  const Date now = clock::now();
  // A fire date 5 s in the past gives -5, which is clamped to 0, and no fire date gives 0; either
  // way a timer is still scheduled, so delivery waits for the run loop.
  const TimeInterval delay = std::max(0.0, notification.fireDate.value_or(now).timeIntervalSinceDate(now));
  auto timer = Timer::scheduledTimer(delay, Timer::Repeats::No,
                                     [](Timer& timer) { sharedApplication().deliverLocalNotification(timer); });
  scheduledNotifications_.push_back({std::move(notification), std::move(timer)});
}

std::vector<LocalNotification> Application::scheduledLocalNotifications() const {
  std::vector<LocalNotification> notifications;
  for (const auto& scheduled : scheduledNotifications_) notifications.push_back(scheduled.notification);
  return notifications;
}

void Application::deliverLocalNotification(const Timer& timer) {
  // Entries are matched by the address of their Timer, not by the notification's contents.
  const auto found = std::find_if(scheduledNotifications_.begin(), scheduledNotifications_.end(),
                                  [&timer](const auto& scheduled) { return scheduled.timer.get() == &timer; });
  // A timer whose entry is already gone delivers nothing.
  if (found == scheduledNotifications_.end()) return;
  // Moved out before erase(), which invalidates `found`.
  const LocalNotification notification = std::move(found->notification);
  scheduledNotifications_.erase(found);
  deliveredNotifications_.push_back(notification);
  // The presenter runs before the delegate is told.
  if (notificationPresenter_) notificationPresenter_(notification);
  if (const auto delegate = delegate_) delegate->didReceiveLocalNotification(*this, notification);
}

void Application::setLocalNotificationPresenter(std::function<void(const LocalNotification&)> presenter) {
  requireMainThread();
  notificationPresenter_ = std::move(presenter);
}

void Application::registerUserNotificationSettings(UserNotificationSettings settings) {
  requireMainThread();
  notificationSettingsRequests_.push_back(settings);
}

void Application::setKeyWindow(WindowKey, std::shared_ptr<Window> window) {
  requireMainThread();
  if (!window) return;
  // A window already kept is not added twice; the strong reference keeps it alive after another
  // window becomes key.
  if (std::find(windows_.begin(), windows_.end(), window) == windows_.end()) windows_.push_back(window);
  keyWindow_ = window;
}

void Application::performStep(ApplicationState state, void (ApplicationDelegate::*callback)(Application&),
                              const char* notification) {
  // The state changes first, so a delegate that reads applicationState() during its callback
  // already sees the new state.
  transitionTo(state);
  // Held for the call, in case the call replaces the delegate.
  if (const auto delegate = delegate_) ((*delegate).*callback)(*this);
  NotificationCenter::defaultCenter().post(notification, this);
}

void Application::transitionTo(ApplicationState state) {
  // Same state: no log line and no change.
  if (state == state_) return;
  log("application state %s -> %s", nameOf(state_), nameOf(state));
  state_ = state;
}

}  // namespace platform
