// The installer in FakeInstaller.cpp ran before main and hooked the fake controls controller.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/runtime/ClassRegistry.h"
#include "tests/platform/runtime/FakeClasses.h"

namespace platform::fakes {
namespace {

using Calls = std::vector<std::string>;

TEST(MethodInstallerTest, RanBeforeMain) {
  ASSERT_TRUE(installerRecord().ran);
  // The test program's main gives the process a fresh home before any test runs, so an
  // installer that ran before main saw another one.
  EXPECT_NE(installerRecord().home, std::getenv("VEXMO_HOME"));
}

TEST(MethodInstallerTest, MethodNoClassAnswersIsSkipped) {
  EXPECT_FALSE(ClassRegistry::shared().instanceMethod(FakeControlsController::registeredClass(), "viewWillDisappear:"));
}

TEST(MethodInstallerTest, InheritedMethodForwardsToTheSuperclasssCurrentImplementation) {
  ClassRegistry& registry = ClassRegistry::shared();
  FakeControlsController controls;
  FakeViewController base;
  calls().clear();
  registry.send<void(bool)>(controls, "viewWillAppear:", true);
  registry.send<void(bool)>(base, "viewWillAppear:", false);
  EXPECT_EQ(calls(), (Calls{"FakeViewController viewWillAppear: 1", "hook viewWillAppear: 1",
                            "FakeViewController viewWillAppear: 0"}));

  // The superclass's implementation is looked up at each call, so a later replacement there
  // is what the hook forwards to.
  (void)registry.replaceMethod(
      FakeViewController::registeredClass(),
      "viewWillAppear:", Implementation::of<void(bool)>([](RuntimeObject&, bool) { calls().push_back("replaced"); }));
  calls().clear();
  registry.send<void(bool)>(controls, "viewWillAppear:", true);
  EXPECT_EQ(calls(), (Calls{"replaced", "hook viewWillAppear: 1"}));
}

TEST(MethodInstallerTest, OwnMethodIsReplacedAndStillCalled) {
  FakeControlsController controls;
  FakeViewController base;
  EXPECT_EQ(ClassRegistry::shared().send<std::string()>(controls, "title"), "Controls (hooked)");
  EXPECT_EQ(ClassRegistry::shared().send<std::string()>(base, "title"), "Base");
}

}  // namespace
}  // namespace platform::fakes
