#pragma once

#include <cstdarg>
#include <string>

namespace platform::detail {

// vsnprintf into a string of the right size; shared by format() and log(). Leaves `arguments`
// untouched (it works on copies), so the caller still owns and ends it.
[[nodiscard]] std::string vformat(const char* format, va_list arguments)
    __attribute__((format(printf, 1, 0)));

}  // namespace platform::detail
