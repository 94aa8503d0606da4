#pragma once

#include <string>
#include <vector>

#include "platform/runtime/ClassRegistry.h"

// Two classes that take methods at run time, standing for the platform's view controllers
// that the app hooks: a base controller and a controls controller derived from it. Each
// registers on its first use. Their methods append what they did to calls().
namespace platform::fakes {

[[nodiscard]] std::vector<std::string>& calls();

// Own methods: "viewWillAppear:" void(bool) and "title" std::string().
class FakeViewController : public RuntimeObject {
 public:
  [[nodiscard]] static const RuntimeClass& registeredClass();
  [[nodiscard]] const RuntimeClass& runtimeClass() const override { return registeredClass(); }
};

// Own method: "title"; inherits "viewWillAppear:".
class FakeControlsController : public FakeViewController {
 public:
  [[nodiscard]] static const RuntimeClass& registeredClass();
  [[nodiscard]] const RuntimeClass& runtimeClass() const override { return registeredClass(); }
};

// What the installer in FakeInstaller.cpp saw when it ran.
struct InstallerRecord {
  bool ran = false;
  // $VEXMO_HOME at that moment, "" when unset.
  std::string home;
};
[[nodiscard]] const InstallerRecord& installerRecord();

}  // namespace platform::fakes
