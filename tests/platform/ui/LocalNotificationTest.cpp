/*
 * Checks that the application holds scheduled local notifications until the virtual clock reaches
 * their fire dates, then hands each one to the delegate on the main loop and moves it to the
 * delivered list. Before each test, the fixture fixes the clock and launches the shared
 * application with a recording delegate. The tests then schedule, advance the clock and run the
 * main loop, in that order, so delivery can be seen at a known moment.
 */
#include "platform/ui/LocalNotification.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/ui/Application.h"
#include "tests/support/MainLoop.h"

namespace {

using platform::Application;
using platform::LocalNotification;
using Notifications = std::vector<LocalNotification>;

class ReceivingDelegate : public platform::ApplicationDelegate {
 public:
  // Every notification the application hands over, in arrival order; the tests compare it with the
  // application's own delivered list.
  Notifications received;

  void didReceiveLocalNotification(Application& /*application*/, const LocalNotification& notification) override {
    received.push_back(notification);
  }
};

// A launched application on virtual time.
class LocalNotificationTest : public testing::Test {
 protected:
  void SetUp() override {
    // Virtual time is set before launch so every fire date below is measured on a clock that moves
    // only when the test advances it.
    platform::clock::useVirtualTime(platform::Date{1'500'000'000});
    application.launch(delegate);
  }

  Application& application = Application::sharedApplication();
  std::shared_ptr<ReceivingDelegate> delegate = std::make_shared<ReceivingDelegate>();
};

TEST_F(LocalNotificationTest, NotificationOneSecondAheadIsDeliveredWhenTheClockGetsThere) {
  application.registerUserNotificationSettings({.alert = true, .badge = true, .sound = true});
  const LocalNotification notification{
      .alertBody = "Download Complete: a.zip",
      .fireDate = platform::clock::now().addingTimeInterval(1),
      .timeZone = "Europe/London",
      .soundName = LocalNotification::defaultSoundName,
  };

  application.scheduleLocalNotification(notification);
  EXPECT_EQ(application.scheduledLocalNotifications(), Notifications{notification});
  // 0.9 of the 1-second interval has passed, so draining the loop must deliver nothing; the next
  // 0.1 brings the clock exactly to the fire date.
  platform::clock::advance(0.9);
  testsupport::drainMainLoop();
  EXPECT_TRUE(delegate->received.empty()) << "delivered early";

  platform::clock::advance(0.1);
  ASSERT_TRUE(testsupport::runMainLoopUntil([&] { return !delegate->received.empty(); }));

  EXPECT_EQ(delegate->received, Notifications{notification});
  EXPECT_EQ(application.deliveredLocalNotifications(), Notifications{notification});
  EXPECT_TRUE(application.scheduledLocalNotifications().empty());
  EXPECT_EQ(application.userNotificationSettingsRequests(),
            (std::vector<platform::UserNotificationSettings>{{.alert = true, .badge = true, .sound = true}}));
}

TEST_F(LocalNotificationTest, NotificationsDueNowAreDeliveredOnTheMainLoopInDateOrder) {
  const auto now = platform::clock::now();
  const LocalNotification late{.alertBody = "late", .fireDate = now.addingTimeInterval(2)};
  const LocalNotification past{.alertBody = "past", .fireDate = now.addingTimeInterval(-60)};
  const LocalNotification undated{.alertBody = "undated"};

  application.scheduleLocalNotification(late);
  application.scheduleLocalNotification(past);
  application.scheduleLocalNotification(undated);
  EXPECT_TRUE(application.deliveredLocalNotifications().empty()) << "never delivered inline";
  // The date 60 s back and the missing date both count as due, so two arrive on the loop while
  // late, 2 s ahead, stays scheduled.
  ASSERT_TRUE(testsupport::runMainLoopUntil([&] { return delegate->received.size() == 2; }));
  EXPECT_EQ(application.scheduledLocalNotifications(), Notifications{late});

  platform::clock::advance(2);
  ASSERT_TRUE(testsupport::runMainLoopUntil([&] { return delegate->received.size() == 3; }));
  // Scheduled as late, past, undated, but delivered as past, undated, late.
  EXPECT_EQ(application.deliveredLocalNotifications(), (Notifications{past, undated, late}));
}

}  // namespace
