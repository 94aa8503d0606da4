// The passcode lock as a person meets it: the splash over the tabs at launch and after a
// trip to the background, the passcode that opens it, and the wrong ones that do not.
#include "core/KLLockSplashViewController.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "core/KLSettings.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"
#include "platform/ui/LayoutConstraint.h"
#include "tests/core/SettingsTab.h"
#include "tests/support/ChildProcess.h"

namespace {

using platform::passcode::PasscodeLock;
using settingstest::passcodeEntry;
using settingstest::passcodeScreenText;
using settingstest::SettingsTab;
using settingstest::typePasscode;

// Null when the lock shows no splash, or shows one of another type.
std::shared_ptr<KLLockSplashViewController> splash() {
  return std::dynamic_pointer_cast<KLLockSplashViewController>(PasscodeLock::sharedLock().splashViewController());
}

// Which of the splash's buttons show, and how far the passcode's sit from the middle.
std::string splashButtons() {
  // Lists the visible buttons in a fixed order, using "(picture)" for those without a title. It
  // then adds the x offsets of the passcode button and its icon, for example "(picture) Enter
  // Passcode at 0/0".
  const auto shown = splash();
  if (!shown) return "(no splash)";
  std::string text;
  for (const auto& button : {shown->touchIDIconButton(), shown->touchIDButton(), shown->passcodeIconButton(),
                             shown->passcodeButton()}) {
    if (!button->isHidden()) text += (button->currentTitle() ? *button->currentTitle() : "(picture)") + " ";
  }
  return text + "at " + std::to_string(static_cast<int>(shown->xConstraintPasscodeButton()->constant())) + "/" +
         std::to_string(static_cast<int>(shown->xConstraintPasscodeIconButton()->constant()));
}

void storePasscode(const std::string& passcode) {
  // The ASSERT inside this void helper returns only from the helper, so the calling test goes on
  // after a failure.
  ASSERT_TRUE(platform::keychain::setPassword(settingstest::passcodeItem, passcode));
}

// The splash's alert; null when none shows.
std::shared_ptr<platform::AlertController> splashAlert() {
  const auto shown = splash();
  return shown ? std::dynamic_pointer_cast<platform::AlertController>(shown->presentedViewController()) : nullptr;
}

TEST(LockSplash, StoredPasscodeCoversTheTabsAtLaunchUntilItIsTyped) {
  // The passcode is stored before SettingsTab launches the app, so the splash shows at launch.
  storePasscode("2580");
  SettingsTab tab;

  ASSERT_TRUE(splash());
  EXPECT_EQ(tab.tabs->presentedViewController(), splash()) << "over the tab bar, before anything else";
  EXPECT_EQ(splashButtons(), "(picture) Enter Passcode at 0/0") << "no fingerprint buttons, passcode in the middle";
  EXPECT_EQ(splash()->view()->backgroundColor(), (platform::Color{239.0 / 255, 239.0 / 255, 244.0 / 255, 1}));
  EXPECT_EQ(splash()->logoImageView()->image()->name(), "LockLogo");
  EXPECT_EQ(splash()->logoImageView()->layer()->cornerRadius(), 10);
  EXPECT_TRUE(splash()->logoImageView()->layer()->masksToBounds());

  const auto entry = passcodeEntry();
  ASSERT_TRUE(entry) << "the passcode is asked for once the splash shows";
  EXPECT_EQ(passcodeScreenText(*entry), "Enter Passcode | Enter your passcode | ○ ○ ○ ○");
  // One wrong passcode raises the failure count to 1, and the right one at 507 resets it to 0.
  typePasscode(*entry, "1111");
  EXPECT_EQ(passcodeScreenText(*entry), "Enter Passcode | Incorrect passcode. Try again. | ○ ○ ○ ○");
  EXPECT_EQ(PasscodeLock::sharedLock().failedAttempts(), 1);

  typePasscode(*entry, "2580");
  EXPECT_EQ(tab.tabs->presentedViewController(), nullptr) << "the right passcode opens the app";
  EXPECT_EQ(PasscodeLock::sharedLock().failedAttempts(), 0);
}

TEST(LockSplash, CancelGoesBackToTheSplashWhoseButtonsAskAgain) {
  storePasscode("2580");
  PasscodeLock::sharedLock().setTouchIDEnabled(true);
  SettingsTab tab;
  // With Touch ID on, the fingerprint icon and button show and both passcode buttons move 80 from
  // the middle.
  EXPECT_EQ(splashButtons(), "(picture) Touch ID (picture) Enter Passcode at 80/80");

  const auto entry = passcodeEntry();
  ASSERT_TRUE(entry);
  // The entry's right bar button cancels it and leaves the splash up.
  ASSERT_TRUE(testsupport::tap(*entry->navigationItem()->rightBarButtonItem()));
  EXPECT_EQ(splash()->presentedViewController(), nullptr);
  EXPECT_EQ(tab.tabs->presentedViewController(), splash()) << "still locked";

  // No fingerprint reader here: the fingerprint button asks for the passcode as well.
  for (const auto& button : {splash()->touchIDButton(), splash()->passcodeIconButton()}) {
    ASSERT_TRUE(testsupport::tap(*button));
    const auto again = settingstest::passcodeScreenOver(*splash());
    ASSERT_TRUE(again);
    ASSERT_TRUE(testsupport::tap(*again->navigationItem()->rightBarButtonItem()));
  }
}

TEST(LockSplash, GoingToTheBackgroundLocksAndComingBackAsksForThePasscode) {
  SettingsTab tab;
  tab.tapRow("Set a Passcode");
  const auto create = settingstest::passcodeScreenOver(*tab.tabs);
  ASSERT_TRUE(create);
  // The new passcode is typed twice, once to enter it and once to confirm it.
  typePasscode(*create, "4321");
  typePasscode(*create, "4321");
  // File Types is opened so the test can check, after unlocking, that the person is back on that
  // screen.
  tab.tapRow("File Types");
  ASSERT_EQ(tab.tabs->presentedViewController(), nullptr);

  // Going to the background presents the splash. The passcode screen comes only on returning to
  // the foreground.
  platform::Application::sharedApplication().moveToBackground();
  ASSERT_TRUE(splash());
  EXPECT_EQ(tab.tabs->presentedViewController(), splash());
  platform::Application::sharedApplication().moveToForeground();
  const auto entry = passcodeEntry();
  ASSERT_TRUE(entry);
  typePasscode(*entry, "4321");

  EXPECT_EQ(tab.tabs->presentedViewController(), nullptr);
  EXPECT_EQ(tab.navigation()->topViewController()->title(), "File Types") << "back where the person was";
}

TEST(LockSplash, TheAttemptLimitKeepsTheAppLockedAndEachFurtherFailureWaitsLonger) {
  storePasscode("2580");
  SettingsTab tab;
  auto entry = passcodeEntry();
  ASSERT_TRUE(entry);
  // Four wrong passcodes only change the prompt. The fifth, below, reaches the limit and shows the
  // alert.
  for (int attempt = 1; attempt <= 4; ++attempt) typePasscode(*entry, "0000");
  EXPECT_EQ(entry->promptLabel()->text(), "Incorrect passcode. Try again.");

  typePasscode(*entry, "0000");
  ASSERT_TRUE(testsupport::runMainLoopUntil([] { return splashAlert() != nullptr; }));
  EXPECT_EQ(splashAlert()->title(), "Limit Exceeded");
  EXPECT_EQ(splashAlert()->message(), "You have exceeded the maximum number of passcode attempts");
  EXPECT_EQ(testsupport::alertButtonTitles(*splashAlert()), std::vector<std::string>{"OK"});
  EXPECT_EQ(tab.tabs->presentedViewController(), splash()) << "the splash stays";
  ASSERT_TRUE(testsupport::tapAlertButton(*splashAlert(), "OK"));
  EXPECT_EQ(tab.tabs->presentedViewController(), splash());

  // Even the right passcode waits out the lockout.
  ASSERT_TRUE(testsupport::tap(*splash()->passcodeButton()));
  entry = settingstest::passcodeScreenOver(*splash());
  ASSERT_TRUE(entry);
  // The first lockout lasts one minute. During it, typed digits are not taken, so the dots stay
  // empty.
  EXPECT_EQ(entry->promptLabel()->text(), "Too many wrong passcodes. Try again in 1 minute");
  typePasscode(*entry, "2580");
  EXPECT_EQ(entry->dotsLabel()->text(), "○ ○ ○ ○") << "nothing is taken";
  EXPECT_EQ(tab.tabs->presentedViewController(), splash());

  // Once the first lockout has passed the prompt returns. A single further failure then locks
  // again, for twice as long: 2 minutes.
  platform::clock::advance(PasscodeLock::firstLockout);
  EXPECT_TRUE(testsupport::runMainLoopUntil([&] { return entry->promptLabel()->text() == "Enter your passcode"; }));
  typePasscode(*entry, "0000");
  ASSERT_TRUE(testsupport::runMainLoopUntil([] { return splashAlert() != nullptr; }));
  ASSERT_TRUE(testsupport::tapAlertButton(*splashAlert(), "OK"));
  ASSERT_TRUE(testsupport::tap(*splash()->passcodeButton()));
  entry = settingstest::passcodeScreenOver(*splash());
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->promptLabel()->text(), "Too many wrong passcodes. Try again in 2 minutes");

  platform::clock::advance(2 * PasscodeLock::firstLockout);
  EXPECT_TRUE(testsupport::runMainLoopUntil([&] { return entry->promptLabel()->text() == "Enter your passcode"; }));
  typePasscode(*entry, "2580");
  EXPECT_EQ(tab.tabs->presentedViewController(), nullptr);
  // The right passcode after the second lockout unlocks the app and clears any remaining lockout.
  EXPECT_EQ(PasscodeLock::sharedLock().lockoutRemaining(), std::nullopt);
}

// Runs in a child process: it uses up five attempts and prints the failure count. It returns 1 if
// no passcode screen shows.
VEXMO_CHILD_STEP(UsesUpTheAttempts) {
  SettingsTab tab;
  const auto entry = passcodeEntry();
  if (!entry) return 1;
  for (int attempt = 1; attempt <= 5; ++attempt) typePasscode(*entry, "0000");
  std::printf("%d\n", PasscodeLock::sharedLock().failedAttempts());
  return 0;
}

TEST(LockSplash, ARestartNeitherClearsNorShortensTheLockout) {
  storePasscode("2580");
  // The child makes its five failures in a separate process. This process then launches afresh and
  // still meets the full one-minute lockout, in which the right passcode is refused.
  const auto child = testsupport::runChildStep("UsesUpTheAttempts");
  ASSERT_EQ(child.exitStatus, 0);
  EXPECT_EQ(child.output, "5\n");

  SettingsTab tab;
  const auto entry = passcodeEntry();
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->promptLabel()->text(), "Too many wrong passcodes. Try again in 1 minute");
  typePasscode(*entry, "2580");
  EXPECT_EQ(tab.tabs->presentedViewController(), splash());
}

}  // namespace
