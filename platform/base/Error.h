#pragma once

#include <cstdint>
#include <string>

#include "platform/base/Value.h"

namespace platform {

// A failure as the platform reports it: a domain, a code within it and extra information.
struct Error {
  // The key of userInfo that holds the text shown to a person.
  static constexpr const char* localizedDescriptionKey = "LocalizedDescription";

  std::string domain;
  std::int64_t code = 0;
  Dictionary userInfo;

  // userInfo's localized description when present, else "<domain> error <code>".
  [[nodiscard]] std::string localizedDescription() const;

  bool operator==(const Error&) const = default;
};

}  // namespace platform
