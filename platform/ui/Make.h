#pragma once

#include <memory>
#include <type_traits>
#include <utility>

namespace platform {

class MakeKey;

// Makes a shared object: views, windows, view controllers and every class derived from
// them, which keep back-pointers through weak_from_this() and so must never live on the
// stack or in a plain std::make_shared from outside. Their constructors take a MakeKey
// first, which only make() can create:
//   class KLFileCell : public platform::View {
//    public:
//     explicit KLFileCell(platform::MakeKey key) : View(key) {}
//   };
//   auto cell = platform::make<KLFileCell>();
// A subclass that adds no constructor of its own takes its base's with `using Base::Base;`.
template <class T, class... Args>
[[nodiscard]] std::shared_ptr<T> make(Args&&... args);

// Proof that make() is making the object. Only make() creates one; a constructor passes
// it on to its base.
class MakeKey {
 private:
  MakeKey() = default;

  template <class T, class... Args>
  friend std::shared_ptr<T> make(Args&&... args);
};

template <class T, class... Args>
std::shared_ptr<T> make(Args&&... args) {
  static_assert(std::is_constructible_v<T, MakeKey, Args...>,
                "make<T>() calls a constructor of T that takes a MakeKey first");
  return std::make_shared<T>(MakeKey{}, std::forward<Args>(args)...);
}

}  // namespace platform
