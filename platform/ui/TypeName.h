#pragma once

// classNameOf() is for everyone; the rest is private to platform/ui.

#include <string>
#include <typeinfo>

namespace platform::ui_detail {

// The class name as written in code, without namespaces: "View", "KLFileCell".
[[nodiscard]] std::string unqualifiedTypeName(const std::type_info& type);

}  // namespace platform::ui_detail

namespace platform {

// The name of class T as written in code, without namespaces, for what goes by its class's
// name (the cells queued under it, say).
template <class T>
[[nodiscard]] std::string classNameOf() {
  return ui_detail::unqualifiedTypeName(typeid(T));
}

}  // namespace platform
