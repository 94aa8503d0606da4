#include "platform/media/AudioSession.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/runtime/NotificationCenter.h"

namespace platform {
namespace {

TEST(AudioSessionTest, TakesKnownCategoriesAndActivatesUntilAFailureIsInjected) {
  auto& session = AudioSession::sharedInstance();
  EXPECT_EQ(session.category(), AudioSession::categorySoloAmbient);

  Error error;
  EXPECT_TRUE(session.setCategory(AudioSession::categoryPlayback, &error));
  EXPECT_FALSE(session.setCategory("AudioSessionCategoryKaraoke", &error));
  EXPECT_EQ(session.category(), AudioSession::categoryPlayback);
  EXPECT_FALSE(error.localizedDescription().empty());

  EXPECT_TRUE(session.setActive(true));
  EXPECT_TRUE(session.setActive(false));
  const Error refusal{"TestDomain", 7, {}};
  session.setActivationFailure(refusal);
  EXPECT_FALSE(session.setActive(true, &error));
  EXPECT_EQ(error, refusal);
  EXPECT_FALSE(session.isActive());
  session.setActivationFailure(std::nullopt);
  EXPECT_TRUE(session.setActive(true));
}

TEST(AudioSessionTest, InterruptionsArePostedWithTheirTypeAndOptions) {
  auto& session = AudioSession::sharedInstance();
  std::vector<Notification> posted;
  const auto observation = NotificationCenter::defaultCenter().addObserver(
      AudioSession::interruptionNotification, nullptr,
      [&posted](const Notification& notification) { posted.push_back(notification); });

  session.postInterruption(AudioSession::InterruptionType::Began);
  session.postInterruption(AudioSession::InterruptionType::Ended, AudioSession::interruptionOptionShouldResume);

  ASSERT_EQ(posted.size(), 2U);
  EXPECT_EQ(posted[0].object, &session);
  EXPECT_EQ(posted[0].userInfo, (Dictionary{{AudioSession::interruptionTypeKey, 1}}));
  EXPECT_EQ(posted[1].userInfo,
            (Dictionary{{AudioSession::interruptionTypeKey, 0}, {AudioSession::interruptionOptionKey, 1}}));
}

}  // namespace
}  // namespace platform
