#pragma once

#include <cstdint>
#include <optional>

#include "platform/base/Error.h"
#include "platform/base/Value.h"

namespace platform {

// The domain of JSON reading and writing errors; userInfo's DebugDescription holds what the
// JSON library said.
inline constexpr const char* JSONErrorDomain = "JSONErrorDomain";
inline constexpr const char* JSONErrorDebugDescriptionKey = "DebugDescription";

enum JSONErrorCode : std::int64_t {
  JSONErrorUnreadableText = 1,  // not JSON: syntax, invalid UTF-8, nesting too deep
  JSONErrorUnwritableValue = 2,  // a value JSON has no form for
};

// JSON text to and from Value trees. JSON null is a null Value; integers that fit 64 bits are
// integers, other numbers reals. Stateless; safe from any thread.
class JSONSerialization {
 public:
  // The value the UTF-8 JSON text holds (any JSON value at the top), or none with `error`
  // set when it is not JSON: bad syntax, invalid UTF-8, nothing at all, or arrays and
  // objects nested more than 512 deep.
  [[nodiscard]] static std::optional<Value> JSONObjectWithData(const Data& data, Error* error);
  // Compact UTF-8 JSON text for `value`, or none with `error` set when it holds a date, data,
  // a number that is not finite or a string that is not UTF-8.
  [[nodiscard]] static std::optional<Data> dataWithJSONObject(const Value& value, Error* error);
};

}  // namespace platform
