#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace platform {

// A random (version 4) universally unique identifier.
class UUID {
 public:
  UUID();  // a new random identifier

  // Upper-case text form, e.g. "E621E1F8-C36C-495A-93FC-0C247A3E6E5F".
  [[nodiscard]] std::string UUIDString() const;

  bool operator==(const UUID&) const = default;

 private:
  std::array<std::uint8_t, 16> bytes_{};
};

}  // namespace platform
