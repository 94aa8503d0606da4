/*
 * Prefers a string stored under the localized-description key; a missing or non-string value falls
 * back to "<domain> error <code>".
 */
#include "platform/base/Error.h"

#include "platform/base/Format.h"

namespace platform {

std::string Error::localizedDescription() const {
  const auto entry = userInfo.find(localizedDescriptionKey);
  if (entry != userInfo.end()) {
    if (const std::string* text = entry->second.asString()) return *text;
  }
  return format("%s error %lld", domain.c_str(), static_cast<long long>(code));
}

}  // namespace platform
