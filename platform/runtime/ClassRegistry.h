#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

// Run-time method attachment: classes known by name, each with its superclass and a table of
// methods keyed by selector text, so that code can look a method up, add or replace one and
// send a message by a selector assembled at run time. The platform classes that take
// methods this way dispatch those messages through the registry; nothing else uses it.
namespace platform {

class RuntimeClass;

// An object whose messages go through the class registry. A class that takes methods at run
// time derives from it and answers the class it registered.
class RuntimeObject {
 public:
  virtual ~RuntimeObject() = default;
  [[nodiscard]] virtual const RuntimeClass& runtimeClass() const = 0;
};

// The type of a method: its result and arguments, the receiver left out. Two encodings are
// equal exactly when the C++ signatures are.
class TypeEncoding {
 public:
  template <class Signature>
  [[nodiscard]] static TypeEncoding of() {
    static_assert(std::is_function_v<Signature>, "an encoding is of a signature such as void(bool)");
    return TypeEncoding(typeid(Signature));
  }

  // The signature as C++ spells it ("void (bool)"), for messages.
  [[nodiscard]] std::string text() const;

  bool operator==(const TypeEncoding&) const = default;

 private:
  explicit TypeEncoding(std::type_index type) : type_(type) {}

  std::type_index type_;
};

namespace runtime_detail {

// Stops the program: a receiver of `receiver`'s C++ type reached a method written for
// `expected`.
[[noreturn]] void reportWrongReceiver(const std::type_info& expected, const RuntimeObject& receiver);

template <class Signature>
struct Body;

template <class Result, class... Arguments>
struct Body<Result(Arguments...)> {
  using Function = std::function<Result(RuntimeObject&, Arguments...)>;

  template <class Receiver, class Callable>
  static Function adapt(Callable callable) {
    if constexpr (std::is_same_v<Receiver, RuntimeObject>) {
      return Function(std::move(callable));
    } else {
      return Function([callable = std::move(callable)](RuntimeObject& receiver, Arguments... arguments) -> Result {
        auto* typed = dynamic_cast<Receiver*>(&receiver);
        if (!typed) reportWrongReceiver(typeid(Receiver), receiver);
        return callable(*typed, std::forward<Arguments>(arguments)...);
      });
    }
  }
};

}  // namespace runtime_detail

// A method's body, of one signature, called with the receiver first. Copies share the body,
// so an implementation taken out of a table stays callable after it is replaced there.
class Implementation {
 public:
  // `callable` takes the receiver as `Receiver&` (RuntimeObject itself, or a class derived
  // from it), then the arguments of `Signature`. A call with a receiver of another C++ type
  // stops the program with a message.
  template <class Signature, class Receiver = RuntimeObject, class Callable>
  [[nodiscard]] static Implementation of(Callable callable) {
    static_assert(std::is_base_of_v<RuntimeObject, Receiver>, "a method's receiver is a RuntimeObject");
    using Function = typename runtime_detail::Body<Signature>::Function;
    return Implementation(std::make_shared<const Function>(
                              runtime_detail::Body<Signature>::template adapt<Receiver>(std::move(callable))),
                          TypeEncoding::of<Signature>());
  }

  [[nodiscard]] const TypeEncoding& typeEncoding() const { return encoding_; }

  // Calls the body. Calling it as another signature than its own stops the program with a
  // message naming both.
  template <class Signature, class... Passed>
  decltype(auto) invoke(RuntimeObject& receiver, Passed&&... arguments) const {
    requireEncoding(TypeEncoding::of<Signature>(), "an implementation");
    return call<Signature>(receiver, std::forward<Passed>(arguments)...);
  }

 private:
  friend class ClassRegistry;

  Implementation(std::shared_ptr<const void> body, TypeEncoding encoding)
      : body_(std::move(body)), encoding_(encoding) {}

  // Stops the program unless `called` is this implementation's encoding; `what` names the
  // method in the message.
  void requireEncoding(const TypeEncoding& called, std::string_view what) const;

  // Only after requireEncoding(): the encoding is what makes the cast sound.
  template <class Signature, class... Passed>
  decltype(auto) call(RuntimeObject& receiver, Passed&&... arguments) const {
    using Function = typename runtime_detail::Body<Signature>::Function;
    return (*static_cast<const Function*>(body_.get()))(receiver, std::forward<Passed>(arguments)...);
  }

  std::shared_ptr<const void> body_;
  TypeEncoding encoding_;
};

// A registered class: a name, a superclass (none for a root class) and its own method table.
// Made and kept by the registry for the life of the process, so a reference to one stays
// valid; name and superclass never change.
class RuntimeClass {
 public:
  [[nodiscard]] const std::string& name() const { return name_; }
  [[nodiscard]] const RuntimeClass* superclass() const { return superclass_; }

  RuntimeClass(const RuntimeClass&) = delete;
  RuntimeClass& operator=(const RuntimeClass&) = delete;

 private:
  friend class ClassRegistry;

  RuntimeClass(std::string name, const RuntimeClass* superclass) : name_(std::move(name)), superclass_(superclass) {}

  const std::string name_;
  const RuntimeClass* const superclass_;
  // The registry's state, guarded by its lock; classes are handed out as const references.
  mutable std::map<std::string, Implementation, std::less<>> methods_;
};

// The process's classes. Made on first use, so that a class registered or looked up by a
// static initialiser, before main, finds it whatever the link order; classes register on
// their own first use for the same reason.
//
// Thread-safe: one reader-writer lock guards the class list and every class's method table.
// Lookups and sends hold it shared, registering, adding and replacing hold it exclusively.
// No body runs under it: a send copies the implementation out and calls it after letting
// go, so a body may send, add or replace (itself included), and a replaced body stays
// alive until the calls running it return.
class ClassRegistry {
 public:
  [[nodiscard]] static ClassRegistry& shared();

  struct MethodDefinition {
    std::string selector;
    Implementation implementation;
  };

  // Registers the class `name` under `superclass` (none for a root class) with its own
  // methods, all at once, so a lookup on another thread never sees it half made.
  // Registering a name again with the same superclass answers the class already there and
  // leaves its table alone, so that several first uses may race. Another superclass for a
  // known name, or a selector defined twice, stops the program with a message.
  const RuntimeClass& registerClass(std::string_view name, const RuntimeClass* superclass,
                                    std::vector<MethodDefinition> methods = {});

  [[nodiscard]] const RuntimeClass* classNamed(std::string_view name) const;

  // The implementation the class answers `selector` with: its own, else the nearest
  // superclass's; none when no class up the chain has one.
  [[nodiscard]] std::optional<Implementation> instanceMethod(const RuntimeClass& runtimeClass,
                                                             std::string_view selector) const;

  // Adds the method to the class's own table. Refused (false, nothing changes) when that
  // table has the selector already; one only inherited is overridden for this class and its
  // subclasses.
  [[nodiscard]] bool addMethod(const RuntimeClass& runtimeClass, std::string_view selector,
                               Implementation implementation);

  // Puts `implementation` in the class's own table and answers the one it had there, or
  // none when it had none (the method is then added).
  std::optional<Implementation> replaceMethod(const RuntimeClass& runtimeClass, std::string_view selector,
                                              Implementation implementation);

  // Sends `selector`, which may be assembled at run time, to `receiver`: the implementation
  // is looked up in the receiver's class at this call, so a replacement made since is the
  // one called, with the receiver and `arguments`. A selector the class does not answer, or
  // a method whose encoding is not `Signature`, stops the program with a message.
  template <class Signature, class... Passed>
  decltype(auto) send(RuntimeObject& receiver, std::string_view selector, Passed&&... arguments) const {
    const Implementation implementation = implementationToSend(receiver, selector, TypeEncoding::of<Signature>());
    return implementation.call<Signature>(receiver, std::forward<Passed>(arguments)...);
  }

  ClassRegistry(const ClassRegistry&) = delete;
  ClassRegistry& operator=(const ClassRegistry&) = delete;

 private:
  ClassRegistry() = default;

  [[nodiscard]] Implementation implementationToSend(const RuntimeObject& receiver, std::string_view selector,
                                                    const TypeEncoding& encoding) const;
  // With the lock held.
  [[nodiscard]] const Implementation* lookUp(const RuntimeClass& runtimeClass, std::string_view selector) const;

  mutable std::shared_mutex mutex_;
  std::map<std::string, std::unique_ptr<RuntimeClass>, std::less<>> classes_;
};

}  // namespace platform
