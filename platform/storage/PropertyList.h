#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/Error.h"
#include "platform/base/Value.h"

// Property lists in the platform's XML form (<plist version="1.0"> with dict, array,
// string, integer, real, true, false, date, data). Null has no XML form and is refused.
// Every string survives: a string or key that XML cannot carry (bytes that are not UTF-8,
// control characters) is written as <string encoding="base64">, the base64 of its bytes.
// Reading never expands entities nor loads anything a document points to, so documents
// from outside are safe to read. Stateless; callable from any thread.
namespace platform::propertylist {

// The domain of the errors these functions give, and their codes.
inline constexpr const char* errorDomain = "PropertyListError";
enum class ErrorCode : std::int64_t {
  MalformedDocument = 1,  // not well-formed XML, or XML that is not a property list
  InvalidValue = 2,       // an element whose text is not of its type (an integer overflow…)
  NotSerializable = 3,    // null, a date outside years 0001-9999, values nested too deep
  FileNotFound = 4,
  FileReadFailed = 5,
  FileWriteFailed = 6,
};

[[nodiscard]] std::optional<std::string> serialize(const Value& value, Error* error = nullptr);
// Reads a property list; a malformed document gives no value and, when asked, the error.
[[nodiscard]] std::optional<Value> deserialize(std::string_view xml, Error* error = nullptr);

// What can still be read of a damaged document whose root is a dictionary: every top-level
// entry whose key and value arrived whole, with no fault in their XML or property-list form.
// Entries after a fault in the text's encoding are left out, as the rest of the text can no
// longer be trusted. Empty when no dictionary root is found (junk, another root).
[[nodiscard]] Dictionary salvageDictionary(std::string_view xml);

[[nodiscard]] std::optional<Value> readFile(const std::string& path, Error* error = nullptr);
// Reads a file whose property list must be a dictionary; any other root is an InvalidValue.
[[nodiscard]] std::optional<Dictionary> readDictionaryFile(const std::string& path, Error* error = nullptr);
// Writes atomically: a temporary file beside the target, flushed, then renamed over it, so a
// crash leaves the old file or the new one, never half of one. The file gets mode 0600.
[[nodiscard]] bool writeFile(const Value& value, const std::string& path, Error* error = nullptr);

}  // namespace platform::propertylist
