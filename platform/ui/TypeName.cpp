#include "platform/ui/TypeName.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace platform::ui_detail {

std::string unqualifiedTypeName(const std::type_info& type) {
  int status = 0;
  const std::unique_ptr<char, decltype(&std::free)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
  const std::string name = status == 0 && demangled ? demangled.get() : type.name();
  // Namespaces inside template arguments stay; only the class's own are dropped.
  const auto lastSeparator = name.substr(0, name.find('<')).rfind("::");
  return lastSeparator == std::string::npos ? name : name.substr(lastSeparator + 2);
}

}  // namespace platform::ui_detail
