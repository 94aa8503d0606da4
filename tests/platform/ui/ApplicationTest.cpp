/*
 * Tests the shared application's lifecycle: launch, moves between Active, Inactive and Background,
 * termination through the main run loop or a SIGTERM, and which window is key. The fixture
 * observes the six lifecycle notifications sent by the application. A recording delegate logs each
 * callback together with the application's state at that moment. Both write into one shared
 * journal, so a test can compare the exact interleaving of delegate calls and notifications.
 * take() empties the journal between steps, so each expectation covers only what the last action
 * produced.
 */
#include "platform/ui/Application.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/DispatchQueue.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/RunLoop.h"
#include "platform/ui/Window.h"

namespace {

using Entries = std::vector<std::string>;
using platform::Application;
using platform::ApplicationState;

// Gives the label used in journal entries and failure messages; the "?" after the switch covers a
// value outside the three enumerators.
const char* nameOf(ApplicationState state) {
  switch (state) {
    case ApplicationState::Active:
      return "Active";
    case ApplicationState::Inactive:
      return "Inactive";
    case ApplicationState::Background:
      return "Background";
  }
  return "?";
}

// Records each call with the state the application was in during it.
class RecordingDelegate : public platform::ApplicationDelegate {
 public:
  // The journal is shared with the fixture's observers, so delegate entries and notification
  // entries land in one ordered list.
  explicit RecordingDelegate(std::shared_ptr<Entries> journal) : journal_(std::move(journal)) {}

  // Optional hook run inside didFinishLaunching after the entry is recorded, so a test can act
  // while launch is still in progress.
  std::function<void()> onLaunch;

  bool didFinishLaunchingWithOptions(Application& application, const platform::Dictionary& /*options*/) override {
    record("didFinishLaunching", application);
    if (onLaunch) onLaunch();
    return true;
  }
  void applicationWillResignActive(Application& application) override { record("willResignActive", application); }
  void applicationDidEnterBackground(Application& application) override { record("didEnterBackground", application); }
  void applicationWillEnterForeground(Application& application) override {
    record("willEnterForeground", application);
  }
  void applicationDidBecomeActive(Application& application) override { record("didBecomeActive", application); }
  void applicationWillTerminate(Application& application) override { record("willTerminate", application); }

 private:
  void record(const char* call, Application& application) {
    // An entry reads like "didFinishLaunching Inactive", which shows the state the application was
    // in while the callback ran.
    journal_->push_back(std::string(call) + " " + nameOf(application.applicationState()));
  }

  std::shared_ptr<Entries> journal_;
};

// An application with a recording delegate and observers of all its notifications, all
// writing to one journal.
class ApplicationTest : public testing::Test {
 protected:
  // Each observer filters on &application as sender and captures the journal pointer by value, so
  // the journal outlives every observer; the subscriptions are kept in observations for the
  // fixture's lifetime.
  void SetUp() override {
    for (const char* name :
         {Application::didFinishLaunchingNotification, Application::willResignActiveNotification,
          Application::didEnterBackgroundNotification, Application::willEnterForegroundNotification,
          Application::didBecomeActiveNotification, Application::willTerminateNotification}) {
      observations.push_back(platform::NotificationCenter::defaultCenter().addObserver(
          name, &application, [journal = journal](const platform::Notification& note) { journal->push_back(note.name); }));
    }
  }

  // Returns everything recorded so far and leaves the journal empty.
  Entries take() { return std::exchange(*journal, {}); }

  // The process-wide shared instance, so every test here acts on the same application object.
  Application& application = Application::sharedApplication();
  std::shared_ptr<Entries> journal = std::make_shared<Entries>();
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>(journal);
  std::vector<platform::Subscription> observations;
};

// During launch the delegate is called before each matching notification; the application is
// Inactive while launching finishes and Active afterwards.
TEST_F(ApplicationTest, LaunchTellsTheDelegateBeforeEachNotificationAndEndsActive) {
  EXPECT_FALSE(application.hasLaunched());

  application.launch(delegate);

  EXPECT_TRUE(application.hasLaunched());

  EXPECT_EQ(take(), (Entries{"didFinishLaunching Inactive", "ApplicationDidFinishLaunchingNotification",
                             "didBecomeActive Active", "ApplicationDidBecomeActiveNotification"}));
  EXPECT_EQ(application.delegate(), delegate);
  EXPECT_EQ(application.applicationState(), ApplicationState::Active);
}

TEST_F(ApplicationTest, BackgroundAndForegroundPassThroughInactiveOnce) {
  application.launch(delegate);
  (void)take();

  // The second call adds nothing: moving to the state the application is already in produces no
  // callbacks or notifications.
  application.moveToBackground();
  application.moveToBackground();
  EXPECT_EQ(take(), (Entries{"willResignActive Inactive", "ApplicationWillResignActiveNotification",
                             "didEnterBackground Background", "ApplicationDidEnterBackgroundNotification"}));

  application.moveToForeground();
  application.moveToForeground();
  EXPECT_EQ(take(), (Entries{"willEnterForeground Inactive", "ApplicationWillEnterForegroundNotification",
                             "didBecomeActive Active", "ApplicationDidBecomeActiveNotification"}));
}

// Covers every ordered pair of distinct states, plus one move to the same state; a move across two
// steps, such as Active to Background, reports the intermediate Inactive step as well.
TEST_F(ApplicationTest, EachStateIsReachedFromEachThroughTheStepsBetween) {
  const Entries resign{"willResignActive Inactive", "ApplicationWillResignActiveNotification"};
  const Entries enterBackground{"didEnterBackground Background", "ApplicationDidEnterBackgroundNotification"};
  const Entries enterForeground{"willEnterForeground Inactive", "ApplicationWillEnterForegroundNotification"};
  const Entries becomeActive{"didBecomeActive Active", "ApplicationDidBecomeActiveNotification"};
  // Concatenates two expected step lists; first is taken by value, so the const lists stay
  // untouched.
  const auto joined = [](Entries first, const Entries& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
  };
  struct Case {
    ApplicationState from;
    ApplicationState to;
    Entries steps;
  };
  const std::vector<Case> cases{
      {ApplicationState::Active, ApplicationState::Inactive, resign},
      {ApplicationState::Active, ApplicationState::Background, joined(resign, enterBackground)},
      {ApplicationState::Inactive, ApplicationState::Active, becomeActive},
      {ApplicationState::Inactive, ApplicationState::Background, enterBackground},
      {ApplicationState::Background, ApplicationState::Inactive, enterForeground},
      {ApplicationState::Background, ApplicationState::Active, joined(enterForeground, becomeActive)},
      {ApplicationState::Inactive, ApplicationState::Inactive, {}},
  };
  application.launch(delegate);
  // moveTo(from) sets up the starting state and take() discards its entries, so only the from-to
  // move itself is compared.
  for (const auto& [from, to, steps] : cases) {
    application.moveTo(from);
    (void)take();

    application.moveTo(to);

    EXPECT_EQ(take(), steps) << nameOf(from) << " to " << nameOf(to);
    EXPECT_EQ(application.applicationState(), to);
  }
}

// terminate runs twice from a block queued on the main queue; run() returns only because
// termination stops the main run loop, and only one willTerminate pair is recorded.
TEST_F(ApplicationTest, TerminateTellsOnceAndStopsTheMainRunLoop) {
  application.launch(delegate);
  (void)take();
  platform::DispatchQueue::main().async([this] {
    application.terminate();
    application.terminate();
  });

  platform::RunLoop::main().run();

  EXPECT_EQ(take(), (Entries{"willTerminate Active", "ApplicationWillTerminateNotification"}));
}

TEST_F(ApplicationTest, TerminationSignalEndsApplicationMain) {
  // Sends SIGTERM to this process while launch is still running.
  delegate->onLaunch = [] { ASSERT_EQ(kill(getpid(), SIGTERM), 0); };

  // With no arguments and a factory returning the fixture's delegate, applicationMain must come
  // back with status 0 after the signal.
  const int status = platform::applicationMain(0, nullptr, [this] { return delegate; });

  EXPECT_EQ(status, 0);
  EXPECT_EQ(journal->back(), "ApplicationWillTerminateNotification");
}

// The first window outlives its last local owner, which is what the weak pointer checks, and it
// loses key status once the second window is made key.
TEST_F(ApplicationTest, KeyWindowIsTheLastMadeKeyAndTheApplicationKeepsIt) {
  const auto bounds = platform::Rect::make(0, 0, 375, 667);
  std::weak_ptr<platform::Window> weakFirst;
  {
    auto first = platform::make<platform::Window>(bounds);
    weakFirst = first;
    first->makeKeyAndVisible();
    EXPECT_TRUE(first->isKeyWindow());
    EXPECT_FALSE(first->isHidden());
  }
  auto second = platform::make<platform::Window>(bounds);
  // A new window starts hidden until makeKeyAndVisible shows it.
  EXPECT_TRUE(second->isHidden());

  second->makeKeyAndVisible();

  EXPECT_EQ(application.keyWindow(), second);
  ASSERT_FALSE(weakFirst.expired());
  EXPECT_FALSE(weakFirst.lock()->isKeyWindow());
}

}  // namespace
