#pragma once

#include <string>

#include "platform/base/Error.h"
#include "platform/storage/PropertyList.h"

namespace platform::propertylist::detail {

// Hands an error of the property-list domain to a caller that asked for one (`error` may be
// null), with `description` as its localized description.
inline void report(Error* error, ErrorCode code, std::string description) {
  if (!error) return;
  *error = Error{errorDomain, static_cast<std::int64_t>(code),
                 Dictionary{{Error::localizedDescriptionKey, std::move(description)}}};
}

}  // namespace platform::propertylist::detail
