#include "platform/base/UUID.h"

#include <cstdio>
#include <random>

namespace platform {

UUID::UUID() {
  // One device per thread: opening it costs more than drawing from it.
  thread_local std::random_device device;
  for (std::size_t index = 0; index < bytes_.size(); index += 4) {
    const std::uint32_t word = device();
    for (std::size_t shift = 0; shift < 4; ++shift) {
      bytes_[index + shift] = static_cast<std::uint8_t>(word >> (8 * shift));
    }
  }
  // Version 4 (random) in the high nibble of byte 6; variant 10xx in byte 8.
  bytes_[6] = static_cast<std::uint8_t>((bytes_[6] & 0x0f) | 0x40);
  bytes_[8] = static_cast<std::uint8_t>((bytes_[8] & 0x3f) | 0x80);
}

std::string UUID::UUIDString() const {
  char text[37];
  std::snprintf(text, sizeof text,
                "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                bytes_[0], bytes_[1], bytes_[2], bytes_[3], bytes_[4], bytes_[5], bytes_[6],
                bytes_[7], bytes_[8], bytes_[9], bytes_[10], bytes_[11], bytes_[12], bytes_[13],
                bytes_[14], bytes_[15]);
  return text;
}

}  // namespace platform
