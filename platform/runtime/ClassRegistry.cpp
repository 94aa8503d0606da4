/*
 * Keeps named runtime classes with their method tables and answers which implementation a selector
 * reaches, searching a class and then its superclasses. Registering and changing methods take the
 * registry's mutex exclusively; lookups take it shared. Sending a selector that no class on the
 * chain defines, or calling an implementation as a type encoding other than its own, logs a
 * message and aborts instead of returning.
 */
#include "platform/runtime/ClassRegistry.h"

#include <cxxabi.h>

#include <cstdlib>
#include <mutex>

#include "platform/base/Log.h"

namespace platform {
namespace {

std::string demangled(const char* name) {
  // __cxa_demangle returns memory that free must release; on failure (status not 0) the mangled
  // name is used as it is.
  int status = 0;
  const std::unique_ptr<char, decltype(&std::free)> readable(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                             &std::free);
  return status == 0 && readable ? readable.get() : name;
}

// A message that reaches no method of its type has nothing sound to answer; the program
// stops at the call that went wrong.
[[noreturn]] void stopProgram(const std::string& message) {
  logMessage("Class registry: " + message);
  std::abort();
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

}  // namespace

std::string TypeEncoding::text() const { return demangled(type_.name()); }

namespace runtime_detail {

void reportWrongReceiver(const std::type_info& expected, const RuntimeObject& receiver) {
  // Names the C++ type the method expected, the receiver's dynamic type and its runtime class,
  // then stops.
  stopProgram("a method written for " + demangled(expected.name()) + " was called on a " +
              demangled(typeid(receiver).name()) + " of class " + receiver.runtimeClass().name());
}

}  // namespace runtime_detail

void Implementation::requireEncoding(const TypeEncoding& called, std::string_view what) const {
  // Equal encodings pass; any other stops the program with both types in readable form.
  if (called == encoding_) return;
  stopProgram(std::string(what) + " of type " + encoding_.text() + " was called as " + called.text());
}

ClassRegistry& ClassRegistry::shared() {
  // Never destroyed: static initialisers of other files may still use it at exit.
  static ClassRegistry* instance = new ClassRegistry;
  return *instance;
}

const RuntimeClass& ClassRegistry::registerClass(std::string_view name, const RuntimeClass* superclass,
                                                 std::vector<MethodDefinition> methods) {
  const std::unique_lock lock(mutex_);
  // A name registered again returns the class already kept when the superclass matches; the new
  // method list is then ignored.
  if (const auto found = classes_.find(name); found != classes_.end()) {
    const RuntimeClass& registered = *found->second;
    if (registered.superclass() != superclass) {
      stopProgram("class " + quoted(name) + " registered again with another superclass");
    }
    return registered;
  }
  auto made = std::unique_ptr<RuntimeClass>(new RuntimeClass(std::string(name), superclass));
  for (MethodDefinition& method : methods) {
    // try_emplace keeps the first definition; a second with the same selector stops the program.
    if (!made->methods_.try_emplace(method.selector, std::move(method.implementation)).second) {
      stopProgram("class " + quoted(name) + " defines " + quoted(method.selector) + " twice");
    }
  }
  // The unique_ptr keeps each class at one address, so references handed out stay valid as the map
  // grows.
  return *classes_.emplace(std::string(name), std::move(made)).first->second;
}

const RuntimeClass* ClassRegistry::classNamed(std::string_view name) const {
  const std::shared_lock lock(mutex_);
  const auto found = classes_.find(name);
  return found == classes_.end() ? nullptr : found->second.get();
}

const Implementation* ClassRegistry::lookUp(const RuntimeClass& runtimeClass, std::string_view selector) const {
  // Walks up the superclass chain; the nearest class defining the selector wins. Takes no lock, so
  // callers must hold mutex_.
  for (const RuntimeClass* current = &runtimeClass; current; current = current->superclass()) {
    if (const auto found = current->methods_.find(selector); found != current->methods_.end()) return &found->second;
  }
  return nullptr;
}

std::optional<Implementation> ClassRegistry::instanceMethod(const RuntimeClass& runtimeClass,
                                                            std::string_view selector) const {
  const std::shared_lock lock(mutex_);
  const Implementation* found = lookUp(runtimeClass, selector);
  if (!found) return std::nullopt;
  // A copy taken under the lock, so a later replaceMethod does not change what the caller holds.
  return *found;
}

bool ClassRegistry::addMethod(const RuntimeClass& runtimeClass, std::string_view selector,
                              Implementation implementation) {
  const std::unique_lock lock(mutex_);
  // Adds only when this class itself lacks the selector; an inherited one does not block it. False
  // when the class already defines it.
  return runtimeClass.methods_.try_emplace(std::string(selector), std::move(implementation)).second;
}

std::optional<Implementation> ClassRegistry::replaceMethod(const RuntimeClass& runtimeClass, std::string_view selector,
                                                           Implementation implementation) {
  const std::unique_lock lock(mutex_);
  const auto found = runtimeClass.methods_.find(selector);
  // Absent: added, with none returned. Present: swapped, and the old implementation returned.
  if (found == runtimeClass.methods_.end()) {
    runtimeClass.methods_.emplace(std::string(selector), std::move(implementation));
    return std::nullopt;
  }
  return std::exchange(found->second, std::move(implementation));
}

Implementation ClassRegistry::implementationToSend(const RuntimeObject& receiver, std::string_view selector,
                                                   const TypeEncoding& encoding) const {
  const RuntimeClass& receiverClass = receiver.runtimeClass();
  std::optional<Implementation> implementation;
  {
    const std::shared_lock lock(mutex_);
    // The lock covers only the lookup and copy; the checks below run after it is released.
    if (const Implementation* found = lookUp(receiverClass, selector)) implementation = *found;
  }
  if (!implementation) {
    stopProgram(quoted(selector) + " sent to class " + receiverClass.name() + ", which has no such method");
  }
  // The method was found, but a call made as another type encoding still stops the program here.
  implementation->requireEncoding(encoding, quoted(selector) + " of class " + receiverClass.name());
  return *implementation;
}

}  // namespace platform
