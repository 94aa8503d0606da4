#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/base/Value.h"
#include "platform/ui/LocalNotification.h"

namespace platform {

class Application;
class Timer;
class Window;

enum class ApplicationState { Active, Inactive, Background };

// Told of the application's launch and of every change of state; every method may be left
// as it is.
class ApplicationDelegate {
 public:
  virtual ~ApplicationDelegate() = default;
  // The answer is not used: a launch without options has nothing to refuse.
  virtual bool didFinishLaunchingWithOptions(Application& /*application*/, const Dictionary& /*options*/) {
    return true;
  }
  virtual void applicationWillResignActive(Application& /*application*/) {}
  virtual void applicationDidEnterBackground(Application& /*application*/) {}
  virtual void applicationWillEnterForeground(Application& /*application*/) {}
  virtual void applicationDidBecomeActive(Application& /*application*/) {}
  virtual void applicationWillTerminate(Application& /*application*/) {}
  virtual void didReceiveLocalNotification(Application& /*application*/,
                                           const LocalNotification& /*notification*/) {}
};

// The running application: its delegate, its state, its windows and its local
// notifications. One per process, made on first use and never destroyed; it keeps every
// window that was made key. Each step changes the state first, then calls the delegate,
// then posts the step's notification through the default center with the application as
// object. Main thread only.
class Application {
 public:
  static constexpr const char* didFinishLaunchingNotification = "ApplicationDidFinishLaunchingNotification";
  static constexpr const char* willResignActiveNotification = "ApplicationWillResignActiveNotification";
  static constexpr const char* didEnterBackgroundNotification = "ApplicationDidEnterBackgroundNotification";
  static constexpr const char* willEnterForegroundNotification = "ApplicationWillEnterForegroundNotification";
  static constexpr const char* didBecomeActiveNotification = "ApplicationDidBecomeActiveNotification";
  static constexpr const char* willTerminateNotification = "ApplicationWillTerminateNotification";

  [[nodiscard]] static Application& sharedApplication();

  [[nodiscard]] std::shared_ptr<ApplicationDelegate> delegate() const { return delegate_; }
  // Inactive until launched.
  [[nodiscard]] ApplicationState applicationState() const { return state_; }
  [[nodiscard]] bool hasLaunched() const { return launched_; }
  [[nodiscard]] std::shared_ptr<Window> keyWindow() const { return keyWindow_.lock(); }

  // Launches with `delegate`, synchronously: state Inactive, didFinishLaunchingWithOptions
  // with no options, the did-finish-launching notification; then the become-active step.
  void launch(std::shared_ptr<ApplicationDelegate> delegate);
  // Reaches `state` through the steps between: Active to Inactive is "will resign active",
  // Inactive to Background "did enter background", Background to Inactive "will enter
  // foreground", Inactive to Active "did become active"; Active and Background are two steps
  // apart, through Inactive. Nothing when already there.
  void moveTo(ApplicationState state);
  // moveTo(Background).
  void moveToBackground() { moveTo(ApplicationState::Background); }
  // moveTo(Active).
  void moveToForeground() { moveTo(ApplicationState::Active); }
  // applicationWillTerminate and its notification, then stops the main run loop. Once only.
  void terminate();

  // Delivers `notification` on the main run loop at its fire date, which follows
  // platform::clock (virtual time too): it leaves the scheduled list, joins the delivered
  // one and goes to the delegate's didReceiveLocalNotification. Never delivered inline, also
  // when the date has passed.
  void scheduleLocalNotification(LocalNotification notification);
  // Those not delivered yet, in the order they were scheduled.
  [[nodiscard]] std::vector<LocalNotification> scheduledLocalNotifications() const;
  // Those delivered so far, in the order they were delivered: what a person was shown.
  [[nodiscard]] const std::vector<LocalNotification>& deliveredLocalNotifications() const {
    return deliveredNotifications_;
  }
  // How a delivered notification is shown to a person: set by the display (a desktop
  // notification, or a banner in the window); with none, as headless, nothing shows.
  void setLocalNotificationPresenter(std::function<void(const LocalNotification&)> presenter);
  // Asks a person's permission to show notices of these kinds. Here it is recorded and
  // always granted: notifications are delivered whether or not permission was asked for.
  void registerUserNotificationSettings(UserNotificationSettings settings);
  // Every request so far, oldest first.
  [[nodiscard]] const std::vector<UserNotificationSettings>& userNotificationSettingsRequests() const {
    return notificationSettingsRequests_;
  }

  // Only a window makes itself key.
  class WindowKey {
    friend class Window;
    WindowKey() = default;
  };
  void setKeyWindow(WindowKey, std::shared_ptr<Window> window);

  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

 private:
  Application() = default;
  // One step between states: reaches `state`, tells the delegate, posts `notification`.
  void performStep(ApplicationState state, void (ApplicationDelegate::*callback)(Application&),
                   const char* notification);
  void transitionTo(ApplicationState state);
  void deliverLocalNotification(const Timer& timer);

  struct ScheduledNotification {
    LocalNotification notification;
    std::shared_ptr<Timer> timer;
  };

  std::shared_ptr<ApplicationDelegate> delegate_;
  ApplicationState state_ = ApplicationState::Inactive;
  std::vector<std::shared_ptr<Window>> windows_;
  std::weak_ptr<Window> keyWindow_;
  bool launched_ = false;
  bool terminated_ = false;
  std::vector<ScheduledNotification> scheduledNotifications_;
  std::vector<LocalNotification> deliveredNotifications_;
  std::function<void(const LocalNotification&)> notificationPresenter_;
  std::vector<UserNotificationSettings> notificationSettingsRequests_;
};

// The program's main: blocks SIGINT and SIGTERM (call it before any thread starts, so every
// thread inherits the mask), has a thread of its own wait for them and ask the main queue to
// terminate(), calls `makeDelegate` (so threads it starts inherit the mask too), launches the
// application with the delegate it returns, then runs the main run loop until terminate().
// Before it returns 0 the global queue finishes its tasks (for at most a few seconds), so
// that none is left using the objects the process destroys as it exits.
int applicationMain(int argc, char** argv, std::function<std::shared_ptr<ApplicationDelegate>()> makeDelegate);

}  // namespace platform
