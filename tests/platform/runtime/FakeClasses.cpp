/*
 * Registers the two fake classes with the shared registry once each, on first call, through
 * function-local statics; the controls class passes the base class as its superclass, so its
 * registration forces the base's first.
 */
#include "tests/platform/runtime/FakeClasses.h"

namespace platform::fakes {

std::vector<std::string>& calls() {
  static std::vector<std::string> recorded;
  return recorded;
}

const RuntimeClass& FakeViewController::registeredClass() {
  static const RuntimeClass& registered = ClassRegistry::shared().registerClass(
      "FakeViewController", nullptr,
      {{"viewWillAppear:", Implementation::of<void(bool)>([](RuntimeObject&, bool animated) {
          // std::to_string of a bool gives "1" or "0", which the recorded call texts match.
          calls().push_back("FakeViewController viewWillAppear: " + std::to_string(animated));
        })},
       {"title", Implementation::of<std::string()>([](RuntimeObject&) { return std::string("Base"); })}});
  return registered;
}

const RuntimeClass& FakeControlsController::registeredClass() {
  static const RuntimeClass& registered = ClassRegistry::shared().registerClass(
      "FakeControlsController", &FakeViewController::registeredClass(),
      {{"title", Implementation::of<std::string()>([](RuntimeObject&) { return std::string("Controls"); })}});
  return registered;
}

}  // namespace platform::fakes
