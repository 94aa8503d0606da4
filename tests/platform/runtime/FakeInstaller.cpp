// Hooks the fake controls controller the way the app hooks platform classes: from a static
// initialiser, before main, by selectors assembled at run time, keeping each method's prior
// behaviour. Linked whole (an object library): nothing refers to this file, so from a
// static library the linker would leave it out and the installer would never run.
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

#include "tests/platform/runtime/FakeClasses.h"

namespace platform::fakes {
namespace {

InstallerRecord& record() {
  static InstallerRecord installed;
  return installed;
}

template <class Signature>
struct Hook;

template <class Result, class... Arguments>
struct Hook<Result(Arguments...)> {
  using Prior = std::function<Result(RuntimeObject&, Arguments...)>;

  // Hooks `selector` of `hooked` with what `makeHook` builds around the prior behaviour: the
  // class's own implementation when it had one, else the superclass's, looked up at each
  // call. A selector the class does not answer at all is skipped.
  static void install(const RuntimeClass& hooked, const std::string& selector,
                      const std::function<Implementation(Prior)>& makeHook) {
    ClassRegistry& registry = ClassRegistry::shared();
    if (!registry.instanceMethod(hooked, selector)) return;
    auto own = std::make_shared<std::optional<Implementation>>();
    Prior prior = [own, superclass = hooked.superclass(), selector](RuntimeObject& self,
                                                                    Arguments... arguments) -> Result {
      const std::optional<Implementation> previous =
          *own ? *own : ClassRegistry::shared().instanceMethod(*superclass, selector);
      return previous->template invoke<Result(Arguments...)>(self, std::forward<Arguments>(arguments)...);
    };
    const Implementation hook = makeHook(std::move(prior));
    if (!registry.addMethod(hooked, selector, hook)) *own = registry.replaceMethod(hooked, selector, hook);
  }
};

void install() {
  const char* home = std::getenv("VEXMO_HOME");
  record() = InstallerRecord{true, home ? home : ""};
  const RuntimeClass& controls = FakeControlsController::registeredClass();

  // Inherited from the base controller.
  Hook<void(bool)>::install(controls, std::string("view") + "Will" + "Appear:", [](auto prior) {
    return Implementation::of<void(bool)>([prior](RuntimeObject& self, bool animated) {
      prior(self, animated);
      calls().push_back("hook viewWillAppear: " + std::to_string(animated));
    });
  });
  // The controls controller's own.
  Hook<std::string()>::install(controls, std::string("ti") + "tle", [](auto prior) {
    return Implementation::of<std::string()>([prior](RuntimeObject& self) { return prior(self) + " (hooked)"; });
  });
  // Answered by neither class.
  Hook<void(bool)>::install(controls, std::string("view") + "Will" + "Disappear:", [](auto prior) {
    return Implementation::of<void(bool)>([prior](RuntimeObject& self, bool animated) {
      prior(self, animated);
      calls().push_back("hook viewWillDisappear: " + std::to_string(animated));
    });
  });
}

[[maybe_unused]] const bool installed = (install(), true);

}  // namespace

const InstallerRecord& installerRecord() { return record(); }

}  // namespace platform::fakes
