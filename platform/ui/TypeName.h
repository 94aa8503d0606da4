#pragma once

// Private to platform/ui.

#include <string>
#include <typeinfo>

namespace platform::ui_detail {

// The class name as written in code, without namespaces: "View", "KLFileCell".
[[nodiscard]] std::string unqualifiedTypeName(const std::type_info& type);

}  // namespace platform::ui_detail
